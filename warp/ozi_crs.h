// The coordinate system of an OziExplorer calibration: its datum by name
// (the names OziExplorer writes, as EPSG geographic systems) and its map
// projection with the "Projection Setup" parameters, as a PROJ string.
#pragma once

#include <string>
#include <string_view>
#include <vector>

#include "map/maker/ozi_calibration.h"
#include "warp/geo_raster.h"

// The EPSG code of the geographic system of an OziExplorer datum name, 0
// when the name is not one the maker knows.
int OziDatumEpsg(std::string_view datum);

struct OziPlacement {
    std::string crs;                  // for MakeCrsToWgs84 and the warper
    bool projected = false;           // the map is drawn in a projection, not in degrees
    std::vector<GroundPoint> points;  // every usable point, in the coordinates of `crs`
};

// The system and the points of `cal`. Refuses an unknown datum or
// projection by its name, and grid points of a map drawn in degrees.
bool OziPlacementOf(const OziCalibration& cal, OziPlacement& out, std::string& error);
