// How large a map picture may be. A 6000 x 6000 scan (36 million pixels,
// 144 MB decoded) must load; a picture beyond this bound is refused rather
// than let one file take several gigabytes of a handheld's memory.
#pragma once

#include <cstdint>

constexpr std::uint64_t kMaxMapPixels = 100'000'000;  // e.g. 10000 x 10000
