// The pixels of a one-pixel line without its end point, by the classic
// stepping (the error term starts at half the longer side), visited only
// where they fall on a width x height surface. The stepping has a closed
// form, so the visit starts straight at the part on the surface: a line
// from a point millions of pixels away costs no more than one across the
// surface, and the arithmetic is 64-bit, so no end point overflows it.
#pragma once

#include <cstdint>
#include <cstdlib>

#include "core/platform/platform.h"  // Point

namespace thin_line_detail {

// ceil(n / d) for d > 0.
inline std::int64_t CeilDiv(std::int64_t n, std::int64_t d) { return n >= 0 ? (n + d - 1) / d : -((-n) / d); }

// The lowest k in [lo, hi) for which `holds` is true, or hi; `holds` must
// be false and then true along k.
template <typename Holds>
std::int64_t FirstHolding(std::int64_t lo, std::int64_t hi, Holds holds) {
    while (lo < hi) {
        const std::int64_t mid = lo + (hi - lo) / 2;
        if (holds(mid)) hi = mid; else lo = mid + 1;
    }
    return lo;
}

// `count` steps of the stepping from (x, y) with error term `err`, each
// pixel handed to `plot(x, y)` before its step.
template <typename Plot>
inline void Step(std::int64_t x, std::int64_t y, std::int64_t err, std::int64_t count, std::int64_t dx,
                 std::int64_t dy, std::int64_t sx, std::int64_t sy, Plot plot) {
    for (std::int64_t k = 0; k < count; ++k) {
        plot(x, y);
        const std::int64_t e = err;
        if (e > -dx) {
            err -= dy;
            x += sx;
        }
        if (e < dy) {
            err += dx;
            y += sy;
        }
    }
}

// ForEachThinLinePixel for any line: one that may leave the surface or lie
// far off it.
template <typename Plot>
void ForEachClippedPixel(Point a, Point b, int width, int height, Plot plot);

}  // namespace thin_line_detail

// Calls `plot(x, y)` for every pixel of the line from `a` towards `b` (end
// point excluded) that lies inside 0 <= x < width, 0 <= y < height, in the
// order the stepping reaches them.
template <typename Plot>
inline void ForEachThinLinePixel(Point a, Point b, int width, int height, Plot plot) {
    auto on = [&](Point p) {
        return static_cast<std::uint32_t>(p.x) < static_cast<std::uint32_t>(width) &&
               static_cast<std::uint32_t>(p.y) < static_cast<std::uint32_t>(height);
    };
    if (!on(a) || !on(b)) {
        thin_line_detail::ForEachClippedPixel(a, b, width, height, plot);
        return;
    }
    // Both ends on the surface, as nearly every line of a map: every pixel
    // between is on it too, so the stepping runs unchecked. Kept small, so
    // that it compiles into its caller.
    const std::int64_t dx = std::llabs(std::int64_t{b.x} - a.x), dy = std::llabs(std::int64_t{b.y} - a.y);
    const std::int64_t sx = a.x < b.x ? 1 : -1, sy = a.y < b.y ? 1 : -1;
    thin_line_detail::Step(a.x, a.y, (dx > dy ? dx : -dy) / 2, dx > dy ? dx : dy, dx, dy, sx, sy,
                           [&](std::int64_t x, std::int64_t y) { plot(static_cast<int>(x), static_cast<int>(y)); });
}

template <typename Plot>
void thin_line_detail::ForEachClippedPixel(Point a, Point b, int width, int height, Plot plot) {
    using thin_line_detail::CeilDiv;
    using thin_line_detail::FirstHolding;
    const std::int64_t w = width, h = height;
    if ((a.x < 0 && b.x < 0) || (a.y < 0 && b.y < 0) || (a.x >= w && b.x >= w) || (a.y >= h && b.y >= h)) return;
    const std::int64_t x0 = a.x, y0 = a.y;
    const std::int64_t dx = std::llabs(std::int64_t{b.x} - x0), dy = std::llabs(std::int64_t{b.y} - y0);
    const std::int64_t sx = a.x < b.x ? 1 : -1, sy = a.y < b.y ? 1 : -1;
    const std::int64_t steps = dx > dy ? dx : dy;
    if (steps == 0) return;
    const bool xMajor = dx > dy;
    const std::int64_t err0 = (xMajor ? dx : -dy) / 2;
    // The longer side moves at every step. After k steps the shorter one
    // has moved ceil((k * dy - err0) / dx) (x-major) or ceil((err0 + k * dx)
    // / dy) (otherwise), because the error term stays in [0, dx) or (-dy, 0].
    auto minorAt = [&](std::int64_t k) { return xMajor ? CeilDiv(k * dy - err0, dx) : CeilDiv(err0 + k * dx, dy); };
    auto xAt = [&](std::int64_t k) { return x0 + sx * (xMajor ? k : minorAt(k)); };
    auto yAt = [&](std::int64_t k) { return y0 + sy * (xMajor ? minorAt(k) : k); };
    std::int64_t first = 0, end = steps;
    auto walk = [&](std::int64_t x, std::int64_t y, std::int64_t err, bool check) {
        Step(x, y, err, end - first, dx, dy, sx, sy, [&](std::int64_t px, std::int64_t py) {
            if (!check || (px >= 0 && py >= 0 && px < w && py < h)) plot(static_cast<int>(px), static_cast<int>(py));
        });
    };
    // The lines of a map are short: walked from their start, each pixel
    // checked (an end lies off the surface, or this would not be called).
    constexpr std::int64_t kShortLine = 4096;
    if (steps <= kShortLine) {
        walk(x0, y0, err0, true);
        return;
    }
    // Each coordinate moves one way only, so the steps on the surface along
    // one axis form one interval; the line's are where both intervals meet.
    auto clip = [&](auto at, std::int64_t size, std::int64_t sign) {
        auto before = [&](std::int64_t k) { return sign > 0 ? at(k) < 0 : at(k) >= size; };
        auto past = [&](std::int64_t k) { return sign > 0 ? at(k) >= size : at(k) < 0; };
        first = FirstHolding(first, end, [&](std::int64_t k) { return !before(k); });
        end = FirstHolding(first, end, past);
    };
    clip(xAt, w, sx);
    clip(yAt, h, sy);
    if (first >= end) return;
    // From there on the stepping itself, started with its state at `first`.
    const std::int64_t x = xAt(first), y = yAt(first);
    walk(x, y, xMajor ? err0 - first * dy + dx * (sy * (y - y0)) : err0 + first * dx - dy * (sx * (x - x0)), false);
}
