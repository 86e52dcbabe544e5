// Window pixels the screens compute from data: kept where the drawing's
// small offsets (a shape's half size, a label's width) cannot overflow, and
// labels kept inside the window.
#pragma once

#include <cmath>
#include <cstdint>

// px: far beyond any window, far from the int32 limits.
inline constexpr double kFarOffWindow = 16777216.0;

// Truncation toward zero of a computed window position, held within
// ±kFarOffWindow; NaN lands far off to the left and above.
inline std::int32_t ScreenPixel(double v) {
    if (!(v > -kFarOffWindow)) return static_cast<std::int32_t>(-kFarOffWindow);
    if (v > kFarOffWindow) return static_cast<std::int32_t>(kFarOffWindow);
    return static_cast<std::int32_t>(v);
}

// Where a label `width` px wide that the layout puts at `x` starts: there,
// unless it would cross the right edge `W`, where it then ends.
inline int KeepLabelInside(int x, int width, int W) { return x + width > W ? W - width : x; }
