#include "core/platform/qt/qt_gui_thread.h"

#include <QSocketNotifier>
#include <QTimer>

#include <sys/eventfd.h>
#include <unistd.h>

namespace qtbackend {

HandOver& GuiHandOver() {
    static HandOver handOver;
    return handOver;
}
void RunHandedOver() {
    std::deque<std::function<void()>> tasks;
    {
        std::lock_guard guard(GuiHandOver().lock);
        tasks.swap(GuiHandOver().tasks);
    }
    for (auto& task : tasks) task();
}

// Queues a task for the GUI thread; the caller holds the hand-over lock.
void QueueHandOver(std::function<void()> task) {
    HandOver& h = GuiHandOver();
    const bool wake = h.tasks.empty();
    h.tasks.push_back(std::move(task));
    if (wake && h.wake >= 0) {
        const std::uint64_t one = 1;
        [[maybe_unused]] const ssize_t written = ::write(h.wake, &one, sizeof one);
    }
}

void StartGuiPump() {
    HandOver& h = GuiHandOver();
    const int wake = ::eventfd(0, EFD_NONBLOCK | EFD_CLOEXEC);
    if (wake >= 0) {
        auto* notifier = new QSocketNotifier(wake, QSocketNotifier::Read, qApp);
        QObject::connect(notifier, &QSocketNotifier::activated, [wake] {
            std::uint64_t count = 0;
            [[maybe_unused]] const ssize_t got = ::read(wake, &count, sizeof count);
            RunHandedOver();
        });
    } else {
        // No eventfd: fall back to looking at the queue every few ms.
        auto* pump = new QTimer(qApp);
        QObject::connect(pump, &QTimer::timeout, RunHandedOver);
        pump->start(5);
    }
    QObject::connect(qApp, &QCoreApplication::aboutToQuit, [] {
        {
            std::lock_guard guard(GuiHandOver().lock);
            GuiHandOver().pumping = false;
        }
        RunHandedOver();  // a worker waiting for an answer gets it
    });
    std::lock_guard guard(h.lock);
    h.wake = wake;
    h.pumping = true;
}

// Queues `f` for the GUI thread and returns at once.
void PostToGui(std::function<void()> f) {
    if (OnGuiThread()) {
        QMetaObject::invokeMethod(qApp, std::move(f), Qt::QueuedConnection);
        return;
    }
    std::lock_guard guard(GuiHandOver().lock);
    if (GuiHandOver().pumping) QueueHandOver(std::move(f));
}

}  // namespace qtbackend
