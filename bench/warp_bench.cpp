// The map maker warps a projected sheet onto the map's longitude/latitude
// grid: a 6,000 x 6,000 GeoTIFF in Korea 2000 Central Belt, beside
// gdalwarp itself (GDALWarp, the code of the command) on the same input
// with the same options: bilinear, the grid's extent and size, an alpha
// band, gdalwarp's 0.125-pixel transform tolerance and a 64 MB warp memory
// limit, into memory. Aim: within 1.2 times gdalwarp's time.
#include <benchmark/benchmark.h>

#include <gdal.h>
#include <gdal_utils.h>
#include <ogr_spatialref.h>

#include <cstdio>
#include <filesystem>
#include <string>
#include <vector>

#include "warp/geo_raster.h"

namespace {

constexpr int kSide = 6000;
constexpr std::size_t kWarpMemory = 64u << 20;

// Made once per run: a striped, uncompressed RGB GeoTIFF of 108 MB.
const std::string& SheetPath() {
    static const std::string path = [] {
        const std::string p = (std::filesystem::temp_directory_path() / "vorneka-warp-bench-5186.tif").string();
        GDALAllRegister();
        std::error_code ec;
        if (const auto size = std::filesystem::file_size(p, ec); !ec && size > 100'000'000) return p;
        GDALDatasetH ds =
            GDALCreate(GDALGetDriverByName("GTiff"), p.c_str(), kSide, kSide, 3, GDT_Byte, nullptr);
        double gt[6] = {180000, 2.5, 0, 570000, 0, -2.5};  // 15 km of a 1:25,000 sheet at 2.5 m a pixel
        GDALSetGeoTransform(ds, gt);
        OGRSpatialReference srs;
        srs.importFromEPSG(5186);
        GDALSetSpatialRef(ds, OGRSpatialReference::ToHandle(&srs));
        std::vector<unsigned char> row(kSide);
        for (int b = 1; b <= 3; ++b)
            for (int y = 0; y < kSide; ++y) {
                for (int x = 0; x < kSide; ++x) row[x] = static_cast<unsigned char>((x * b + y * (4 - b)) >> 3);
                if (GDALRasterIO(GDALGetRasterBand(ds, b), GF_Write, 0, y, kSide, 1, row.data(), kSide, 1, GDT_Byte,
                                 0, 0) != CE_None)
                    std::abort();
            }
        GDALClose(ds);
        return p;
    }();
    return path;
}

MapGrid PlannedGrid() {
    std::string error;
    const auto raster = OpenGeoRaster(SheetPath(), error);
    MapGrid grid;
    if (!raster || !raster->PlanGrid(1.0, grid, error)) std::abort();
    return grid;
}

// The process's peak resident size is reset before each benchmark's loop
// (Linux's clear_refs), so each reports its own peak, the result included.
void ResetPeak() {
    if (std::FILE* f = std::fopen("/proc/self/clear_refs", "w")) {
        std::fputs("5", f);
        std::fclose(f);
    }
}

void ReportPeak(benchmark::State& state) {
    double kb = 0;
    if (std::FILE* f = std::fopen("/proc/self/status", "r")) {
        char line[256];
        while (std::fgets(line, sizeof line, f))
            if (std::sscanf(line, "VmHWM: %lf", &kb) == 1) break;
        std::fclose(f);
    }
    state.counters["peak_rss_MB"] = kb / 1024.0;
}

void BM_WarpSheetToMapGrid(benchmark::State& state) {
    const MapGrid grid = PlannedGrid();
    ResetPeak();
    std::vector<std::uint32_t> pixels(static_cast<std::size_t>(grid.width) * grid.height);
    for (auto _ : state) {
        std::string error;
        const auto raster = OpenGeoRaster(SheetPath(), error);
        if (!raster || !raster->Warp(grid, Resampling::Bilinear, pixels.data(), grid.width * 4u, error, kWarpMemory))
            state.SkipWithError(error.c_str());
        benchmark::DoNotOptimize(pixels.data());
    }
    state.counters["pixels"] = static_cast<double>(grid.width) * grid.height;
    ReportPeak(state);
}
BENCHMARK(BM_WarpSheetToMapGrid)->Unit(benchmark::kMillisecond)->Iterations(3);

void BM_GdalwarpSameOptions(benchmark::State& state) {
    const MapGrid grid = PlannedGrid();
    auto degrees = [](double v) {
        char text[48];
        std::snprintf(text, sizeof text, "%.12f", v);
        return std::string(text);
    };
    const std::vector<std::string> args = {
        "-of", "MEM", "-t_srs", "EPSG:4326", "-r", "bilinear", "-dstalpha", "-et", "0.125", "-wm",
        std::to_string(kWarpMemory >> 20), "-te", degrees(grid.west),
        degrees(grid.north - grid.height * grid.latStep), degrees(grid.west + grid.width * grid.lonStep),
        degrees(grid.north), "-ts", std::to_string(grid.width), std::to_string(grid.height)};
    std::vector<char*> argv;
    for (const std::string& a : args) argv.push_back(const_cast<char*>(a.c_str()));
    argv.push_back(nullptr);
    ResetPeak();
    for (auto _ : state) {
        GDALDatasetH src = GDALOpen(SheetPath().c_str(), GA_ReadOnly);
        GDALWarpAppOptions* options = GDALWarpAppOptionsNew(argv.data(), nullptr);
        GDALDatasetH dst = GDALWarp("", nullptr, 1, &src, options, nullptr);
        GDALWarpAppOptionsFree(options);
        if (!dst) state.SkipWithError("gdalwarp failed");
        else GDALClose(dst);
        GDALClose(src);
    }
    state.counters["pixels"] = static_cast<double>(grid.width) * grid.height;
    ReportPeak(state);
}
BENCHMARK(BM_GdalwarpSameOptions)->Unit(benchmark::kMillisecond)->Iterations(3);

}  // namespace
