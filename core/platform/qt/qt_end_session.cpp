#include <fcntl.h>
#include <unistd.h>

#include <QApplication>
#include <QDialog>
#include <QSessionManager>
#include <QSocketNotifier>
#include <QTimer>

#include <cerrno>
#include <csignal>

#include "core/platform/driver.h"
#include "core/platform/platform.h"

namespace {

constexpr int kExitCommand = 40007;

// The handler only wakes the GUI thread: nothing else is safe inside it.
int gWakeWrite = -1;
void OnEndSignal(int) {
    const int saved = errno;
    const char byte = 1;
    [[maybe_unused]] const ssize_t n = ::write(gWakeWrite, &byte, 1);
    errno = saved;
}

// One dialog or message box per turn of the event loop: each modal loop
// must return before the one below it can.
void CloseDialogsThenWindow() {
    if (WindowHandle dialog = TopDialog()) {
        EndDialog(dialog, 0);
        QTimer::singleShot(0, qApp, CloseDialogsThenWindow);
        return;
    }
    if (auto* modal = qobject_cast<QDialog*>(QApplication::activeModalWidget())) {
        modal->reject();  // a message box answers No, the file dialog Cancel
        QTimer::singleShot(0, qApp, CloseDialogsThenWindow);
        return;
    }
    if (WindowHandle main = MainWindow()) {
        DestroyWindow(main);
    } else {
        ExitMessageLoop(0);
    }
}

void EndNow() {
    static bool ending = false;
    if (ending) return;  // a second signal while closing changes nothing
    ending = true;
    if (WindowHandle main = MainWindow()) SendMessage(main, SimpleMessage(MessageKind::EndSession));
    CloseDialogsThenWindow();
}

void OnCommitData(QSessionManager& manager) {
    WindowHandle main = MainWindow();
    if (!main) return;
    if (!manager.allowsInteraction()) {
        // No questions: what is recorded is saved now; the session ends the
        // process itself.
        SendMessage(main, SimpleMessage(MessageKind::EndSession));
        return;
    }
    if (TopDialog() || QApplication::activeModalWidget()) {
        manager.cancel();  // the user is answering something: the logout waits for them
        return;
    }
    SendMessage(main, CommandMessage(kExitCommand));
    if (MainWindow()) manager.cancel();  // "종료 취소"
    manager.release();
}

}  // namespace

void WatchEndOfSession() {
    int wake[2];
    if (::pipe2(wake, O_NONBLOCK | O_CLOEXEC) == 0) {
        gWakeWrite = wake[1];
        const int readEnd = wake[0];
        auto* notifier = new QSocketNotifier(readEnd, QSocketNotifier::Read, qApp);
        QObject::connect(notifier, &QSocketNotifier::activated, [readEnd] {
            char bytes[16];
            while (::read(readEnd, bytes, sizeof bytes) > 0) {
            }
            EndNow();
        });
        struct sigaction action = {};
        action.sa_handler = OnEndSignal;
        sigemptyset(&action.sa_mask);
        action.sa_flags = SA_RESTART;
        sigaction(SIGTERM, &action, nullptr);
        sigaction(SIGINT, &action, nullptr);
    }
    QObject::connect(qApp, &QGuiApplication::commitDataRequest, qApp, OnCommitData, Qt::DirectConnection);
}
