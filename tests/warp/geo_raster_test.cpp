#include "warp/geo_raster.h"

#include <gdal.h>
#include <gdal_alg.h>
#include <gtest/gtest.h>
#include <ogr_spatialref.h>

#include <cmath>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <memory>
#include <string>
#include <vector>

#include "map/maker/ozi_calibration.h"
#include "map/map_limits.h"
#include "warp/ozi_crs.h"

namespace {

namespace fs = std::filesystem;

// Every source pixel says where it is: red its column, green its row.
constexpr int kWidth = 240, kHeight = 180;

struct Scratch {
    fs::path dir;
    Scratch() {
        char tmpl[] = "/tmp/vorneka-warp-XXXXXX";
        dir = ::mkdtemp(tmpl);
    }
    ~Scratch() {
        std::error_code ec;
        fs::remove_all(dir, ec);
    }
};

OGRSpatialReference Srs(const char* crs) {
    OGRSpatialReference srs;
    srs.SetFromUserInput(crs);
    srs.SetAxisMappingStrategy(OAMS_TRADITIONAL_GIS_ORDER);
    return srs;
}

// A coded picture made with GDAL's MEM driver and copied by `driver`.
void MakeCodedRaster(const fs::path& path, const char* driver, const double* gt, const char* crs,
                     const char* const* options = nullptr) {
    GDALAllRegister();
    GDALDatasetH mem = GDALCreate(GDALGetDriverByName("MEM"), "", kWidth, kHeight, 3, GDT_Byte, nullptr);
    std::vector<unsigned char> row(kWidth);
    for (int b = 1; b <= 3; ++b)
        for (int y = 0; y < kHeight; ++y) {
            for (int x = 0; x < kWidth; ++x) row[x] = static_cast<unsigned char>(b == 1 ? x : b == 2 ? y : 77);
            ASSERT_EQ(GDALRasterIO(GDALGetRasterBand(mem, b), GF_Write, 0, y, kWidth, 1, row.data(), kWidth, 1,
                                   GDT_Byte, 0, 0),
                      CE_None);
        }
    if (gt) {
        double copy[6];
        std::copy(gt, gt + 6, copy);
        GDALSetGeoTransform(mem, copy);
        const OGRSpatialReference srs = Srs(crs);
        GDALSetSpatialRef(mem, OGRSpatialReference::ToHandle(const_cast<OGRSpatialReference*>(&srs)));
    }
    GDALDatasetH out = GDALCreateCopy(GDALGetDriverByName(driver), path.c_str(), mem, FALSE,
                                      const_cast<char**>(options), nullptr, nullptr);
    ASSERT_NE(out, nullptr);
    GDALClose(out);
    GDALClose(mem);
}

// Where the source's own georeferencing puts a WGS 84 position: a source
// pixel coordinate (GDAL's, from the top-left corner of pixel 0).
struct SourceModel {
    std::unique_ptr<OGRCoordinateTransformation> fromWgs84;
    double inverse[6];
    SourceModel(const char* crs, const double* gt) {
        const OGRSpatialReference wgs = Srs("EPSG:4326"), src = Srs(crs);
        fromWgs84.reset(OGRCreateCoordinateTransformation(&wgs, &src));
        double copy[6];
        std::copy(gt, gt + 6, copy);
        EXPECT_TRUE(GDALInvGeoTransform(copy, inverse));
    }
    bool PixelOf(double lon, double lat, double& sx, double& sy) const {
        double x = lon, y = lat;
        if (!fromWgs84->Transform(1, &x, &y)) return false;
        GDALApplyGeoTransform(const_cast<double*>(inverse), x, y, &sx, &sy);
        return true;
    }
};

// Warps with nearest resampling and checks, at the corners and a grid of
// inner pixels of the map, that the source pixel drawn is the one PROJ and
// GDAL's own transform put there, to half a pixel (plus the warper's own
// interpolation tolerance of an eighth).
void ExpectWarpMatchesSource(const GeoRaster& raster, const SourceModel& model) {
    MapGrid grid;
    std::string error;
    ASSERT_TRUE(raster.PlanGrid(1.0, grid, error)) << error;
    const double midLat = grid.north - grid.height * grid.latStep / 2;
    EXPECT_NEAR(grid.lonStep * std::cos(midLat * M_PI / 180) / grid.latStep, 1.0, 1e-9) << "pixels not square";
    // About as many pixels as the source, give or take the rotation's margin.
    EXPECT_GT(static_cast<double>(grid.width) * grid.height, 0.9 * kWidth * kHeight);
    std::vector<std::uint32_t> pixels(static_cast<std::size_t>(grid.width) * grid.height);
    ASSERT_TRUE(raster.Warp(grid, Resampling::Nearest, pixels.data(), grid.width * 4u, error)) << error;
    int checked = 0;
    constexpr int kSteps = 12;
    for (int j = 0; j <= kSteps; ++j)
        for (int i = 0; i <= kSteps; ++i) {
            const int x = (grid.width - 1) * i / kSteps, y = (grid.height - 1) * j / kSteps;
            const double lon = grid.west + (x + 0.5) * grid.lonStep, lat = grid.north - (y + 0.5) * grid.latStep;
            double sx = 0, sy = 0;
            ASSERT_TRUE(model.PixelOf(lon, lat, sx, sy));
            const std::uint32_t p = pixels[static_cast<std::size_t>(y) * grid.width + x];
            if (sx < 1 || sy < 1 || sx > kWidth - 1 || sy > kHeight - 1) {
                if (sx < -1 || sy < -1 || sx > kWidth + 1 || sy > kHeight + 1) {
                    EXPECT_EQ(p >> 24, 0u) << x << "," << y;
                }
                continue;  // at the picture's edge either is right
            }
            ASSERT_EQ(p >> 24, 255u) << "no source pixel drawn at " << x << "," << y;
            ASSERT_EQ(p & 0xFF, 77u);
            const double red = (p >> 16) & 0xFF, green = (p >> 8) & 0xFF;
            EXPECT_LE(std::fabs(red + 0.5 - sx), 0.625) << "map pixel " << x << "," << y;
            EXPECT_LE(std::fabs(green + 0.5 - sy), 0.625) << "map pixel " << x << "," << y;
            ++checked;
        }
    EXPECT_GT(checked, 40);
    const MapError e = raster.MeasureWarpError(grid);
    EXPECT_LT(e.pixels, 0.5);
}

TEST(GeoRaster, GeoTiffsInProjectedSystemsWarpToTheirOwnTransform) {
    Scratch s;
    struct Case {
        const char* legend;
        const char* crs;
        double gt[6];
    };
    const Case cases[] = {
        {"Korea 2000 Central Belt", "EPSG:5186", {190000, 25, 0, 560000, 0, -25}},
        // A sheet drawn at an angle to its grid: rotation terms in the transform.
        {"UTM 52N, rotated", "EPSG:32652", {320000, 29.5, 5.2, 4170000, 5.2, -29.5}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.legend);
        const fs::path tif = s.dir / (std::string(c.crs).substr(5) + ".tif");
        MakeCodedRaster(tif, "GTiff", c.gt, c.crs);
        std::string error;
        const std::unique_ptr<GeoRaster> raster = OpenGeoRaster(tif.string(), error);
        ASSERT_TRUE(raster) << error;
        EXPECT_EQ(raster->CrsName(), c.crs);
        ExpectWarpMatchesSource(*raster, SourceModel(c.crs, c.gt));
    }
}

TEST(GeoRaster, PictureWithWorldFileAndTokyoPrj) {
    Scratch s;
    const fs::path png = s.dir / "sheet.png";
    const double gt[6] = {127.0, 0.0004, 0, 37.6, 0, -0.0003};
    const char* const options[] = {"WORLDFILE=YES", nullptr};
    MakeCodedRaster(png, "PNG", gt, "EPSG:4301", options);
    ASSERT_TRUE(fs::exists(s.dir / "sheet.wld") || fs::exists(s.dir / "sheet.pgw"));
    // The .prj as ESRI tools write it, and no side file that would tell GDAL the system otherwise.
    fs::remove(s.dir / "sheet.png.aux.xml");
    OGRSpatialReference tokyo = Srs("EPSG:4301");
    tokyo.morphToESRI();
    char* wkt = nullptr;
    tokyo.exportToWkt(&wkt);
    std::ofstream(s.dir / "sheet.prj") << wkt;
    CPLFree(wkt);
    std::string error;
    const std::unique_ptr<GeoRaster> raster = OpenGeoRaster(png.string(), error);
    ASSERT_TRUE(raster) << error;
    ExpectWarpMatchesSource(*raster, SourceModel("EPSG:4301", gt));
}

TEST(GeoRaster, OziMapOnTheTokyoDatumIsPlacedThroughPointsInItsDatum) {
    Scratch s;
    const fs::path png = s.dir / "scan.png";
    MakeCodedRaster(png, "PNG", nullptr, nullptr);
    // Tokyo-datum degrees of an exact affine model, as the calibrating program wrote them.
    const double gt[6] = {127.0, 0.0004, 0.00002, 37.6, 0.00001, -0.0003};
    auto dm = [](double v, char pos, char neg) {
        char buf[64];
        std::snprintf(buf, sizeof buf, "%d,%.6f,%c", static_cast<int>(std::fabs(v)), (std::fabs(v) - std::floor(std::fabs(v))) * 60,
                      v < 0 ? neg : pos);
        return std::string(buf);
    };
    std::string map =
        "OziExplorer Map Data File Version 2.2\r\nscan\r\nD:\\scans\\scan.png\r\n1 ,Map Code,\r\n"
        "Tokyo,WGS 84,   0.0000,   0.0000,WGS 84\r\nReserved 1\r\nReserved 2\r\nMagnetic Variation,,,E\r\n"
        "Map Projection,Latitude/Longitude,PolyCal,No,AutoCalOnly,No,BSBUseWPX,No\r\n";
    const int pts[4][2] = {{10, 12}, {230, 8}, {225, 170}, {15, 175}};
    for (int i = 0; i < 4; ++i) {
        // The point's pixel centre in GDAL's corner-based coordinates.
        const double px = pts[i][0] + 0.5, py = pts[i][1] + 0.5;
        const double lon = gt[0] + px * gt[1] + py * gt[2], lat = gt[3] + px * gt[4] + py * gt[5];
        map += "Point0" + std::to_string(i + 1) + ",xy," + std::to_string(pts[i][0]) + "," + std::to_string(pts[i][1]) +
               ",in, deg," + dm(lat, 'N', 'S') + "," + dm(lon, 'E', 'W') + ", grid, , , ,N\r\n";
    }
    map += "IWH,Map Image Width/Height,0,0\r\n";
    const OziResult ozi = ParseOziMap({reinterpret_cast<const std::uint8_t*>(map.data()), map.size()});
    ASSERT_TRUE(ozi.ok) << ozi.error;
    OziPlacement placement;
    std::string error;
    ASSERT_TRUE(OziPlacementOf(ozi.calibration, placement, error)) << error;
    EXPECT_EQ(placement.crs, "EPSG:4301");
    ASSERT_EQ(placement.points.size(), 4u);
    for (const double r : AffineResiduals(placement.points)) EXPECT_LT(r, 0.01);
    // A rotated scan: the map file's own linear model cannot hold it.
    EXPECT_GT(NorthUpMisfit(placement.points), 1.0);
    const std::unique_ptr<GeoRaster> raster = OpenPictureWithPoints(png.string(), placement.points, placement.crs, error);
    ASSERT_TRUE(raster) << error;
    ExpectWarpMatchesSource(*raster, SourceModel("EPSG:4301", gt));
}

TEST(GeoRaster, Refusals) {
    Scratch s;
    MakeCodedRaster(s.dir / "plain.tif", "GTiff", nullptr, nullptr);
    std::ofstream(s.dir / "text.tif") << "not a raster";
    std::string error;
    EXPECT_FALSE(OpenGeoRaster((s.dir / "plain.tif").string(), error));
    EXPECT_NE(error.find("지오레퍼런스"), std::string::npos) << error;
    EXPECT_FALSE(OpenGeoRaster((s.dir / "text.tif").string(), error));
    EXPECT_NE(error.find("GDAL"), std::string::npos) << error;
    // A TIFF header claiming 65,535 bands is refused at once, by its count.
    EXPECT_FALSE(OpenGeoRaster(VORNEKA_SOURCE_DIR "/fuzz/regressions/map_picture/tiff-65535-bands.tif", error));
    EXPECT_NE(error.find("밴드 65535개"), std::string::npos) << error;
    EXPECT_FALSE(OpenPictureWithPoints((s.dir / "plain.tif").string(), {{0, 0, 1, 1, "a"}, {5, 5, 2, 2, "b"}},
                                       "EPSG:4326", error));
    EXPECT_FALSE(MakeCrsToWgs84("EPSG:999999", error));
    EXPECT_NE(error.find("EPSG:999999"), std::string::npos);
    // A system name is never a file to read.
    EXPECT_FALSE(MakeCrsToWgs84((s.dir / "text.tif").string(), error));
}

TEST(CrsToWgs84, KoreanGridsAndTheTokyoDatum) {
    std::string error;
    const std::unique_ptr<CrsToWgs84> central = MakeCrsToWgs84("EPSG:5186", error);
    ASSERT_TRUE(central) << error;
    EXPECT_TRUE(central->Projected());
    double lon = 0, lat = 0;
    // The belt's origin: 127 E, 38 N at false easting 200,000 m, northing 600,000 m.
    ASSERT_TRUE(central->Convert(200000, 600000, lon, lat));
    EXPECT_NEAR(lon, 127.0, 1e-9);
    EXPECT_NEAR(lat, 38.0, 1e-9);
    const std::unique_ptr<CrsToWgs84> tokyo = MakeCrsToWgs84("EPSG:4301", error);
    ASSERT_TRUE(tokyo) << error;
    EXPECT_FALSE(tokyo->Projected());
    ASSERT_TRUE(tokyo->Convert(127.0, 37.5, lon, lat));
    // Some hundreds of metres in Korea, east and north.
    const double metres = std::hypot((lon - 127.0) * 111320 * std::cos(37.5 * M_PI / 180), (lat - 37.5) * 110950);
    EXPECT_GT(metres, 200);
    EXPECT_LT(metres, 900);
}

TEST(OziCrs, DatumNamesAndProjections) {
    EXPECT_EQ(OziDatumEpsg("WGS 84"), 4326);
    EXPECT_EQ(OziDatumEpsg(" tokyo "), 4301);
    EXPECT_EQ(OziDatumEpsg("Pulkovo 1942 (2)"), 4284);
    EXPECT_EQ(OziDatumEpsg("Bogus 1900"), 0);

    OziCalibration cal;
    cal.datum = "Bogus 1900";
    cal.points = {{0, 0, 127, 37.5, "a"}, {10, 10, 127.1, 37.4, "b"}};
    OziPlacement out;
    std::string error;
    EXPECT_FALSE(OziPlacementOf(cal, out, error));
    EXPECT_NE(error.find("Bogus 1900"), std::string::npos) << error;

    cal.datum = "WGS 84";
    cal.projection = "Polyconic (American)";
    EXPECT_FALSE(OziPlacementOf(cal, out, error));
    EXPECT_NE(error.find("Polyconic"), std::string::npos) << error;

    // Transverse Mercator with the Korean central belt's setup: a grid point
    // and a degree point land in the same system.
    cal.projection = "Transverse Mercator";
    cal.projectionSetup = {"38", "127", "1", "200000", "600000"};
    cal.points = {{0, 0, 127.0, 38.0, "deg"}};
    cal.gridPoints = {{10, 10, 201000, 599000, "", false, "grid"}};
    ASSERT_TRUE(OziPlacementOf(cal, out, error)) << error;
    EXPECT_TRUE(out.projected);
    ASSERT_EQ(out.points.size(), 2u);
    EXPECT_DOUBLE_EQ(out.points[0].x, 201000);
    EXPECT_NEAR(out.points[1].x, 200000, 1e-3);
    EXPECT_NEAR(out.points[1].y, 600000, 1e-3);

    // UTM takes its zone from the grid points.
    cal.projection = "(UTM) Universal Transverse Mercator";
    cal.projectionSetup.clear();
    cal.points.clear();
    cal.gridPoints = {{0, 0, 320000, 4170000, "52", false, "a"}, {9, 9, 330000, 4160000, "52", false, "b"}};
    ASSERT_TRUE(OziPlacementOf(cal, out, error)) << error;
    std::unique_ptr<CrsToWgs84> utm = MakeCrsToWgs84(out.crs, error);
    ASSERT_TRUE(utm) << error;
    double lon = 0, lat = 0;
    ASSERT_TRUE(utm->Convert(500000, 4150000, lon, lat));
    EXPECT_NEAR(lon, 129.0, 1e-6);  // the central meridian of zone 52
}

}  // namespace
