/*
 * Looks up dialog templates by a linear search and scales their boxes to pixels.
 */
#include "core/platform/dialog_template.h"

namespace {

// MulDiv's rounding: to the nearest, halves away from zero.
int ScaleRounded(int value, int numerator, int denominator) {
    // Widened so the product cannot overflow: 2 * 7 / 4 gives (14 + 2) / 4 = 4, and -2 gives -4.
    const long long p = static_cast<long long>(value) * numerator;
    const long long half = denominator / 2;
    return static_cast<int>(p >= 0 ? (p + half) / denominator : -((-p + half) / denominator));
}

}  // namespace

const DialogTemplate* FindDialogTemplate(int id) {
    for (const DialogTemplate& t : AllDialogTemplates()) {
        if (t.id == id) return &t;
    }
    return nullptr;
}

Rect DialogUnitsToPixels(const DialogUnits& box, DialogBaseUnits base) {
    Rect r;
    r.left = ScaleRounded(box.x, base.x, 4);
    r.top = ScaleRounded(box.y, base.y, 8);
    // The width is rounded by itself: x 2 and cx 2 at base 7 give 4 + 4 = 8, not 7.
    r.right = r.left + ScaleRounded(box.cx, base.x, 4);
    r.bottom = r.top + ScaleRounded(box.cy, base.y, 8);
    return r;
}
