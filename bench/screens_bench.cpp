// The hike information screens with a day's hike in the stores: 86,400
// TrackPoints, 20,000 earlier-track points and a 3,000-vertex trail. The
// summary's statistics, the progress list and one profile paint, beside one
// bare blit of the window, through the Qt backend's real drawing.
#if __has_include(<QApplication>)

#include <benchmark/benchmark.h>

#include <QApplication>

#include <cmath>
#include <cstdio>

#include "core/platform/qt/qt_platform.h"
#include "offscreen_qt.h"
#include "map/maker/map_writer.h"
#include "screens/altitude_profile.h"
#include "screens/summary.h"
#include "screens/trail_progress.h"

namespace {

constexpr int kW = kHandheldClientWidth, kH = kHandheldClientHeight;
constexpr std::uint32_t kTrackPoints = 86'400;
constexpr std::uint32_t kEarlierPoints = 20'000;
constexpr std::uint32_t kTrailVertices = 3'000;
constexpr double kWestLon = 127.0, kNorthLat = 37.7;  // degrees

// The fixture the benchmarks below share: filled record stores, a memory surface to draw on and a
// window-sized picture. Its values are tied together, so a change to one track, trail or altitude
// range has to be followed through the fix and the georeference set at the end of the constructor.
struct ScreensScene {
    WindowHandle surface = nullptr;
    Hike hike;
    HikeClock clock;
    MapGeoref georef;
    Bitmap windowPicture;
    GpsFix fix;

    ScreensScene() {
        StartOffscreenQt();
        surface = CreateMemorySurface(kW, kH);
        CreateStores(hike.stores, true);
        hike.start = {2008, 6, 21, 6, 0, 0};
        // One fix a second for a day, climbing and descending along a slow
        // spiral so that lengths and altitudes change at every point.
        for (std::uint32_t i = 0; i < kTrackPoints; ++i) {
            AppendRecord(hike.stores.trackPoints, [&](TrackPoint& p) {
                // The fraction of the day, from 0 to just under 1. Halfway, at i = 43,200, the
                // altitude peaks at 300 + 500 = 800; 3.14159 lies just below pi, so the sine never
                // turns negative and 300 stays the floor. The fix below carries the same 800 and
                // 300 as its extremes.
                const double t = i / 86400.0;
                // The sine here and the cosine below add a circle of 0.002 degrees to a south-east
                // drift. One turn takes about 6,283 points, so the day holds nearly 14 turns.
                p.lon = kWestLon + 0.05 * t + 0.002 * std::sin(i * 0.001);
                p.lat = kNorthLat - 0.05 * t + 0.002 * std::cos(i * 0.001);
                p.altitude = static_cast<float>(300 + 500 * std::sin(t * 3.14159));
                // Seconds since midnight of the 21st, starting at 06:00. At i = 64,800 this
                // reaches 86,400: the date text moves on to the 22nd while the hour wraps to 00.
                const std::uint32_t s = 6 * 3600 + i;
                std::snprintf(p.dateText, sizeof p.dateText, "2008-06-%02u", 21 + s / 86400);
                std::snprintf(p.timeText, sizeof p.timeText, "%02u:%02u:%02u", s / 3600 % 24, s / 60 % 60, s % 60);
            });
        }
        // One earlier track of every earlier point: the longest a tap draws.
        for (std::uint32_t i = 0; i < kEarlierPoints; ++i) {
            AppendRecord(hike.stores.pastTrackPoints, [&](PastTrackPoint& p) {
                // Evaluated from the left, 0.05 * i is already a double before the division, so
                // the integer count does not truncate it.
                p.lon = kWestLon + 0.05 * i / kEarlierPoints;
                p.lat = kNorthLat - 0.05 * i / kEarlierPoints + 0.0002 * std::sin(i * 0.01);
                p.altitude = static_cast<float>(300 + 0.02 * i);
            });
        }
        // The callback sets nothing, so the store ends in a record without a position of its own,
        // 20,001 records in all.
        AppendRecord(hike.stores.pastTrackPoints, [](PastTrackPoint&) {});
        for (std::uint32_t i = 0; i < kTrailVertices; ++i) {
            AppendRecord(hike.stores.trailPoints, [&](TrailPoint& p) {
                p.lon = kWestLon + 0.05 * i / kTrailVertices;
                p.lat = kNorthLat - 0.05 * i / kTrailVertices;
                p.trailNumber = 1;
                // Every hundredth vertex gets a name, P0 to P2900, which makes 30 named points
                // among the 3,000.
                if (i % 100 == 0) std::snprintf(p.name, sizeof p.name, "P%u", i);
            });
        }
        hike.selectedTrail = 1;
        // Halfway along the trail: vertex 1,500 lies at the same 127.025, 37.675.
        fix.lon = kWestLon + 0.025;
        fix.lat = kNorthLat - 0.025;
        fix.altitude = 700;
        fix.altitudeMax = 800;
        fix.altitudeMin = 300;
        georef.westLon = kWestLon;
        georef.northLat = kNorthLat;
        // At this scale the trail's 0.05 degrees span 500 pixels each way.
        georef.degPerPixelX = 0.0001;
        georef.degPerPixelY = 0.0001;
        georef.mapLoaded = 1;
        // A window-sized picture: the floor of anything drawn on screen.
        windowPicture = DecodeBitmap(MakeBmp24(kW, kH, [](std::int32_t x, std::int32_t y) {
            // The pattern varies from pixel to pixel: x = 3, y = 5 gives 0x0603.
            return static_cast<std::uint32_t>((x ^ y) & 0xFF) << 8 | static_cast<std::uint32_t>(x & 0xFF);
        }));
    }
};

// Built on the first call, whichever benchmark makes it, and kept for the rest. The benchmarks
// call this ahead of their loops, so filling the stores is not timed.
ScreensScene& Scene() {
    static ScreensScene scene;
    return scene;
}

// Source and destination have the same size, so no scaling enters this baseline.
void BM_WindowBlit(benchmark::State& state) {
    ScreensScene& s = Scene();
    DeviceContext* dc = GetDC(s.surface);
    for (auto _ : state) StretchBlt(dc, 0, 0, kW, kH, s.windowPicture, 0, 0, kW, kH);
    ReleaseDC(s.surface, dc);
}

void BM_SummaryStatistics(benchmark::State& state) {
    ScreensScene& s = Scene();
    for (auto _ : state) benchmark::DoNotOptimize(SampleTrackStatistics(s.hike.stores.trackPoints));
}

// Samples the statistics again in each pass, so this time includes that of BM_SummaryStatistics;
// the difference is roughly the cost of making the lines.
void BM_SummaryLines(benchmark::State& state) {
    ScreensScene& s = Scene();
    for (auto _ : state) {
        SummaryInputs in;
        in.start = s.hike.start;
        in.fix = s.fix;
        in.track = SampleTrackStatistics(s.hike.stores.trackPoints);
        benchmark::DoNotOptimize(SummaryLines(in, s.clock));
    }
}

void BM_TrailProgressList(benchmark::State& state) {
    ScreensScene& s = Scene();
    for (auto _ : state)
        benchmark::DoNotOptimize(TrailProgressLines(s.hike.stores.trailPoints, 1, s.fix.lon, s.fix.lat));
}

void BM_TrailProgressGraphicPaint(benchmark::State& state) {
    ScreensScene& s = Scene();
    GraphicView view;
    // Computed once outside the loop, so only the painting is timed. The view and the inputs below
    // must be given the same trail, fix, georeference and 1.0.
    ComputeGraphicView(view, s.hike.stores.trailPoints, 1, s.fix.lon, s.fix.lat, s.georef, 1.0, kW, kH);
    const TrailGraphicInputs in{s.hike.stores.trailPoints, 1, s.fix.lon, s.fix.lat, s.georef, 1.0};
    DeviceContext* dc = GetDC(s.surface);
    for (auto _ : state) PaintTrailGraphic(dc, kW, kH, view, in);
    ReleaseDC(s.surface, dc);
}

void BM_AltitudeProfilePaint(benchmark::State& state) {
    ScreensScene& s = Scene();
    const ProfileFix fix{s.fix.lon, s.fix.lat, s.fix.altitude, s.fix.altitudeMax, s.fix.altitudeMin};
    DeviceContext* dc = GetDC(s.surface);
    for (auto _ : state) {
        // The points are sampled anew for each paint, so the figure covers the pass over the track
        // as well as the drawing.
        PaintCurrentProfile(dc, kW, kH, SampleProfilePoints(s.hike.stores.trackPoints), fix, s.hike.start, s.clock);
    }
    ReleaseDC(s.surface, dc);
}

void BM_AltitudeProfileEarlierTrackTap(benchmark::State& state) {
    ScreensScene& s = Scene();
    const ProfileFix fix{s.fix.lon, s.fix.lat, s.fix.altitude, s.fix.altitudeMax, s.fix.altitudeMin};
    DeviceContext* dc = GetDC(s.surface);
    for (auto _ : state) {
        // A new cursor in each pass starts every iteration from the same state; one kept across
        // passes would carry over where the last draw left it.
        PastSegmentCursor cursor;
        DrawNextEarlierTrack(dc, kW, kH, s.hike.stores.pastTrackPoints, cursor, fix);
    }
    ReleaseDC(s.surface, dc);
}

BENCHMARK(BM_WindowBlit)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_SummaryStatistics)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_SummaryLines)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_TrailProgressList)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_TrailProgressGraphicPaint)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_AltitudeProfilePaint)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_AltitudeProfileEarlierTrackTap)->Unit(benchmark::kMicrosecond);

}  // namespace

#endif
