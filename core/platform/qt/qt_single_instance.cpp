// One running program per user and program folder: a second start asks the
// first to come to the front.
#include <QCoreApplication>
#include <QCryptographicHash>
#include <QDir>
#include <QLocalServer>
#include <QLocalSocket>

#include <sys/socket.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <optional>

#include "core/instance_folder.h"
#include "core/platform/platform.h"
#include "core/platform/qt/qt_platform.h"

namespace {

QString InstancePath(const std::string& folder, const std::string& programFolder) {
    const QByteArray hash =
        QCryptographicHash::hash(QByteArray::fromStdString(programFolder), QCryptographicHash::Sha1).toHex().left(12);
    return QString::fromStdString(folder) + QStringLiteral("/vorneka-%1").arg(QString::fromLatin1(hash));
}

// The user id at the other end of a connected local socket.
std::optional<uid_t> PeerUid(qintptr descriptor) {
    ucred credentials{};
    socklen_t size = sizeof credentials;
    if (descriptor < 0 ||
        ::getsockopt(static_cast<int>(descriptor), SOL_SOCKET, SO_PEERCRED, &credentials, &size) != 0) {
        return std::nullopt;
    }
    return credentials.uid;
}

void SayStartingAnyway(const std::string& why) {
    std::fprintf(stderr, "vorneka: 이미 실행 중인지 확인할 수 없어 그대로 시작합니다 (%s)\n", why.c_str());
}

}  // namespace

bool ClaimSingleInstance(const std::string& programFolder) {
    const char* runtime = std::getenv("XDG_RUNTIME_DIR");
    const InstanceFolder folder =
        ChooseInstanceFolder(runtime ? runtime : "", QDir::tempPath().toStdString(), ::getuid());
    if (!folder.folder) {
        SayStartingAnyway(folder.why);
        return true;
    }
    const QString path = InstancePath(*folder.folder, programFolder);
    {
        QLocalSocket probe;
        probe.connectToServer(path);
        if (probe.waitForConnected(500)) {
            // Only a program of this user is obeyed: the folder is the user's
            // own, and the socket's owner says so too.
            const std::optional<uid_t> peer = PeerUid(probe.socketDescriptor());
            if (!peer || *peer != ::getuid()) {
                SayStartingAnyway(peer ? "다른 사용자의 소켓입니다" : "소켓의 사용자를 알 수 없습니다");
                return true;
            }
            probe.write("raise\n");
            probe.flush();
            probe.waitForBytesWritten(500);
            probe.disconnectFromServer();
            std::fprintf(stderr, "vorneka: 이미 실행 중인 프로그램을 앞으로 가져왔습니다\n");
            return false;
        }
    }
    // Nobody answered: a socket left by a crashed run is removed first.
    QLocalServer::removeServer(path);
    auto* server = new QLocalServer(qApp);
    server->setSocketOptions(QLocalServer::UserAccessOption);
    if (!server->listen(path)) {
        SayStartingAnyway(server->errorString().toStdString());
        return true;  // run anyway; only the raising is lost
    }
    QObject::connect(server, &QLocalServer::newConnection, [server] {
        while (QLocalSocket* peer = server->nextPendingConnection()) {
            const std::optional<uid_t> uid = PeerUid(peer->socketDescriptor());
            if (!uid || *uid != ::getuid()) {
                peer->abort();
                peer->deleteLater();
                continue;
            }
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
