// One running program per user and program folder: a second start asks the
// first to come to the front.
#include <QCoreApplication>
#include <QCryptographicHash>
#include <QLocalServer>
#include <QLocalSocket>

#include <unistd.h>

#include "core/platform/platform.h"
#include "core/platform/qt/qt_platform.h"

namespace {
QString InstanceName(const std::string& programFolder) {
    const QByteArray hash =
        QCryptographicHash::hash(QByteArray::fromStdString(programFolder), QCryptographicHash::Sha1).toHex().left(12);
    return QStringLiteral("vorneka-%1-%2").arg(getuid()).arg(QString::fromLatin1(hash));
}
}  // namespace

bool ClaimSingleInstance(const std::string& programFolder) {
    const QString name = InstanceName(programFolder);
    {
        QLocalSocket probe;
        probe.connectToServer(name);
        if (probe.waitForConnected(500)) {
            probe.write("raise\n");
            probe.flush();
            probe.waitForBytesWritten(500);
            probe.disconnectFromServer();
            return false;
        }
    }
    // Nobody answered: a socket left by a crashed run is removed first.
    QLocalServer::removeServer(name);
    auto* server = new QLocalServer(qApp);
    server->setSocketOptions(QLocalServer::UserAccessOption);
    if (!server->listen(name)) return true;  // run anyway; only the raising is lost
    QObject::connect(server, &QLocalServer::newConnection, [server] {
        while (QLocalSocket* peer = server->nextPendingConnection()) {
            QObject::connect(peer, &QLocalSocket::readyRead, [peer] {
                if (peer->readAll().startsWith("raise")) {
                    if (WindowHandle main = MainWindow()) SetForegroundWindow(main);
                }
            });
            QObject::connect(peer, &QLocalSocket::disconnected, peer, &QObject::deleteLater);
        }
    });
    return true;
}
