// The calibration of a scanned map in an OziExplorer .map file, the common
// companion file of calibrated scans:
//
//   OziExplorer Map Data File Version 2.2
//   Bukhansan                               <- map name
//   C:\maps\bukhansan.png                   <- image file (as the maker saved it)
//   1 ,Map Code,
//   WGS 84,WGS 84,   0.0000,   0.0000,WGS 84   <- datum first
//   ...
//   Map Projection,Latitude/Longitude,PolyCal,No,...
//   Point01,xy,  100,  200,in, deg,  37, 30.0000,N, 127,  0.0000,E, grid, ...
//   Point02,xy,     ,     ,in, deg,    ,        ,N,    ,        ,E, grid, ...  <- unused
//   ...
//   MMPXY,1,0,0          <- corner pixels (used when fewer than two points)
//   MMPLL,1, 126.950000,  37.700000
//   IWH,Map Image Width/Height,1200,900
//
// A point line gives the pixel (fields 3, 4), then latitude degrees,
// minutes and N/S (7-9) and longitude degrees, minutes and E/W (10-12),
// then "grid", zone, easting, northing and N/S (13-17). Points given only
// in grid coordinates are kept apart: they need the projection, which the
// map maker's datum and projection support turns into positions.
#pragma once

#include <cstdint>
#include <span>
#include <string>
#include <vector>

// One calibration point: a bitmap pixel and its position.
struct CalibrationPoint {
    std::int32_t pixelX = 0;  // bitmap px from the left edge
    std::int32_t pixelY = 0;  // bitmap px from the top edge
    double lon = 0;           // degrees, east positive
    double lat = 0;           // degrees, north positive
    std::string label;        // where it came from, e.g. "Point03", for messages
};

// A point given in the map's grid (projected) coordinates.
struct OziGridPoint {
    std::int32_t pixelX = 0, pixelY = 0;  // bitmap px
    double easting = 0, northing = 0;     // metres in the map's projection
    std::string zone;                     // as written, e.g. "52"; empty for most projections
    bool south = false;                   // the hemisphere field is S
    std::string label;
};

struct OziCalibration {
    std::string imageFile;   // the image path as written in the file (bytes as stored)
    std::string datum;       // e.g. "WGS 84"
    std::string projection;  // e.g. "Latitude/Longitude"
    std::vector<CalibrationPoint> points;  // the points in degrees (of `datum`), in file order
    std::vector<OziGridPoint> gridPoints;  // the points given only in grid coordinates
    std::vector<std::string> projectionSetup;  // the fields after "Projection Setup", as written
    std::int32_t imageWidth = 0, imageHeight = 0;  // px from the IWH line, 0 when absent
    std::vector<std::string> warnings;     // UTF-8, one per skipped or doubtful item
};

struct OziResult {
    bool ok = false;
    std::string error;  // UTF-8, with the line it concerns
    OziCalibration calibration;
};

// Reads a .map file. Refuses a file that is not one, a malformed point line
// and a file with fewer than two usable points.
OziResult ParseOziMap(std::span<const std::uint8_t> bytes);
