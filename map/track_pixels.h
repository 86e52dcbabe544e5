// The per-point steps of drawing a track, taken a chunk of points at a
// time: window pixels and the window test, and which points get a square.
// Each has an SSE2 path, taken where the processor has it, and a plain one;
// both give exactly the same results.
#pragma once

#include <cstddef>
#include <cstdint>

enum class TrackPath {
    Fastest,  // SSE2 where built for it
    Plain,    // one point at a time
};

// The window pixels of `m` positions, TruncToInt32 of each coordinate (NaN
// and values beyond the int32 range saturate as it does), and whether each
// lies strictly inside the W x H window.
void TrackPixels(const double* sx, const double* sy, std::size_t m, int W, int H, std::int32_t* ix, std::int32_t* iy,
                 std::uint8_t* inside, TrackPath path = TrackPath::Fastest);

// The points among the `m` at sx, sy (at most 256) that get a square: those
// inside that lie more than kSquareThinning px from the last square in
// either direction, which each becomes the last square (lastX, lastY, in
// and out). Returns how many, their indices in `at`.
std::size_t ThinnedSquares(const double* sx, const double* sy, const std::uint8_t* inside, std::size_t m,
                           double& lastX, double& lastY, std::uint8_t* at, TrackPath path = TrackPath::Fastest);
