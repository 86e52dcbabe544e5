// Tracks, routes and waypoints of a GPX 1.0/1.1 file, for the map maker's
// trails:
//
//   <gpx version="1.1" creator="...">
//     <wpt lat="37.65" lon="126.98"><name>백운대</name></wpt>
//     <trk><name>북한산성 코스</name>
//       <trkseg><trkpt lat="37.64" lon="126.95"><name>매표소</name></trkpt> ...</trkseg>
//     </trk>
//     <rte><rtept lat="..." lon="..."/> ...</rte>
//   </gpx>
//
// A small XML reader of its own: elements, attributes, text, CDATA,
// comments, processing instructions and the five predefined and numeric
// character references. A document type declaration is skipped and its
// entities are never expanded, so a file cannot make the reader grow
// without bound. Element names are compared without a namespace prefix.
// The text is UTF-8 unless the declaration names a Korean code page
// (EUC-KR, CP949), whose names are converted.
#pragma once

#include <cstdint>
#include <span>
#include <string>
#include <vector>

struct GpxPoint {
    double lon = 0;    // degrees, east positive
    double lat = 0;    // degrees, north positive
    std::string name;  // UTF-8, empty when the point has none
};

enum class GpxPathKind : std::uint8_t { Track, Route };

// One track (all its segments joined in order) or one route.
struct GpxPath {
    GpxPathKind kind = GpxPathKind::Track;
    std::string name;               // UTF-8, may be empty
    std::vector<GpxPoint> points;   // in path order
};

struct GpxData {
    std::vector<GpxPath> paths;        // tracks and routes in file order
    std::vector<GpxPoint> waypoints;   // the wpt elements
};

struct GpxResult {
    bool ok = false;
    std::string error;  // UTF-8, with the line it concerns
    GpxData data;
};

// Reads a GPX file. Refuses what is not well-formed XML, a root other than
// gpx, and a point without valid lat and lon attributes.
GpxResult ParseGpx(std::span<const std::uint8_t> bytes);
