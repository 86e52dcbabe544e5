// What the reader thread draws at each fix on the handheld's window, through
// the Qt backend's real drawing: the status line (a new text at every fix:
// the clock, altitude and HDOP change), the same line drawn again (the text
// without a signal, which repeats), and the marker, direction disc and arrow
// as the course turns.
#if __has_include(<QApplication>)

#include <benchmark/benchmark.h>

#include <QApplication>

#include <cstdio>

#include "core/platform/qt/qt_platform.h"
#include "offscreen_qt.h"
#include "core/records.h"
#include "gps/live_display.h"

namespace {

constexpr int kW = kHandheldClientWidth, kH = kHandheldClientHeight;
constexpr int kStatusLineY = kH - 14;

struct LiveScene {
    WindowHandle surface = nullptr;
    DeviceContext* dc = nullptr;

    LiveScene() {
        StartOffscreenQt();
        surface = CreateMemorySurface(kW, kH);
        dc = GetDC(surface);
        HoldShows(dc);
    }
};

LiveScene& Scene() {
    static LiveScene scene;
    return scene;
}

// The fix of second `s` of a hike: a clock, an altitude and an HDOP that
// move as a receiver's do.
GpsFix FixAt(unsigned s) {
    GpsFix fix;
    fix.rmcValid = 1;
    fix.altitude = static_cast<float>(300 + (s % 5000) * 0.1);
    fix.hdop = static_cast<float>(0.8 + (s % 17) * 0.1);
    fix.course = static_cast<float>(s % 360);
    char clock[16];
    std::snprintf(clock, sizeof clock, "%2u:%02u:%02u", s / 3600 % 24, s / 60 % 60, s % 60);
    for (int i = 0; clock[i] != 0; ++i) fix.statusTimeText[i] = static_cast<char16_t>(clock[i]);
    return fix;
}

void BM_StatusLine(benchmark::State& state) {
    LiveScene& s = Scene();
    unsigned second = 6 * 3600;
    for (auto _ : state) {
        ExtTextOut(s.dc, 0, kStatusLineY, StatusText(FixAt(second++)));
        ShowDrawn(s.dc);
    }
}
BENCHMARK(BM_StatusLine)->Unit(benchmark::kMicrosecond);

void BM_StatusLineNoSignal(benchmark::State& state) {
    LiveScene& s = Scene();
    const std::u16string text = StatusText(GpsFix{});
    for (auto _ : state) {
        ExtTextOut(s.dc, 0, kStatusLineY, text);
        ShowDrawn(s.dc);
    }
}
BENCHMARK(BM_StatusLineNoSignal)->Unit(benchmark::kMicrosecond);

void BM_LiveFixShapes(benchmark::State& state) {
    LiveScene& s = Scene();
    unsigned second = 0;
    for (auto _ : state) {
        const GpsFix fix = FixAt(second++);
        const Rect marker = MarkerBounds({120 + static_cast<int>(second % 40), 130});
        Ellipse(s.dc, marker.left, marker.top, marker.right, marker.bottom);
        const Rect disc = DirectionDisc(kW);
        Ellipse(s.dc, disc.left, disc.top, disc.right, disc.bottom);
        const std::array<Point, 3> arrow = DirectionArrow(fix.course, kW);
        Polygon(s.dc, arrow);
        ShowDrawn(s.dc);
    }
}
BENCHMARK(BM_LiveFixShapes)->Unit(benchmark::kMicrosecond);

}  // namespace

#endif
