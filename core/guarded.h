// A value shared between threads that is only ever read and written whole,
// under its own lock: a reader takes a copy and holds the lock only for it.
#pragma once

#include <mutex>
#include <utility>

template <typename T>
class Guarded {
public:
    T Get() const {
        std::lock_guard guard(lock_);
        return value_;
    }
    void Set(const T& value) {
        std::lock_guard guard(lock_);
        value_ = value;
    }
    // Changes some fields in place, under the lock.
    template <typename Change>
    void Update(Change&& change) {
        std::lock_guard guard(lock_);
        std::forward<Change>(change)(value_);
    }

private:
    mutable std::mutex lock_;
    T value_{};
};
