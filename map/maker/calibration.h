// Turning calibration points into the two reference points a map file
// carries. The map file's georeference is linear and north-up (longitude
// in x, latitude in y), so two points decide it; with more points the pair
// farthest apart in both directions is kept and the others measure how well
// the scan fits that model.
#pragma once

#include <span>
#include <string>
#include <vector>

#include "map/maker/ozi_calibration.h"

struct ReferencePair {
    CalibrationPoint first;   // becomes reference point 1
    CalibrationPoint second;  // becomes reference point 2
    double worstErrorPx = 0;  // largest distance of another point from where the pair puts it, bitmap px
    std::string worstLabel;   // the point with that error, empty with two points
};

// The pair of points whose smaller pixel distance (in x or in y) is the
// largest; false when no pair differs in pixel x, pixel y, longitude and
// latitude alike (such a pair cannot carry a scale).
bool ChooseReferencePair(std::span<const CalibrationPoint> points, ReferencePair& out);

// Where the pair puts a position, in bitmap px (for the error measure and
// for warning about marks and trails beyond the picture).
void PixelOfPosition(const ReferencePair& pair, double lon, double lat, double& px, double& py);
