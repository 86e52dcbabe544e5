// Loading a 6000 x 6000 map (a 108 MB 24-bit picture) against the floor of
// reading its bytes. The load is what the map command does between the file
// dialog and the repaint: read and check the file, decode the picture from
// memory through the platform, fill the stores and the georeference.
#include <benchmark/benchmark.h>

#include <QApplication>

#include <algorithm>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "core/platform/platform.h"
#include "core/platform/qt/qt_platform.h"
#include "offscreen_qt.h"
#include "core/records.h"
#include "map/maker/map_writer.h"
#include "map/map_file.h"
#include "map/map_limits.h"

namespace {

constexpr int kSide = 6000;  // px

const std::string& BigMapPath() {
    // Built on the first call only; benchmarks ask for the path before their loop, so the writing
    // is not timed.
    static const std::string path = [] {
        const std::string p = (std::filesystem::temp_directory_path() / "vorneka-bench-6000.bex").string();
        MapFileContent c;
        c.ref1PixelX = 0, c.ref1PixelY = 0, c.ref1Lon = 127.0, c.ref1Lat = 37.7;
        // The reference points are opposite corners of the picture: 6000 px for 0.2 degrees, or
        // 30,000 px per degree, on both axes.
        c.ref2PixelX = kSide, c.ref2PixelY = kSide, c.ref2Lon = 127.2, c.ref2Lat = 37.5;
        const std::vector<std::uint8_t> bmp = MakeBmp24(kSide, kSide, [](std::int32_t x, std::int32_t y) {
            // Three different byte patterns make up the pixel: x = 100, y = 50 gives 0xBC, 0x96
            // and 0x56, so 0xBC9656.
            return static_cast<std::uint32_t>((x * 7) & 0xFF) << 16 | static_cast<std::uint32_t>((y * 3) & 0xFF) << 8 |
                   static_cast<std::uint32_t>((x ^ y) & 0xFF);
        });
        c.bitmap = bmp;
        for (int i = 0; i < 200; ++i) c.marks.push_back(MakeMapMark("mark", 127.0 + i * 0.001, 37.6));
        // Six trails of 500 vertices; the last, i = 2999, has number 6 and longitude 127.14995,
        // still on the map.
        for (int i = 0; i < 3000; ++i) c.trail.push_back({127.0 + i * 0.00005, 37.6, 1u + i / 500, ""});
        SaveFileBytes(p, WriteMapFile(c));
        return p;
    }();
    return path;
}

// A field of /proc/self/status in MB ("VmRSS", "VmHWM").
double StatusMegabytes(const std::string& field) {
    std::ifstream status("/proc/self/status");
    std::string line;
    while (std::getline(status, line))
        if (line.rfind(field + ":", 0) == 0) return std::stod(line.substr(field.size() + 1)) / 1024.0;
    return 0;
}

// Restarts the process's resident high-water mark from what it holds now.
void ResetPeakResident() { std::ofstream("/proc/self/clear_refs") << "5"; }

// Reads, decodes and applies the big map as the program's load does: its
// picture, or an empty bitmap and `error` saying which step failed.
Bitmap LoadBigMap(Hike& hike, MapGeoref& georef, MapView& view, const char*& error) {
    MapFileBytes bytes;
    if (ReadMapFile(BigMapPath(), true, bytes) != MapFileResult::Loaded) {
        error = "the map file did not read";
        return {};
    }
    const MapFile file = bytes.Parts();
    Bitmap picture = DecodeBitmap(bytes.picture, kMaxMapPixels);
    if (!picture) {
        error = "the picture did not decode";
        return {};
    }
    const Size size = BitmapSize(picture);
    if (ApplyMapFile(file, size.cx, size.cy, true, hike, georef, view) != MapFileResult::Loaded) {
        error = "the map did not apply";
        return {};
    }
    return picture;
}

void BM_ReadMapBytes(benchmark::State& state) {
    const std::string& path = BigMapPath();
    // The buffer is allocated once, outside the loop, so the floor holds opening, reading and
    // closing but no allocation.
    std::vector<char> buffer(std::filesystem::file_size(path));
    for (auto _ : state) {
        std::FILE* f = std::fopen(path.c_str(), "rb");
        const std::size_t n = std::fread(buffer.data(), 1, buffer.size(), f);
        std::fclose(f);
        benchmark::DoNotOptimize(n);
    }
    state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * buffer.size()));
}
BENCHMARK(BM_ReadMapBytes)->Unit(benchmark::kMillisecond);

void BM_LoadMapFile(benchmark::State& state) {
    const std::string& path = BigMapPath();
    StartOffscreenQt();
    Hike hike;
    CreateStores(hike.stores, true);
    MapGeoref georef;
    MapView view;
    Bitmap bitmap;
    for (auto _ : state) {
        const char* error = nullptr;
        bitmap = LoadBigMap(hike, georef, view, error);
        if (!bitmap) {
            state.SkipWithError(error);
            break;
        }
        benchmark::DoNotOptimize(bitmap);
    }
    state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * std::filesystem::file_size(path)));
    ReleaseStores(hike.stores);
}
BENCHMARK(BM_LoadMapFile)->Unit(benchmark::kMillisecond);

// What one load of the big map adds to the resident memory at its peak,
// beside the decoded picture it keeps (6000 x 6000 x 4 bytes).
void BM_LoadMapPeakMemory(benchmark::State& state) {
    BigMapPath();  // made before anything is measured
    StartOffscreenQt();
    Hike hike;
    CreateStores(hike.stores, true);
    MapGeoref georef;
    MapView view;
    double peak = 0;
    for (auto _ : state) {
        ResetPeakResident();
        const double before = StatusMegabytes("VmRSS");
        const char* error = nullptr;
        const Bitmap picture = LoadBigMap(hike, georef, view, error);
        if (!picture) {
            state.SkipWithError(error);
            break;
        }
        peak = std::max(peak, StatusMegabytes("VmHWM") - before);
    }
    state.counters["peak_MB"] = peak;
    state.counters["picture_MB"] = kSide * double{kSide} * 4 / (1024.0 * 1024.0);
    ReleaseStores(hike.stores);
}
BENCHMARK(BM_LoadMapPeakMemory)->Unit(benchmark::kMillisecond)->Iterations(3);

// The decoding alone, from bytes already in memory.
void BM_DecodeMapPicture(benchmark::State& state) {
    StartOffscreenQt();
    const std::string& path = BigMapPath();
    std::vector<std::uint8_t> whole(std::filesystem::file_size(path));
    std::FILE* f = std::fopen(path.c_str(), "rb");
    const std::size_t got = f ? std::fread(whole.data(), 1, whole.size(), f) : 0;
    if (f) std::fclose(f);
    whole.resize(got);
    MapFile file;
    if (ParseMapFile(whole, true, file) != MapFileResult::Loaded) {
        state.SkipWithError("the map file did not read");
        return;
    }
    for (auto _ : state) {
        Bitmap picture = DecodeBitmap(file.bitmap, kMaxMapPixels);
        benchmark::DoNotOptimize(picture);
    }
}
BENCHMARK(BM_DecodeMapPicture)->Unit(benchmark::kMillisecond);

}  // namespace
