// A storage card that fails on request, as the recorder's writeBytes sees
// it: full (ENOSPC) while `full` is set or for the next `refusals` writes,
// pulled out (EIO) for writes to the descriptor `pulledFd`; nearly full
// while `spaceLeft` is not negative: writes take what still fits, then
// fail. One card a test
// binary: a test puts it back as it found it.
#pragma once

#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <cstddef>

struct FaultyCard {
    static inline std::atomic<bool> full{false};
    static inline std::atomic<int> refusals{0};
    static inline std::atomic<int> pulledFd{-1};
    static inline std::atomic<long> spaceLeft{-1};

    static ssize_t Write(int fd, const void* data, std::size_t size) {
        if (fd == pulledFd.load()) {
            errno = EIO;
            return -1;
        }
        int left = refusals.load();
        while (left > 0 && !refusals.compare_exchange_weak(left, left - 1)) {
        }
        if (full.load() || left > 0) {
            errno = ENOSPC;
            return -1;
        }
        long space = spaceLeft.load();
        if (space >= 0) {
            if (space == 0) {
                errno = ENOSPC;
                return -1;
            }
            size = std::min(size, static_cast<std::size_t>(space));
            spaceLeft.fetch_sub(static_cast<long>(size));
        }
        return ::write(fd, data, size);
    }
};
