// One full paint of the map window (480 x 536) over a 6000 x 6000 map with
// a day of kept fixes (86,400 TrackPoints), 20,000 earlier-track points in
// four files and 3,000 trail vertices, through the Qt backend's real drawing.
// Each scene is measured beside the bare blit of the same window (the floor).
//
// Tracks: "walk" is a hiker at 1.2 m/s (5 m per bitmap px, so at zoom 1 about
// four fixes fall on each window pixel); "dense" moves a few window pixels
// per fix and stays in view, the worst case for the overlays.
#if __has_include(<QApplication>)

#include <benchmark/benchmark.h>

#include <QApplication>

#include <cmath>
#include <cstdio>
#include <memory>
#include <random>
#include <vector>

#include "core/platform/qt/qt_platform.h"
#include "offscreen_qt.h"
#include "core/records.h"
#include "map/maker/map_writer.h"
#include "map/map_view.h"

namespace {

constexpr int kMapPixels = 6000;
constexpr int kWindowWidth = 480;
constexpr int kWindowHeight = 536;
constexpr double kDegPerPixel = 0.00005;  // about 5 m of latitude per bitmap px
constexpr double kWestLon = 127.0;
constexpr double kNorthLat = 37.6;

struct GeoPoint {
    double lon, lat;
};

// A walk in bitmap pixels with a slowly turning heading, kept inside `box`.
std::vector<GeoPoint> Walk(std::size_t n, double stepPixels, double turnSigma, double x, double y, double x0, double y0,
                           double x1, double y1, unsigned seed) {
    std::mt19937 random(seed);
    std::normal_distribution<double> turn(0.0, turnSigma);
    double heading = 0.3;
    std::vector<GeoPoint> points;
    points.reserve(n);
    for (std::size_t i = 0; i < n; ++i) {
        heading += turn(random);
        double nx = x + stepPixels * std::cos(heading);
        double ny = y + stepPixels * std::sin(heading);
        if (nx < x0 || nx > x1) {
            heading = 3.14159265358979 - heading;
            nx = x;
        }
        if (ny < y0 || ny > y1) {
            heading = -heading;
            ny = y;
        }
        x = nx;
        y = ny;
        points.push_back({kWestLon + x * kDegPerPixel, kNorthLat - y * kDegPerPixel});
    }
    return points;
}

struct BenchScene {
    WindowHandle window = nullptr;
    Hike hike;
    MapScreen screen;
    Settings settings;
    std::vector<GeoPoint> walk, dense;

    BenchScene() {
        StartOffscreenQt();
        WindowShape shape;
        shape.clientWidth = kWindowWidth;
        shape.clientHeight = kWindowHeight;
        window = CreateMainWindow(shape);

        {
            const std::vector<std::uint8_t> bmp = MakeBmp24(kMapPixels, kMapPixels, [](std::int32_t x, std::int32_t y) {
                return static_cast<std::uint32_t>((((x ^ y) >> 4) & 0xFF) << 16 | (y & 0xFF) << 8 | (x & 0xFF));
            });
            screen.bitmap = DecodeBitmap(bmp, 100'000'000);
        }
        MapGeoref& g = screen.georef;
        g.ref1PixelX = 0;
        g.ref1PixelY = 0;
        g.ref1Lon = kWestLon;
        g.ref1Lat = kNorthLat;
        g.ref2PixelX = kMapPixels;
        g.ref2PixelY = kMapPixels;
        g.ref2Lon = kWestLon + kMapPixels * kDegPerPixel;
        g.ref2Lat = kNorthLat - kMapPixels * kDegPerPixel;
        g.bitmapWidth = kMapPixels;
        g.bitmapHeight = kMapPixels;
        g.mapLoaded = 1;
        ComputeGeoref(g);
        settings.autoMove = 0;

        CreateStores(hike.stores, true);
        // 1.2 m per fix at about 5 m per bitmap px.
        walk = Walk(86'400, 1.2 / 5.0, 0.05, 3000, 3000, 100, 100, 5900, 5900, 1);
        // A few window px per fix, all inside the window at zoom 1.
        dense = Walk(86'400, 3.0, 0.15, 3000, 3000, 3000 - 230, 3000 - 260, 3000 + 230, 3000 + 260, 2);
        const std::vector<GeoPoint> earlier = Walk(20'000, 0.24, 0.05, 3000, 3000, 100, 100, 5900, 5900, 3);
        for (std::size_t i = 0; i < earlier.size(); ++i) {
            AppendRecord(hike.stores.pastTrackPoints, [&](PastTrackPoint& p) {
                p.lon = earlier[i].lon;
                p.lat = earlier[i].lat;
            });
            if ((i + 1) % 5000 == 0) AppendRecord(hike.stores.pastTrackPoints, [](PastTrackPoint&) {});
        }
        const std::vector<GeoPoint> trails = Walk(3'000, 4.0, 0.1, 2800, 2800, 2000, 2000, 4000, 4000, 4);
        for (std::size_t i = 0; i < trails.size(); ++i) {
            AppendRecord(hike.stores.trailPoints, [&](TrailPoint& p) {
                p.lon = trails[i].lon;
                p.lat = trails[i].lat;
                p.trailNumber = static_cast<std::uint32_t>(1 + i / 300);
                if (i % 30 == 0) std::snprintf(p.name, sizeof p.name, "T%zu", i);
            });
        }
        hike.selectedTrail.store(3);
        for (int i = 0; i < 20; ++i) {
            AppendRecord(hike.stores.mapMarks, [&](MapMark& m) {
                std::snprintf(m.name, sizeof m.name, "Mark %d", i);
                // Spread over the map as place names are: a few fall in the window.
                m.lon = kWestLon + (300 + (i * 2731) % 5400) * kDegPerPixel;
                m.lat = kNorthLat - (300 + (i * 1907) % 5400) * kDegPerPixel;
            });
        }
    }

    void UseTrack(const std::vector<GeoPoint>& track) {
        ResetStoreCount(hike.stores.trackPoints);
        screen.currentTrack = TrackCopy{};  // the program's store only grows; a bench swaps it
        for (const GeoPoint& p : track) {
            AppendRecord(hike.stores.trackPoints, [&](TrackPoint& r) {
                r.lon = p.lon;
                r.lat = p.lat;
            });
        }
    }

    // The view at `zoom` with the window centred on bitmap pixel (3000, 3000).
    void View(double zoom) {
        screen.view = MapView{};
        screen.view.zoom = zoom;
        screen.view.previousZoom = zoom;
        screen.view.originX = static_cast<std::int32_t>(kWindowWidth / 2 - 3000 * zoom);
        screen.view.originY = static_cast<std::int32_t>(kWindowHeight / 2 - 3000 * zoom);
    }
};

BenchScene& Scene() {
    static BenchScene scene;
    return scene;
}

double ZoomOf(const benchmark::State& state) { return static_cast<double>(state.range(0)) / 10.0; }

void BM_MapBlitFloor(benchmark::State& state) {
    BenchScene& s = Scene();
    s.View(ZoomOf(state));
    DeviceContext* dc = GetDC(s.window);
    const MapGeoref& g = s.screen.georef;
    const MapView& v = s.screen.view;
    for (auto _ : state) {
        StretchBlt(dc, v.originX, v.originY, TruncToInt32(g.bitmapWidth * v.zoom + 0.5),
                   TruncToInt32(g.bitmapHeight * v.zoom + 0.5), s.screen.bitmap, 0, 0, g.bitmapWidth, g.bitmapHeight);
    }
    ReleaseDC(s.window, dc);
}

void PaintScene(benchmark::State& state, const std::vector<GeoPoint>& track) {
    BenchScene& s = Scene();
    s.UseTrack(track);
    s.View(ZoomOf(state));
    DeviceContext* dc = GetDC(s.window);
    for (auto _ : state) {
        PaintMapView(dc, kWindowWidth, kWindowHeight, s.screen, s.hike, s.settings, MapOverlayState{});
    }
    ReleaseDC(s.window, dc);
}

void BM_PaintMapViewWalk(benchmark::State& state) { PaintScene(state, Scene().walk); }
void BM_PaintMapViewDense(benchmark::State& state) { PaintScene(state, Scene().dense); }

// Zoom in tenths: 0.3, 1 and 3.
BENCHMARK(BM_MapBlitFloor)->Arg(3)->Arg(10)->Arg(30)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_PaintMapViewWalk)->Arg(3)->Arg(10)->Arg(30)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_PaintMapViewDense)->Arg(3)->Arg(10)->Arg(30)->Unit(benchmark::kMillisecond);

// The same stores with the window far off the map: the cost of walking them
// when nothing falls inside (labels drawn wherever they are are left out too).
void BM_PaintMapViewNothingInView(benchmark::State& state) {
    BenchScene& s = Scene();
    s.UseTrack(s.walk);
    s.View(1.0);
    s.screen.view.originX = 100000;
    s.screen.view.originY = 100000;
    DeviceContext* dc = GetDC(s.window);
    for (auto _ : state) PaintMapView(dc, kWindowWidth, kWindowHeight, s.screen, s.hike, s.settings, MapOverlayState{});
    ReleaseDC(s.window, dc);
}
BENCHMARK(BM_PaintMapViewNothingInView)->Unit(benchmark::kMillisecond);
}  // namespace

#endif
