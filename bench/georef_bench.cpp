// The map painting converts every track point, trail vertex and mark at
// each paint, and the reader thread one fix per second: GeoToScreen must
// stay a handful of nanoseconds. Reading a large map (6000 x 6000 px, about
// 108 MB of BMP) must cost little more than reading its bytes once.
#include <benchmark/benchmark.h>

#include <cstdio>
#include <filesystem>
#include <vector>

#include "map/georef.h"
#include "map/maker/map_writer.h"
#include "map/map_file.h"

namespace {

MapGeoref BenchGeoref() {
    MapGeoref g;
    g.ref1PixelX = 100, g.ref1PixelY = 200, g.ref1Lon = 127.0, g.ref1Lat = 37.5;
    g.ref2PixelX = 5900, g.ref2PixelY = 5800, g.ref2Lon = 127.29, g.ref2Lat = 37.22;
    g.bitmapWidth = 6000, g.bitmapHeight = 6000, g.mapLoaded = 1;
    ComputeGeoref(g);
    return g;
}

// A 50,000-point hike wandering over the map.
std::vector<GeoPos> Track() {
    std::vector<GeoPos> points(50000);
    // The two cycle lengths share no factor, so no position repeats within the 50,000 points. At i
    // = 997 the longitude is back at 127.0 while the latitude is still near 37.223. All points
    // stay within the span of the reference points.
    for (std::size_t i = 0; i < points.size(); ++i) {
        points[i] = {127.0 + 0.29 * static_cast<double>(i % 997) / 997.0,
                     37.5 - 0.28 * static_cast<double>(i % 1009) / 1009.0};
    }
    return points;
}

// Converts every point of the track with `convert` and sums the results.
template <typename Convert>
void ConvertTrack(benchmark::State& state, Convert convert) {
    const MapGeoref g = BenchGeoref();
    MapView v;
    v.zoom = 1.3, v.originX = -2000, v.originY = -1500;
    const std::vector<GeoPos> points = Track();
    for (auto _ : state) {
        // Takes the coordinate type of the conversion under test, so an integer conversion is not
        // charged for floating-point sums. It restarts at 0 in each iteration and cannot build up
        // over a long run.
        decltype(convert(g, v, points[0].lon, points[0].lat).x) sum = 0;
        for (const GeoPos& p : points) {
            const auto s = convert(g, v, p.lon, p.lat);
            sum += s.x + s.y;
        }
        benchmark::DoNotOptimize(sum);
    }
    state.SetItemsProcessed(state.iterations() * static_cast<std::int64_t>(points.size()));
}

// Each lambda has a type of its own, so ConvertTrack is instantiated per conversion and the call
// need not go through a function pointer.
void BM_GeoToScreenRounded(benchmark::State& state) { ConvertTrack(state, [](const auto&... a) { return GeoToScreenRounded(a...); }); }
BENCHMARK(BM_GeoToScreenRounded);
void BM_GeoToScreenDouble(benchmark::State& state) { ConvertTrack(state, [](const auto&... a) { return GeoToScreen(a...); }); }
BENCHMARK(BM_GeoToScreenDouble);
void BM_GeoToScreenHitTest(benchmark::State& state) { ConvertTrack(state, [](const auto&... a) { return GeoToScreenHitTest(a...); }); }
BENCHMARK(BM_GeoToScreenHitTest);

// Writes one large map file untimed, then times reading it and applying it to the hike.
void BM_ReadLargeMapFile(benchmark::State& state) {
    const std::filesystem::path path = std::filesystem::temp_directory_path() / "vorneka_bench_large.bex";
    {
        // 6000 pixels of 3 bytes make rows of 18,000 bytes, a multiple of 4 that needs no padding.
        // The enclosing block frees this buffer and the encoded file before timing starts.
        const std::vector<std::uint8_t> bitmap =
            MakeBmp24(6000, 6000, [](std::int32_t x, std::int32_t y) { return static_cast<std::uint32_t>(x ^ y); });
        MapFileContent c;
        c.ref1PixelX = 100, c.ref1PixelY = 200, c.ref1Lon = 127.0, c.ref1Lat = 37.5;
        c.ref2PixelX = 5900, c.ref2PixelY = 5800, c.ref2Lon = 127.29, c.ref2Lat = 37.22;
        c.bitmap = bitmap;
        for (int i = 0; i < 200; ++i) c.marks.push_back(MakeMapMark("mark", 127.1, 37.3));
        // Ten trails of 500 consecutive vertices: i = 499 still gives trail 1, i = 500 gives 2 and
        // i = 4999 gives 10.
        for (int i = 0; i < 5000; ++i) c.trail.push_back({127.1, 37.3, static_cast<std::uint32_t>(1 + i / 500), ""});
        const std::vector<std::uint8_t> bytes = WriteMapFile(c);
        SaveFileBytes(path.string(), bytes);
    }
    // Shared by all iterations, so from the second one on the map is applied over what the one
    // before left.
    Hike hike;
    CreateStores(hike.stores, true);
    MapGeoref g;
    MapView v;
    for (auto _ : state) {
        MapFileBytes bytes;
        if (ReadMapFile(path.string(), true, bytes) != MapFileResult::Loaded) {
            state.SkipWithError("map file not read");
            // SkipWithError does not leave the loop by itself; the break does, and the clean-up
            // below still runs.
            break;
        }
        const MapFile file = bytes.Parts();
        if (ApplyMapFile(file, 6000, 6000, true, hike, g, v) != MapFileResult::Loaded) state.SkipWithError("not loaded");
        benchmark::DoNotOptimize(bytes.data.get());
        // SetBytesProcessed replaces the total, so each iteration adds its size to the value so
        // far.
        state.SetBytesProcessed(state.bytes_processed() + static_cast<std::int64_t>(bytes.size));
    }
    ReleaseStores(hike.stores);
    std::filesystem::remove(path);
}
BENCHMARK(BM_ReadLargeMapFile)->Unit(benchmark::kMillisecond);

}  // namespace
