/*
 * Turns an OziExplorer calibration into a coordinate system GDAL and PROJ can read, plus reference
 * points in that system's coordinates. The datum name picks an EPSG geographic system. A map in
 * degrees uses that system directly, while any other map gets a projected system built on top of
 * it from the projection name and setup values. Points given in longitude and latitude are then
 * projected, so that they and the grid points end up in one system. An unknown datum or projection
 * is refused with a message, since a guess would shift the map unnoticed.
 */
#include "warp/ozi_crs.h"

#include <ogr_spatialref.h>

#include <cctype>
#include <cmath>
#include <memory>
#include <optional>

#include "core/text.h"

namespace {

// Several names may share one code, as the Pulkovo 1942 variants and S-42 do with 4284. Zero must
// stay out of the table because the lookup returns it for an unknown name.
struct DatumName {
    const char* ozi;
    int epsg;
};

// The datums of the maps hikers bring, under the names OziExplorer writes.
constexpr DatumName kDatums[] = {
    {"WGS 84", 4326},
    {"WGS 72", 4322},
    {"Tokyo", 4301},
    {"Korean Geodetic System", 4166},
    {"Korea 2000", 4737},
    {"Pulkovo 1942", 4284},
    {"Pulkovo 1942 (1)", 4284},
    {"Pulkovo 1942 (2)", 4284},
    {"S-42", 4284},
    {"S-JTSK", 4156},
    {"European 1950", 4230},
    {"European 1950 (Mean France)", 4230},
    {"European 1979", 4668},
    {"ETRS 1989", 4258},
    {"NAD27 CONUS", 4267},
    {"NAD83", 4269},
    {"Ord Srvy Grt Britn", 4277},
    {"Potsdam Rauenberg DHDN", 4314},
    {"CH-1903", 4149},
    {"Hermannskogel", 4312},
    {"Rijksdriehoeksmeting", 4289},
    {"NTF France", 4275},
    {"RT 90", 4124},
    {"Finland Hayford", 4123},
    {"Ireland 1965", 4299},
    {"Rome 1940", 4265},
    {"Hu-Tzu-Shan", 4236},
    {"Australian Geod '66", 4202},
    {"Australian Geod '84", 4203},
    {"GDA94", 4283},
    {"Geodetic Datum '49", 4272},
    {"South American '69", 4618},
    {"Arc 1960", 4210},
    {"Cape", 4222},
};

// Compares whole names, ignoring case, so "tokyo" finds "Tokyo" but a mere prefix finds nothing.
// The casts matter because std::tolower is undefined for a negative char.
bool SameName(std::string_view a, std::string_view b) {
    if (a.size() != b.size()) return false;
    for (std::size_t i = 0; i < a.size(); ++i)
        if (std::tolower(static_cast<unsigned char>(a[i])) != std::tolower(static_cast<unsigned char>(b[i])))
            return false;
    return true;
}

// A setup value that is absent or does not parse as a number gives the fallback, so a short setup
// list is accepted.
double SetupValue(const OziCalibration& cal, std::size_t index, double fallback) {
    if (index >= cal.projectionSetup.size()) return fallback;
    const std::optional<double> v = ParseStrictDouble(TrimBlanks(cal.projectionSetup[index]));
    return v ? *v : fallback;
}

// GDAL allocates the text and the caller must free it with CPLFree, which accepts null. A failed
// export that leaves no text gives an empty string.
std::string Wkt(const OGRSpatialReference& srs) {
    char* wkt = nullptr;
    const char* const options[] = {"FORMAT=WKT2_2018", nullptr};
    srs.exportToWkt(&wkt, options);
    std::string out = wkt ? wkt : "";
    CPLFree(wkt);
    return out;
}

}  // namespace

int OziDatumEpsg(std::string_view datum) {
    datum = TrimBlanks(datum);
    for (const DatumName& d : kDatums)
        if (SameName(datum, d.ozi)) return d.epsg;
    return 0;
}

// An empty datum counts as WGS 84. When this returns false, `out` may already be partly filled and
// must not be used.
bool OziPlacementOf(const OziCalibration& cal, OziPlacement& out, std::string& error) {
    out = {};
    const int epsg = cal.datum.empty() ? 4326 : OziDatumEpsg(cal.datum);
    if (epsg == 0) {
        error = "측지계 \"" + cal.datum + "\"을(를) 알 수 없습니다: 어느 EPSG 좌표계인지 모르는 측지계의 지도는 만들지 않습니다.";
        return false;
    }
    OGRSpatialReference geographic;
    geographic.importFromEPSG(epsg);
    // EPSG geographic systems put latitude first. This makes GDAL take longitude first, as the
    // points and the transformation below supply it.
    geographic.SetAxisMappingStrategy(OAMS_TRADITIONAL_GIS_ORDER);

    const std::string& p = cal.projection;
    const bool degrees = p.empty() || p == "Latitude/Longitude";
    if (degrees) {
        if (!cal.gridPoints.empty()) {
            error = cal.gridPoints.front().label + "은(는) 격자좌표로만 주어졌는데 지도는 경위도 지도입니다.";
            return false;
        }
        // The points are already in this system, so longitude and latitude pass through unchanged
        // as x and y.
        out.crs = "EPSG:" + std::to_string(epsg);
        for (const CalibrationPoint& c : cal.points)
            out.points.push_back({static_cast<double>(c.pixelX), static_cast<double>(c.pixelY), c.lon, c.lat, c.label});
        return true;
    }

    // The copy brings the datum along; SetProjCS makes it a projected system, and one of the
    // branches below adds the projection's parameters.
    OGRSpatialReference projected = geographic;
    projected.SetProjCS(("OziExplorer " + p).c_str());
    const double lat0 = SetupValue(cal, 0, 0), lon0 = SetupValue(cal, 1, 0), k = SetupValue(cal, 2, 1);
    const double fe = SetupValue(cal, 3, 0), fn = SetupValue(cal, 4, 0);
    if (p == "Transverse Mercator") {
        projected.SetTM(lat0, lon0, k, fe, fn);
    } else if (p == "(UTM) Universal Transverse Mercator" || p == "UTM") {
        // The first grid point with a zone from 1 to 60 sets both zone and hemisphere for the
        // whole map.
        int zone = 0;
        bool south = false;
        for (const OziGridPoint& g : cal.gridPoints)
            if (const std::optional<int> z = ParseStrictInt(TrimBlanks(g.zone)); z && *z >= 1 && *z <= 60) {
                zone = *z, south = g.south;
                break;
            }
        // Without such a zone, the first longitude/latitude point decides: longitude 127 gives
        // floor(307 / 6) = 51, so zone 52. The remainder brings longitude 180 round to zone 1
        // instead of 61.
        if (zone == 0 && !cal.points.empty()) {
            zone = static_cast<int>(std::floor((cal.points.front().lon + 180) / 6)) % 60 + 1;
            south = cal.points.front().lat < 0;
        }
        if (zone == 0) {
            error = "UTM 지도인데 기준점에 구역 번호가 없습니다.";
            return false;
        }
        projected.SetUTM(zone, !south);
    } else if (p == "Mercator") {
        projected.SetMercator(lat0, lon0, k, fe, fn);
    } else if (p == "Lambert Conformal Conic") {
        // Values 5 and 6 are the standard parallels. A missing one falls back to the origin
        // latitude, and with both missing the cone has a single parallel there. The scale factor
        // is not used.
        projected.SetLCC(SetupValue(cal, 5, lat0), SetupValue(cal, 6, lat0), lat0, lon0, fe, fn);
    } else {
        error = "투영법 \"" + p + "\"을(를) 알 수 없습니다: 경위도, Transverse Mercator, UTM, Mercator, Lambert Conformal Conic "
                "지도를 만듭니다.";
        return false;
    }
    // Keeps the output east, north, matching the easting and northing order of the grid points.
    projected.SetAxisMappingStrategy(OAMS_TRADITIONAL_GIS_ORDER);
    out.crs = Wkt(projected);
    out.projected = true;
    for (const OziGridPoint& g : cal.gridPoints)
        out.points.push_back({static_cast<double>(g.pixelX), static_cast<double>(g.pixelY), g.easting, g.northing, g.label});
    // Grid points come first in the result and converted points after them. A single point that
    // fails to convert refuses the whole map, as does a transformation that could not be created.
    if (!cal.points.empty()) {
        std::unique_ptr<OGRCoordinateTransformation> toGrid(OGRCreateCoordinateTransformation(&geographic, &projected));
        for (const CalibrationPoint& c : cal.points) {
            double x = c.lon, y = c.lat;
            if (!toGrid || !toGrid->Transform(1, &x, &y)) {
                error = c.label + "의 경위도를 지도의 격자좌표로 바꿀 수 없습니다.";
                return false;
            }
            out.points.push_back({static_cast<double>(c.pixelX), static_cast<double>(c.pixelY), x, y, c.label});
        }
    }
    return true;
}
