// Work handed from other threads to the GUI thread.
#pragma once

#include <QApplication>
#include <QThread>

#include <deque>
#include <functional>
#include <future>
#include <memory>
#include <mutex>
#include <type_traits>

namespace qtbackend {

inline bool OnGuiThread() { return qApp && QThread::currentThread() == qApp->thread(); }

// Work handed from other threads to the GUI thread. Workers never call Qt:
// a worker queues a task under a plain lock and, when the queue was empty,
// wakes the GUI thread through an eventfd that a socket notifier watches
// (notifiers also run inside modal loops). The lock keeps every hand-over
// visible to the thread checker and lets a worker that outlives the GUI see
// that nobody will answer. No timer polls, so an idle program sleeps.
struct HandOver {
    std::mutex lock;
    std::deque<std::function<void()>> tasks;
    bool pumping = false;  // the GUI thread's pump runs
    int wake = -1;         // eventfd, written by a worker, read by the GUI thread
};
HandOver& GuiHandOver();

// Queues a task for the GUI thread; the caller holds the hand-over lock.
void QueueHandOver(std::function<void()> task);

// Lets workers hand work over; called once, on the GUI thread.
void StartGuiPump();

// Queues `f` for the GUI thread and returns at once.
void PostToGui(std::function<void()> f);

// Runs `f` on the GUI thread and waits for it; a default result when the GUI
// no longer runs. The GUI thread must never wait for a worker that is in here.
template <typename F>
auto RunOnGui(F&& f) -> decltype(f()) {
    using R = decltype(f());
    if (OnGuiThread()) return f();
    auto done = std::make_shared<std::promise<void>>();
    std::future<void> finished = done->get_future();
    std::conditional_t<std::is_void_v<R>, int, R> result{};
    {
        std::lock_guard guard(GuiHandOver().lock);
        if (!GuiHandOver().pumping) {
            if constexpr (std::is_void_v<R>) return;
            else return result;
        }
        QueueHandOver([&, done] {
            if constexpr (std::is_void_v<R>) f();
            else result = f();
            done->set_value();
        });
    }
    finished.wait();
    if constexpr (!std::is_void_v<R>) return result;
}

}  // namespace qtbackend
