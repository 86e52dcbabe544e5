// Routes for the receiver simulator: the points of a track file's 't' lines
// or of a GPX track, in order.
//
//   t,126.959463,37.552057,2009-03-12,21:35:19,545.4,0.9
//     lon, lat, local date and time (UTC + 9), altitude; fields split like
//     the program splits them (a run of commas is one separator)
//   <trkpt lat="37.552057" lon="126.959463"><ele>545.4</ele>
//     <time>2009-03-12T12:35:19Z</time></trkpt>   (also <rtept>)
//
// Anything else is skipped. A track line without a readable position is
// dropped; a GPX file is played up to its first fault. A point without a
// time has none (utcMillis < 0).
#pragma once

#include <cstdint>
#include <string_view>
#include <vector>

#include "gpx/gpx.h"  // ParseIsoTime

struct RoutePoint {
    double lon = 0;             // degrees, east positive
    double lat = 0;             // degrees, north positive
    float altitude = 0;         // metres
    std::int64_t utcMillis = -1;  // milliseconds since 1970 UTC, -1 when unknown
};

enum class RouteFormat { TrackFile, Gpx };

// Reads every point of `bytes`. Never fails: bad input gives fewer points.
std::vector<RoutePoint> ReadRoute(std::string_view bytes, RouteFormat format);
