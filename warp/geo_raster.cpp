/*
 * Places a raster picture on the ground with GDAL and redraws it on a north-up longitude/latitude
 * grid in WGS 84. A picture is opened either with its own georeferencing or with ground points
 * from the caller, and the resulting object owns the GDAL handles it reads through. PlanGrid works
 * out a grid for a given scale, Warp draws into the caller's buffer on such a grid, and
 * MeasureWarpError checks a round trip between grid and source. Systems named by text get their
 * own converter to WGS 84, and two helpers measure how well ground points fit without opening a
 * picture.
 */
#include "warp/geo_raster.h"

#include <gdal.h>
#include <gdal_alg.h>
#include <gdal_utils.h>
#include <gdalwarper.h>
#include <ogr_spatialref.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <mutex>

namespace {

constexpr double kPi = 3.14159265358979323846;
// The warper's own tolerance for interpolating the exact transform, in
// source pixels (gdalwarp's default).
constexpr double kApproxErrorPx = 0.125;
constexpr double kEarthRadiusM = 6371008.8;
// 64 << 20 is 67,108,864 bytes, or 64 MiB. It applies only when GDAL_CACHEMAX is not configured.
constexpr GIntBig kBlockCacheBytes = 64 << 20;

// Drivers, cache size and error handler are process-wide GDAL settings, so they are set once even
// when several threads arrive together. The functions that open a picture or parse a system call
// this before any other GDAL work.
void RegisterOnce() {
    static std::once_flag once;
    std::call_once(once, [] {
        GDALAllRegister();
        // GDAL's block cache would otherwise grow to a twentieth of the
        // machine's memory with the source's blocks: the warp reads each
        // source block about once, so a small cache keeps memory flat.
        if (!CPLGetConfigOption("GDAL_CACHEMAX", nullptr)) GDALSetCacheMax64(kBlockCacheBytes);
        // Errors come back through the calls' results; the maker says them in Korean.
        CPLSetErrorHandler(CPLQuietErrorHandler);
    });
}

// The quiet handler stops printing, but GDAL still records the message, and this picks it up. GDAL
// keeps that record per thread, so call it on the thread whose call failed.
std::string LastGdalError() {
    const char* msg = CPLGetLastErrorMsg();
    return msg && *msg ? std::string(" (") + msg + ")" : std::string();
}

// Owns a GDAL string list for one scope. Callees are handed the raw pointer and must not free it,
// and the struct must not be copied, or the list would be destroyed twice.
struct CslList {
    char** list = nullptr;
    ~CslList() { CSLDestroy(list); }
    // CSLAddString may move the array as it grows, so its result has to replace the old pointer.
    // The text itself is copied, which lets callers pass temporaries.
    void Add(const std::string& s) { list = CSLAddString(list, s.c_str()); }
};

// Great-circle distance in metres on a sphere, from degrees. One degree of latitude comes out at
// about 111,195 m.
double Haversine(double lon1, double lat1, double lon2, double lat2) {
    const double r = kPi / 180;
    const double dlat = (lat2 - lat1) * r, dlon = (lon2 - lon1) * r;
    const double a = std::sin(dlat / 2) * std::sin(dlat / 2) +
                     std::cos(lat1 * r) * std::cos(lat2 * r) * std::sin(dlon / 2) * std::sin(dlon / 2);
    // Rounding can push the root slightly above 1 for nearly opposite points, where asin would
    // give NaN, hence the clamp.
    return 2 * kEarthRadiusM * std::asin(std::min(1.0, std::sqrt(a)));
}

std::string Wgs84Wkt() {
    OGRSpatialReference wgs;
    wgs.importFromEPSG(4326);
    char* wkt = nullptr;
    wgs.exportToWkt(&wkt);
    std::string out = wkt ? wkt : "";
    CPLFree(wkt);
    return out;
}

// A transformer from source pixels to the map's grid, exact or approximated
// as the warper uses it.
class GridTransformer {
public:
    // Without a grid the destination side is plain longitude and latitude in degrees, which
    // PlanGrid relies on. With a grid it is pixel and line of that grid, as Warp and
    // MeasureWarpError need.
    GridTransformer(GDALDatasetH src, bool gcps, const MapGrid* grid) {
        CslList opts;
        opts.Add("DST_SRS=" + Wgs84Wkt());
        if (gcps) {
            // Forces placement by the ground points through a first-order polynomial, that is
            // shift, scale, rotation and shear. Three points that are not in line are enough for
            // it.
            opts.Add("METHOD=GCP_POLYNOMIAL");
            opts.Add("MAX_GCP_ORDER=1");
        }
        exact_ = GDALCreateGenImgProjTransformer2(src, nullptr, opts.list);
        if (exact_ && grid) {
            // North-up geotransform: the origin is the top-left corner of the grid, and the
            // negative last term makes latitude fall as the line number grows.
            const double gt[6] = {grid->west, grid->lonStep, 0, grid->north, 0, -grid->latStep};
            GDALSetGenImgProjTransformerDstGeoTransform(exact_, gt);
        }
        if (exact_) approx_ = GDALCreateApproxTransformer(GDALGenImgProjTransform, exact_, kApproxErrorPx);
    }
    // The approximate transformer calls into the exact one but does not own it, so both are freed
    // here, the dependent one first.
    ~GridTransformer() {
        if (approx_) GDALDestroyApproxTransformer(approx_);
        if (exact_) GDALDestroyGenImgProjTransformer(exact_);
    }
    GridTransformer(const GridTransformer&) = delete;
    GridTransformer& operator=(const GridTransformer&) = delete;
    bool Ok() const { return exact_ && approx_; }
    void* Exact() const { return exact_; }
    void* Approx() const { return approx_; }

private:
    void* exact_ = nullptr;
    void* approx_ = nullptr;
};

}  // namespace

// Holds the handles behind one opened picture. From the moment a handle is stored here, an early
// return in the open functions closes it too.
struct GeoRaster::Impl {
    GDALDatasetH dataset = nullptr;    // what is warped
    std::vector<GDALDatasetH> under;   // the datasets a VRT `dataset` reads, kept open for it
    bool gcps = false;  // placed by ground points rather than a geotransform
    ~Impl() {
        if (dataset) GDALClose(dataset);
        // Closes in reverse order of opening, so that each reader goes before what it reads. For a
        // palette picture with ground points that means the RGBA VRT, then the VRT with the
        // points, then the file.
        for (auto it = under.rbegin(); it != under.rend(); ++it) GDALClose(*it);
    }
};

GeoRaster::GeoRaster(std::unique_ptr<Impl> impl) : impl_(std::move(impl)) {}
GeoRaster::~GeoRaster() = default;

std::int32_t GeoRaster::Width() const { return GDALGetRasterXSize(impl_->dataset); }
std::int32_t GeoRaster::Height() const { return GDALGetRasterYSize(impl_->dataset); }

// Gives authority and code, such as EPSG:5186, when the system has both, otherwise its plain name,
// and an empty string when there is no system. Ground points carry a system of their own, separate
// from the geotransform's.
std::string GeoRaster::CrsName() const {
    OGRSpatialReferenceH srs = impl_->gcps ? GDALGetGCPSpatialRef(impl_->dataset) : GDALGetSpatialRef(impl_->dataset);
    if (!srs) return {};
    const char* auth = OSRGetAuthorityName(srs, nullptr);
    const char* code = OSRGetAuthorityCode(srs, nullptr);
    if (auth && code) return std::string(auth) + ":" + code;
    const char* name = OSRGetName(srs);
    return name ? name : "";
}

namespace {

// Every dataset the maker hands the warper has bands it can draw: a palette
// becomes RGBA, as gdalwarp users do with gdal_translate -expand.
GDALDatasetH ExpandPalette(GDALDatasetH ds, std::vector<GDALDatasetH>& under) {
    // Only a single band with a colour table is expanded; other datasets pass through with `under`
    // unchanged.
    if (GDALGetRasterCount(ds) != 1 || !GDALGetRasterColorTable(GDALGetRasterBand(ds, 1))) return ds;
    CslList args;
    for (const char* a : {"-of", "VRT", "-expand", "rgba"}) args.Add(a);
    GDALTranslateOptions* opts = GDALTranslateOptionsNew(args.list, nullptr);
    GDALDatasetH expanded = GDALTranslate("", ds, opts, nullptr);
    GDALTranslateOptionsFree(opts);
    // If the expansion fails, the caller still gets a dataset it owns, with the palette left as it
    // was.
    if (!expanded) return ds;
    under.push_back(ds);  // the VRT reads through this handle
    return expanded;
}

// A map picture has colour bands and perhaps an alpha band; a file that
// claims thousands of bands (a TIFF header can) is no map picture, and
// every copy of its band list would take minutes.
constexpr int kMostBands = 16;

// Yields only the tail of a message, starting with a colon, for the caller to append to the path.
std::string FormatBands(int bands) {
    return ": 지도 그림이 아닙니다 (밴드 " + std::to_string(bands) + "개; 최대 " + std::to_string(kMostBands) + "개).";
}

// A driver may report success with the default transform 0, 1, 0, 0, 0, 1, which merely maps
// pixels to themselves. That counts as having no position.
bool HasGeoTransform(GDALDatasetH ds) {
    double gt[6];
    if (GDALGetGeoTransform(ds, gt) != CE_None) return false;
    return !(gt[0] == 0 && gt[1] == 1 && gt[2] == 0 && gt[3] == 0 && gt[4] == 0 && gt[5] == 1);
}

// The caller owns the returned handle. `error` is written only on failure, and a picture with no
// bands or more than kMostBands is closed again here.
GDALDatasetH OpenReadOnly(const std::string& path, std::string& error) {
    GDALDatasetH ds = GDALOpenEx(path.c_str(), GDAL_OF_RASTER | GDAL_OF_READONLY, nullptr, nullptr, nullptr);
    if (!ds) {
        error = path + ": GDAL이 열 수 있는 그림이 아닙니다" + LastGdalError() + ".";
        return nullptr;
    }
    const int bands = GDALGetRasterCount(ds);
    if (bands < 1 || bands > kMostBands) {
        error = path + FormatBands(bands);
        GDALClose(ds);
        return nullptr;
    }
    return ds;
}

// The system of a picture with a world file, from the .prj beside it, as
// ESRI's tools write it (GDAL reads the world file but not the .prj).
std::string PrjBeside(const std::string& path) {
    namespace fs = std::filesystem;
    constexpr std::uintmax_t kMostPrjBytes = 64u << 10;
    for (const char* ext : {".prj", ".PRJ"}) {
        // Swaps the extension: map.png leads to map.prj, then map.PRJ for file systems that tell
        // the cases apart.
        const fs::path prj = fs::path(path).replace_extension(ext);
        std::error_code ec;
        // On an error file_size returns the largest possible value, so a file whose size cannot be
        // read is skipped along with those over 65,536 bytes.
        if (!fs::is_regular_file(prj, ec) || fs::file_size(prj, ec) > kMostPrjBytes) continue;
        std::ifstream in(prj, std::ios::binary);
        std::string text((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
        OGRSpatialReference srs;
        // The text must describe a system by itself; these options keep SetFromUserInput from
        // treating it as a file name or a URL.
        const char* const options[] = {"ALLOW_NETWORK_ACCESS=NO", "ALLOW_FILE_ACCESS=NO", nullptr};
        // Text that cannot be parsed does not end the search, so the other spelling of the
        // extension still gets its turn.
        if (srs.SetFromUserInput(text.c_str(), options) != OGRERR_NONE) continue;
        char* wkt = nullptr;
        const char* const wktOptions[] = {"FORMAT=WKT2_2018", nullptr};
        srs.exportToWkt(&wkt, wktOptions);
        std::string out = wkt ? wkt : "";
        CPLFree(wkt);
        return out;
    }
    return {};
}

// A VRT over `ds` that carries the system `wkt`; the file itself is not touched.
GDALDatasetH WithSystem(GDALDatasetH ds, const std::string& wkt) {
    // -a_srs only labels the picture with the system and reprojects nothing. The VRT reads through
    // `ds`, which must therefore stay open, and a null result leaves `ds` with the caller.
    CslList args;
    for (const std::string& a : {std::string("-of"), std::string("VRT"), std::string("-a_srs"), wkt}) args.Add(a);
    GDALTranslateOptions* opts = GDALTranslateOptionsNew(args.list, nullptr);
    GDALDatasetH vrt = GDALTranslate("", ds, opts, nullptr);
    GDALTranslateOptionsFree(opts);
    return vrt;
}

}  // namespace

std::unique_ptr<GeoRaster> OpenGeoRaster(const std::string& path, std::string& error) {
    RegisterOnce();
    GDALDatasetH ds = OpenReadOnly(path, error);
    if (!ds) return nullptr;
    auto impl = std::make_unique<GeoRaster::Impl>();
    impl->dataset = ds;
    // A .prj is looked for only when there is a position but no system; a system already in the
    // file wins.
    if (HasGeoTransform(ds) && !GDALGetSpatialRef(ds)) {
        if (const std::string wkt = PrjBeside(path); !wkt.empty())
            if (GDALDatasetH vrt = WithSystem(ds, wkt)) {
                // The original handle moves to `under` and the VRT takes its place, so each handle
                // is closed exactly once. If no VRT could be made, `ds` stays as it was and is
                // refused below.
                impl->under.push_back(ds);
                impl->dataset = ds = vrt;
            }
    }
    // A geotransform with a system takes precedence over ground points. Points count only from
    // three upwards, the least that fixes a first-order fit.
    if (HasGeoTransform(ds) && GDALGetSpatialRef(ds)) {
        impl->gcps = false;
    } else if (GDALGetGCPCount(ds) >= 3 && GDALGetGCPSpatialRef(ds)) {
        impl->gcps = true;
    } else {
        error = path + ": 좌표계와 위치 정보(지오레퍼런스)가 없는 그림입니다 (월드 파일이면 .prj도 옆에 두십시오). "
                       "--ref1, --ref2 와 --crs 로 기준점을 주십시오.";
        return nullptr;
    }
    // Runs after the placement is decided. It may push the current handle onto `under`, so its
    // result has to become the new `dataset`.
    impl->dataset = ExpandPalette(ds, impl->under);
    return std::unique_ptr<GeoRaster>(new GeoRaster(std::move(impl)));
}

// Point coordinates are in `crs`, x as easting or longitude and y as northing or latitude. Any
// georeferencing of the picture's own is not required.
std::unique_ptr<GeoRaster> OpenPictureWithPoints(const std::string& path, const std::vector<GroundPoint>& points,
                                                 const std::string& crs, std::string& error) {
    RegisterOnce();
    if (points.size() < 3) {
        error = "기준점이 세 개 이상 있어야 그림을 바꿀 수 있습니다.";
        return nullptr;
    }
    std::string message;
    // The system is checked before the picture is opened, so a bad name costs no file access. Of
    // the converter only its WKT is used here.
    const std::unique_ptr<CrsToWgs84> system = MakeCrsToWgs84(crs, message);
    if (!system) {
        error = message;
        return nullptr;
    }
    GDALDatasetH picture = OpenReadOnly(path, error);
    if (!picture) return nullptr;
    // A VRT over the picture carries the points; the picture itself is not touched.
    CslList args;
    args.Add("-of");
    args.Add("VRT");
    GDALTranslateOptions* opts = GDALTranslateOptionsNew(args.list, nullptr);
    GDALDatasetH vrt = GDALTranslate("", picture, opts, nullptr);
    GDALTranslateOptionsFree(opts);
    auto impl = std::make_unique<GeoRaster::Impl>();
    impl->under.push_back(picture);  // the VRT reads through this handle
    if (!vrt) {
        error = path + ": 그림을 읽을 수 없습니다" + LastGdalError() + ".";
        return nullptr;
    }
    std::vector<GDAL_GCP> gcps(points.size());
    GDALInitGCPs(static_cast<int>(gcps.size()), gcps.data());
    for (std::size_t i = 0; i < points.size(); ++i) {
        // GDAL counts pixels from their top-left corner.
        gcps[i].dfGCPPixel = points[i].pixelX + 0.5;
        // Points count from pixel centres: the middle of the top-left pixel is (0, 0) for the
        // caller and (0.5, 0.5) for GDAL.
        gcps[i].dfGCPLine = points[i].pixelY + 0.5;
        gcps[i].dfGCPX = points[i].x;
        gcps[i].dfGCPY = points[i].y;
    }
    OGRSpatialReference srs;
    srs.importFromWkt(system->Wkt().c_str());
    // Without this GDAL would follow the authority's axis order, which for many systems puts
    // northing or latitude first and would swap x and y.
    srs.SetAxisMappingStrategy(OAMS_TRADITIONAL_GIS_ORDER);
    const CPLErr set = GDALSetGCPs2(vrt, static_cast<int>(gcps.size()), gcps.data(), OGRSpatialReference::ToHandle(&srs));
    // GDAL has made its own copy of the points by now, so the list is released before success or
    // failure is looked at.
    GDALDeinitGCPs(static_cast<int>(gcps.size()), gcps.data());
    if (set != CE_None) {
        GDALClose(vrt);
        GDALClose(picture);
        // Both handles were closed by hand just above; emptying the list keeps the destructor from
        // closing the picture again.
        impl->under.clear();
        error = "기준점을 그림에 붙일 수 없습니다" + LastGdalError() + ".";
        return nullptr;
    }
    impl->dataset = ExpandPalette(vrt, impl->under);
    impl->gcps = true;
    return std::unique_ptr<GeoRaster>(new GeoRaster(std::move(impl)));
}

// Opens the picture just long enough to read its size and needs no georeferencing. On failure
// `width` and `height` are left untouched.
bool PictureSize(const std::string& path, std::int32_t& width, std::int32_t& height) {
    RegisterOnce();
    std::string error;
    GDALDatasetH ds = OpenReadOnly(path, error);
    if (!ds) return false;
    width = GDALGetRasterXSize(ds);
    height = GDALGetRasterYSize(ds);
    GDALClose(ds);
    return true;
}

// Takes the extent from GDAL but works out its own pixel size, so that a source pixel and a grid
// pixel cover about the same ground at scale 1. `grid` is filled only on success.
bool GeoRaster::PlanGrid(double scale, MapGrid& grid, std::string& error) const {
    GridTransformer t(impl_->dataset, impl_->gcps, nullptr);
    if (!t.Ok()) {
        error = "그림의 좌표계를 WGS 84로 바꿀 수 없습니다" + LastGdalError() + ".";
        return false;
    }
    double gt[6];
    int w = 0, h = 0;
    double extent[4];
    // Only `extent` is used afterwards; the suggested geotransform and size are dropped in favour
    // of the steps computed below.
    if (GDALSuggestedWarpOutput2(impl_->dataset, GDALGenImgProjTransform, t.Exact(), gt, &w, &h, extent, 0) != CE_None) {
        error = "그림이 덮는 경위도 범위를 구할 수 없습니다" + LastGdalError() + ".";
        return false;
    }
    const double west = extent[0], south = extent[1], east = extent[2], north = extent[3];
    // A degree of longitude shrinks with the cosine of latitude, so this factor puts both axes in
    // the same unit.
    const double c = std::cos((south + north) / 2 * kPi / 180);
    // The ground the picture covers, from its four corners, in degrees of
    // latitude squared: the map keeps the source's ground area per pixel.
    const double W = Width(), H = Height();
    double xs[4] = {0, W, W, 0}, ys[4] = {0, 0, H, H}, zs[4] = {0, 0, 0, 0};
    int ok[4] = {0, 0, 0, 0};
    // Converts the corners in place, from pixels to degrees. They run around the picture's
    // outline, the order the area sum below needs.
    GDALGenImgProjTransform(t.Exact(), FALSE, 4, xs, ys, zs, ok);
    double area = 0;
    for (int i = 0; i < 4; ++i) {
        if (!ok[i]) {
            error = "그림의 모서리를 경위도로 바꿀 수 없습니다.";
            return false;
        }
        const int j = (i + 1) % 4;
        area += xs[i] * c * ys[j] - xs[j] * c * ys[i];
    }
    // Shoelace formula: the sign depends on which way the corners run, so a mirrored picture gives
    // a negative sum.
    area = std::fabs(area) / 2;
    // Written as negated comparisons so that NaN is refused as well as zero and negative values.
    if (!(area > 0) || !(c > 0) || !(scale > 0)) {
        error = "그림이 덮는 땅의 넓이를 구할 수 없습니다.";
        return false;
    }
    // Example: 1000 by 1000 pixels over 0.01 square degrees give sqrt(1e-8) = 0.0001 degrees per
    // pixel. Scale 2 halves the step and so doubles both grid dimensions.
    const double latStep = std::sqrt(area / (W * H)) / scale;
    // Rounds up so the grid reaches the southern edge; the small subtraction keeps a quotient like
    // 500.0000000001 from adding an empty row.
    const double height = std::ceil((north - south) / latStep - 1e-9);
    // Square at the middle latitude of the grid itself, which reaches a
    // little further south than the picture.
    const double lonStep = latStep / std::cos((north - height * latStep / 2) * kPi / 180);
    const double width = std::ceil((east - west) / lonStep - 1e-9);
    // The upper bound keeps the casts below within 32 bits, whose limit is 2,147,483,647, and NaN
    // fails the test too.
    if (!(width >= 1 && height >= 1 && width < 2e9 && height < 2e9)) {
        error = "바꾼 그림의 크기를 구할 수 없습니다.";
        return false;
    }
    grid.width = static_cast<std::int32_t>(width);
    grid.height = static_cast<std::int32_t>(height);
    grid.west = west;
    grid.north = north;
    grid.lonStep = lonStep;
    grid.latStep = latStep;
    return true;
}

// `pixels` must hold grid.height rows of `bytesPerRow` bytes, each with room for four bytes per
// pixel. Nothing is copied afterwards, so a failed warp may leave the buffer partly written.
bool GeoRaster::Warp(const MapGrid& grid, Resampling resampling, std::uint32_t* pixels, std::size_t bytesPerRow,
                     std::string& error, std::size_t memoryLimitBytes) const {
    GDALDriverH mem = GDALGetDriverByName("MEM");
    // Created with no bands, because the bands added below point into the caller's memory instead
    // of memory of GDAL's own.
    GDALDatasetH dst = mem ? GDALCreate(mem, "", grid.width, grid.height, 0, GDT_Byte, nullptr) : nullptr;
    if (!dst) {
        error = "바꾼 그림을 담을 자리를 만들 수 없습니다.";
        return false;
    }
    // The warper writes straight into the caller's 0xAARRGGBB rows: bands
    // blue, green, red, alpha at bytes 0..3 of each little-endian pixel.
    auto* base = reinterpret_cast<unsigned char*>(pixels);
    for (int b = 0; b < 4; ++b) {
        CslList opts;
        char pointer[64];
        std::snprintf(pointer, sizeof pointer, "DATAPOINTER=%p", static_cast<void*>(base + b));
        opts.Add(pointer);
        opts.Add("PIXELOFFSET=4");
        opts.Add("LINEOFFSET=" + std::to_string(bytesPerRow));
        GDALAddBand(dst, GDT_Byte, opts.list);
    }
    double gt[6] = {grid.west, grid.lonStep, 0, grid.north, 0, -grid.latStep};
    GDALSetGeoTransform(dst, gt);
    OGRSpatialReference wgs;
    wgs.importFromEPSG(4326);
    // Matches the geotransform above, whose x is longitude; EPSG:4326 by itself puts latitude
    // first.
    wgs.SetAxisMappingStrategy(OAMS_TRADITIONAL_GIS_ORDER);
    GDALSetSpatialRef(dst, OGRSpatialReference::ToHandle(&wgs));

    GridTransformer t(impl_->dataset, impl_->gcps, &grid);
    if (!t.Ok()) {
        GDALClose(dst);
        error = "그림의 좌표계를 WGS 84로 바꿀 수 없습니다" + LastGdalError() + ".";
        return false;
    }
    const int srcBands = GDALGetRasterCount(impl_->dataset);
    int srcAlpha = 0;
    for (int b = 1; b <= srcBands; ++b)
        if (GDALGetRasterColorInterpretation(GDALGetRasterBand(impl_->dataset, b)) == GCI_AlphaBand) srcAlpha = b;
    // The alpha band is not a colour, so grey with alpha has one colour band and is drawn as grey.
    const int colourBands = srcBands - (srcAlpha ? 1 : 0);
    // Grey pictures fill all three colour bands from their one band.
    std::vector<int> srcList = colourBands >= 3 ? std::vector<int>{1, 2, 3} : std::vector<int>{1, 1, 1};
    // Sends red, green and blue to bands 3, 2 and 1. An opaque red pixel becomes bytes 00 00 FF
    // FF, read as 0xFFFF0000.
    std::vector<int> dstList = {3, 2, 1};

    GDALWarpOptions* wo = GDALCreateWarpOptions();
    wo->hSrcDS = impl_->dataset;
    wo->hDstDS = dst;
    wo->nBandCount = 3;
    // GDALDestroyWarpOptions releases these arrays with CPLFree, so they must come from CPLMalloc.
    wo->panSrcBands = static_cast<int*>(CPLMalloc(sizeof(int) * 3));
    wo->panDstBands = static_cast<int*>(CPLMalloc(sizeof(int) * 3));
    std::copy(srcList.begin(), srcList.end(), wo->panSrcBands);
    std::copy(dstList.begin(), dstList.end(), wo->panDstBands);
    wo->nSrcAlphaBand = srcAlpha;
    wo->nDstAlphaBand = 4;
    wo->eResampleAlg = resampling == Resampling::Nearest ? GRA_NearestNeighbour : GRA_Bilinear;
    wo->dfWarpMemoryLimit = static_cast<double>(memoryLimitBytes);
    wo->pfnTransformer = GDALApproxTransform;
    wo->pTransformerArg = t.Approx();
    // Clears the destination first, so pixels the picture does not reach end up as 0, fully
    // transparent.
    wo->papszWarpOptions = CSLSetNameValue(wo->papszWarpOptions, "INIT_DEST", "0");
    GDALWarpOperationH op = GDALCreateWarpOperation(wo);
    // Splits the grid into pieces that fit the memory limit. A null operation counts as a failed
    // warp, so the cleanup below is shared.
    const CPLErr warped = op ? GDALChunkAndWarpImage(op, 0, 0, grid.width, grid.height) : CE_Failure;
    if (op) GDALDestroyWarpOperation(op);
    // The transformer belongs to `t`, which frees it when this function returns.
    wo->pTransformerArg = nullptr;
    GDALDestroyWarpOptions(wo);
    // Closing drops only the dataset around the caller's buffer; the pixels stay.
    GDALClose(dst);
    if (warped != CE_None) {
        error = "그림을 바꾸지 못했습니다" + LastGdalError() + ".";
        return false;
    }
    return true;
}

// Takes grid pixels to the source and back through the exact transform, and keeps the largest
// distance from the start, in pixels and in metres. Infinity in both means no transformer could be
// built.
MapError GeoRaster::MeasureWarpError(const MapGrid& grid) const {
    MapError worst;
    GridTransformer t(impl_->dataset, impl_->gcps, &grid);
    if (!t.Ok()) return {INFINITY, INFINITY};
    // Gives 17 by 17 samples. On a grid 101 pixels wide they sit at x = 0.5, 6.75 and so on up to
    // 100.5.
    constexpr int kSteps = 16;
    for (int j = 0; j <= kSteps; ++j)
        for (int i = 0; i <= kSteps; ++i) {
            // Pixel centres from the first to the last, edges included.
            double x = 0.5 + (grid.width - 1) * static_cast<double>(i) / kSteps;
            double y = 0.5 + (grid.height - 1) * static_cast<double>(j) / kSteps;
            double sx = x, sy = y, sz = 0;
            int ok = 0;
            GDALApproxTransform(t.Approx(), TRUE, 1, &sx, &sy, &sz, &ok);
            if (!ok) continue;  // no source pixel there: nothing drawn to be wrong
            double qx = sx, qy = sy, qz = 0;
            GDALGenImgProjTransform(t.Exact(), FALSE, 1, &qx, &qy, &qz, &ok);
            if (!ok) continue;
            const double px = std::hypot(qx - x, qy - y);
            const double m = Haversine(grid.west + x * grid.lonStep, grid.north - y * grid.latStep,
                                       grid.west + qx * grid.lonStep, grid.north - qy * grid.latStep);
            worst.pixels = std::max(worst.pixels, px);
            worst.metres = std::max(worst.metres, m);
        }
    return worst;
}

// `transform` stays null until MakeCrsToWgs84 has succeeded in creating it, and destroying a null
// one does nothing.
struct CrsToWgs84::Impl {
    OGRSpatialReference source;
    OGRSpatialReference target;
    OGRCoordinateTransformation* transform = nullptr;
    std::string wkt;
    ~Impl() { OGRCoordinateTransformation::DestroyCT(transform); }
};

CrsToWgs84::CrsToWgs84(std::unique_ptr<Impl> impl) : impl_(std::move(impl)) {}
CrsToWgs84::~CrsToWgs84() = default;

// Takes x as easting or longitude and returns degrees. `lon` and `lat` may already be written when
// the range check makes it return false, so use them only on true.
bool CrsToWgs84::Convert(double x, double y, double& lon, double& lat) const {
    double xs = x, ys = y;
    if (!impl_->transform->Transform(1, &xs, &ys) || !std::isfinite(xs) || !std::isfinite(ys)) return false;
    lon = xs;
    lat = ys;
    return std::fabs(lon) <= 180 && std::fabs(lat) <= 90;
}

bool CrsToWgs84::Projected() const { return impl_->source.IsProjected(); }
const std::string& CrsToWgs84::Wkt() const { return impl_->wkt; }

// Accepts geographic and projected systems only; geocentric or purely vertical ones are refused as
// unknown. The error quotes the name as it was given.
std::unique_ptr<CrsToWgs84> MakeCrsToWgs84(const std::string& crs, std::string& error) {
    RegisterOnce();
    auto impl = std::make_unique<CrsToWgs84::Impl>();
    // A name from the command line or a calibration file is a system, never a file to read or a URL to fetch.
    const char* const options[] = {"ALLOW_NETWORK_ACCESS=NO", "ALLOW_FILE_ACCESS=NO", nullptr};
    if (crs.empty() || impl->source.SetFromUserInput(crs.c_str(), options) != OGRERR_NONE ||
        !(impl->source.IsGeographic() || impl->source.IsProjected())) {
        error = "좌표계 \"" + crs + "\"을(를) 알 수 없습니다 (예: EPSG:5186, EPSG:4301, +proj=utm +zone=52).";
        return nullptr;
    }
    // Fixed on both ends before the transformation is created, so Convert takes x first and gets
    // longitude first whatever the authority's order.
    impl->source.SetAxisMappingStrategy(OAMS_TRADITIONAL_GIS_ORDER);
    impl->target.importFromEPSG(4326);
    impl->target.SetAxisMappingStrategy(OAMS_TRADITIONAL_GIS_ORDER);
    impl->transform = OGRCreateCoordinateTransformation(&impl->source, &impl->target);
    if (!impl->transform) {
        error = "좌표계 \"" + crs + "\"에서 WGS 84로 바꿀 방법이 없습니다" + LastGdalError() + ".";
        return nullptr;
    }
    char* wkt = nullptr;
    // WKT2 can describe systems that the older form cannot, and this text is what
    // OpenPictureWithPoints attaches to the picture.
    const char* const wktOptions[] = {"FORMAT=WKT2_2018", nullptr};
    impl->source.exportToWkt(&wkt, wktOptions);
    impl->wkt = wkt ? wkt : "";
    CPLFree(wkt);
    return std::unique_ptr<CrsToWgs84>(new CrsToWgs84(std::move(impl)));
}

// Fits a first-order polynomial and returns each point's miss in source pixels, in the order
// given. Fewer than three points give an empty list. Exactly three points not in line fit
// perfectly, so their near-zero residuals say nothing about their accuracy.
std::vector<double> AffineResiduals(const std::vector<GroundPoint>& points) {
    std::vector<double> out;
    if (points.size() < 3) return out;
    std::vector<GDAL_GCP> gcps(points.size());
    GDALInitGCPs(static_cast<int>(gcps.size()), gcps.data());
    for (std::size_t i = 0; i < points.size(); ++i) {
        // No half-pixel shift is needed here: it would move all points alike and leave the
        // distances unchanged.
        gcps[i].dfGCPPixel = points[i].pixelX;
        gcps[i].dfGCPLine = points[i].pixelY;
        gcps[i].dfGCPX = points[i].x;
        gcps[i].dfGCPY = points[i].y;
    }
    void* t = GDALCreateGCPTransformer(static_cast<int>(gcps.size()), gcps.data(), 1, FALSE);
    GDALDeinitGCPs(static_cast<int>(gcps.size()), gcps.data());
    // Returns one infinity per point, so the result still matches `points` index by index.
    if (!t) return std::vector<double>(points.size(), INFINITY);
    for (const GroundPoint& p : points) {
        double x = p.x, y = p.y, z = 0;
        int ok = 0;
        // TRUE runs the fit backwards, from ground to pixel, which is why the residual is in
        // pixels.
        GDALGCPTransform(t, TRUE, 1, &x, &y, &z, &ok);
        out.push_back(ok ? std::hypot(x - p.pixelX, y - p.pixelY) : INFINITY);
    }
    GDALDestroyGCPTransformer(t);
    return out;
}

// Tells how far, in pixels, the worst point lies from a placement with no rotation or shear, since
// each axis is fitted alone. One point or none gives 0; two that differ in both pixel and ground
// coordinates on each axis fit exactly.
double NorthUpMisfit(const std::vector<GroundPoint>& points) {
    if (points.size() < 2) return 0;
    // lon = a + b * px and lat = c + d * py, each by least squares.
    auto fit = [&](auto pixel, auto coord, double& a, double& b) {
        double sp = 0, sc = 0, spp = 0, spc = 0;
        const double n = static_cast<double>(points.size());
        for (const GroundPoint& p : points) {
            sp += pixel(p), sc += coord(p), spp += pixel(p) * pixel(p), spc += pixel(p) * coord(p);
        }
        const double den = n * spp - sp * sp;
        // Happens when all points share one pixel column or row, which leaves the slope undefined.
        if (den == 0) return false;
        // Example: pixels 0 and 100 at longitudes 126 and 127 give den = 10000, b = (25400 -
        // 25300) / 10000 = 0.01 and a = (253 - 1) / 2 = 126.
        b = (n * spc - sp * sc) / den;
        a = (sc - b * sp) / n;
        // A zero slope is refused because the caller divides by it to get from ground back to
        // pixels.
        return b != 0;
    };
    double a = 0, b = 0, c = 0, d = 0;
    if (!fit([](const GroundPoint& p) { return p.pixelX; }, [](const GroundPoint& p) { return p.x; }, a, b) ||
        !fit([](const GroundPoint& p) { return p.pixelY; }, [](const GroundPoint& p) { return p.y; }, c, d))
        return INFINITY;
    double worst = 0;
    for (const GroundPoint& p : points)
        worst = std::max(worst, std::hypot((p.x - a) / b - p.pixelX, (p.y - c) / d - p.pixelY));
    return worst;
}
