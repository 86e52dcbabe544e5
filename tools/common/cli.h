// Small pieces the command-line tools share: a progress line on standard
// error, and the strict argument reader of core/text.
#pragma once

#include <unistd.h>

#include <chrono>
#include <cstdint>
#include <cstdio>
#include <string_view>

#include "core/text.h"

// Shows "label: 42%" on standard error, at most a few times a second, only
// when standard error is a terminal and the input is large.
class ProgressLine {
public:
    ProgressLine(const char* label, std::uint64_t total, std::uint64_t largeFrom = 4u << 20)
        : label_(label), total_(total), shown_(total >= largeFrom && ::isatty(STDERR_FILENO)) {}
    void Update(std::uint64_t done) {
        if (!shown_) return;
        const auto now = std::chrono::steady_clock::now();
        if (now - last_ < std::chrono::milliseconds(200)) return;
        last_ = now;
        std::fprintf(stderr, "\r%s: %3u%%", label_, static_cast<unsigned>(done * 100 / total_));
        std::fflush(stderr);
    }
    void Done() {
        if (shown_) std::fprintf(stderr, "\r%s: 100%%\n", label_);
    }

private:
    const char* label_;
    std::uint64_t total_;
    bool shown_;
    std::chrono::steady_clock::time_point last_{};
};
