// Georeferenced pictures for the map maker, through GDAL and PROJ: any
// raster GDAL opens with its own georeferencing (GeoTIFF, a picture with a
// world file and .prj, a KMZ overlay), or a plain picture with reference
// points in any coordinate system, warped to the map's own model: a
// north-up WGS 84 longitude/latitude grid whose pixels are square on the
// ground at the map's middle latitude.
//
// Only the map maker links this; the program reads the maps it makes.
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

// A point of a picture whose position is known in some coordinate system.
struct GroundPoint {
    double pixelX = 0, pixelY = 0;  // the pixel's centre is its index: (0, 0) is the top-left pixel
    double x = 0, y = 0;            // in the system's own axis order made east, north (lon, lat or metres)
    std::string label;              // for messages
};

// The map's grid: pixel (i, j) has its centre at lon = west + (i + 0.5) *
// lonStep, lat = north - (j + 0.5) * latStep.
struct MapGrid {
    std::int32_t width = 0, height = 0;
    double west = 0, north = 0;
    double lonStep = 0, latStep = 0;  // degrees a pixel
};

// How far a map's own linear model lies from the source's georeferencing,
// at its corners and a grid of inner points.
struct MapError {
    double pixels = 0;  // map pixels
    double metres = 0;
};

enum class Resampling : std::uint8_t { Nearest, Bilinear };

class GeoRaster {
public:
    ~GeoRaster();
    GeoRaster(const GeoRaster&) = delete;
    GeoRaster& operator=(const GeoRaster&) = delete;

    std::int32_t Width() const;
    std::int32_t Height() const;
    // The coordinate system of the georeferencing, as GDAL names it.
    std::string CrsName() const;

    // The grid that covers the picture at the ground resolution of its own
    // pixels times `scale` (0.5: half as many pixels each way).
    bool PlanGrid(double scale, MapGrid& grid, std::string& error) const;
    // Warps the picture onto `grid` as 0xAARRGGBB pixels, row after row
    // (a pixel no source pixel reaches is transparent). GDAL's warper works
    // in chunks within `memoryLimitBytes` besides the result.
    bool Warp(const MapGrid& grid, Resampling resampling, std::uint32_t* pixels, std::size_t bytesPerRow,
              std::string& error, std::size_t memoryLimitBytes = 64u << 20) const;
    // The largest distance, over the corners and a grid of inner pixels of
    // the map, between where the map's grid puts a pixel and where the
    // source's georeferencing puts what the warp drew there.
    MapError MeasureWarpError(const MapGrid& grid) const;

    struct Impl;

private:
    explicit GeoRaster(std::unique_ptr<Impl> impl);
    friend std::unique_ptr<GeoRaster> OpenGeoRaster(const std::string&, std::string&);
    friend std::unique_ptr<GeoRaster> OpenPictureWithPoints(const std::string&, const std::vector<GroundPoint>&,
                                                            const std::string&, std::string&);
    std::unique_ptr<Impl> impl_;
};

// A raster with its own georeferencing. Refuses what GDAL cannot open and
// a picture that has no georeferencing.
std::unique_ptr<GeoRaster> OpenGeoRaster(const std::string& path, std::string& error);

// A plain picture placed by three or more points in `crs` (see ParseCrs),
// fitted as an affine map from pixels to the system's coordinates.
std::unique_ptr<GeoRaster> OpenPictureWithPoints(const std::string& path, const std::vector<GroundPoint>& points,
                                                 const std::string& crs, std::string& error);

// The size of a picture from its header, without decoding it; false when
// GDAL cannot open it.
bool PictureSize(const std::string& path, std::int32_t& width, std::int32_t& height);

// Coordinates of one system turned into WGS 84 longitude and latitude by PROJ.
class CrsToWgs84 {
public:
    ~CrsToWgs84();
    CrsToWgs84(const CrsToWgs84&) = delete;
    CrsToWgs84& operator=(const CrsToWgs84&) = delete;
    // False when PROJ cannot carry the point.
    bool Convert(double x, double y, double& lon, double& lat) const;
    // Whether the system is projected (metres) rather than in degrees.
    bool Projected() const;
    // The system as WKT, for GDAL.
    const std::string& Wkt() const;

    struct Impl;

private:
    explicit CrsToWgs84(std::unique_ptr<Impl> impl);
    friend std::unique_ptr<CrsToWgs84> MakeCrsToWgs84(const std::string&, std::string&);
    std::unique_ptr<Impl> impl_;
};

// `crs` is an EPSG code ("EPSG:5186"), a PROJ string ("+proj=utm +zone=52")
// or WKT. Coordinates are taken east first whatever the system's own order.
std::unique_ptr<CrsToWgs84> MakeCrsToWgs84(const std::string& crs, std::string& error);

// Residual of each point against the affine fit of all of them, in pixels,
// in the points' order; empty with fewer than three points.
std::vector<double> AffineResiduals(const std::vector<GroundPoint>& points);

// How well points in longitude and latitude fit the map file's own model
// (longitude linear in pixel x, latitude in pixel y): the largest distance
// in pixels of a point from that model fitted to all of them by least
// squares; infinite when they cannot carry a scale.
double NorthUpMisfit(const std::vector<GroundPoint>& lonLatPoints);
