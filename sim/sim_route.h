// Routes for the receiver simulator: the points of a track file's 't' lines
// or of a GPX track or route, in order, read as vorneka-gpx reads them.
//
//   t,126.959463,37.552057,2009-03-12,21:35:19,545.4,0.9
//     lon, lat, local date and time (UTC + 9), altitude; the lines framed
//     and read as for a GPX export (TrackLineSplitter, ReadTrackLineForGpx)
//   <trkpt lat="37.552057" lon="126.959463"><ele>545.4</ele>
//     <time>2009-03-12T12:35:19Z</time></trkpt>   (also <rtept>)
//
// The bytes come in pieces of any size, so that an input of any size is
// read with memory that does not grow with it. A track file whose first
// line lacks the track file's mark is refused, a damaged 't' line skipped;
// a GPX document is refused at its first fault (XML, root, a point without
// a valid position), with vorneka-gpx's own words. A point without a time
// has none (utcMillis < 0).
#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <string>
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

// Hands on each point of a route fed in pieces.
class RouteReader {
public:
    using PointFn = std::function<void(const RoutePoint& point)>;
    RouteReader(RouteFormat format, PointFn point);
    ~RouteReader();
    RouteReader(const RouteReader&) = delete;
    RouteReader& operator=(const RouteReader&) = delete;

    // Takes the next bytes; `last` ends the input. False once the input is
    // refused; Error() then says why (Korean, UTF-8).
    bool Feed(std::string_view bytes, bool last);
    const std::string& Error() const;

    struct State;

private:
    std::unique_ptr<State> state_;
};

// Every point of a whole input in memory; `error` (may be null) gets the
// refusal, and the points read before it are returned.
std::vector<RoutePoint> ReadRoute(std::string_view bytes, RouteFormat format, std::string* error = nullptr);
