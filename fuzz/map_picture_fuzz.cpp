// Any bytes given to vorneka-mkmap as a georeferenced picture (--raster, or
// the picture of --ozi and --ref points) must be opened, planned, warped
// and measured, or refused, without a fault.
#include <cpl_vsi.h>

#include <cstddef>
#include <cstdint>
#include <string>

#include "warp/geo_raster.h"

namespace {

// Small enough that every input is warped in a moment.
constexpr double kMostFuzzPixels = 1 << 18;

void WarpSmall(const GeoRaster& raster) {
    MapGrid grid;
    std::string error;
    if (!raster.PlanGrid(1.0, grid, error)) return;
    if (static_cast<double>(grid.width) * grid.height > kMostFuzzPixels) return;
    std::string pixels(static_cast<std::size_t>(grid.width) * grid.height * 4, '\0');
    if (raster.Warp(grid, Resampling::Bilinear, reinterpret_cast<std::uint32_t*>(pixels.data()), grid.width * 4u,
                    error, 1u << 20))
        (void)raster.MeasureWarpError(grid);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const char* path = "/vsimem/map-picture";
    VSILFILE* f = VSIFileFromMemBuffer(path, const_cast<GByte*>(data), size, FALSE);
    if (!f) return 0;
    VSIFCloseL(f);
    std::string error;
    if (const auto raster = OpenGeoRaster(path, error)) WarpSmall(*raster);
    std::int32_t width = 0, height = 0;
    if (PictureSize(path, width, height) && width > 2 && height > 2) {
        // The same bytes as a plain picture placed by three points in a Korean grid.
        const std::vector<GroundPoint> points = {{0, 0, 190000, 560000, "a"},
                                                 {width - 1.0, 0, 192000, 560000, "b"},
                                                 {0, height - 1.0, 190000, 558500, "c"}};
        if (const auto raster = OpenPictureWithPoints(path, points, "EPSG:5186", error)) WarpSmall(*raster);
    }
    VSIUnlink(path);
    return 0;
}
