// GPX 1.0 and 1.1 files: tracks, routes and waypoints, read through Expat
// and written as formatted text.
//
//   <gpx version="1.1" creator="..." xmlns="http://www.topografix.com/GPX/1/1">
//     <wpt lat="37.65" lon="126.98"><ele>836</ele><name>백운대</name></wpt>
//     <trk><name>북한산성 코스</name>
//       <trkseg><trkpt lat="37.64" lon="126.95"><ele>120.5</ele>
//         <time>2009-03-12T12:35:19Z</time></trkpt> ...</trkseg>
//     </trk>
//     <rte><rtept lat="..." lon="..."/> ...</rte>
//   </gpx>
//
// Read: UTF-8, UTF-16 with a byte-order mark, and the Korean code page when
// the declaration names it (EUC-KR, CP949). Elements of other namespaces and
// everything inside <extensions> are ignored, as is the rest of GPX (metadata,
// links, descriptions). The segments of a track are joined in order. Entity
// amplification is refused by Expat's own limits, and a token that never
// ends is refused before it can fill memory, so a file of any size is read
// with memory that does not grow with it.
#pragma once

#include <cstdint>
#include <filesystem>
#include <functional>
#include <memory>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

// The time of a point that has none. Any other value, before 1970 too, is a time.
constexpr std::int64_t kNoGpxTime = INT64_MIN;

struct GpxPoint {
    double lon = 0;                    // degrees, east positive
    double lat = 0;                    // degrees, north positive
    std::string name;                  // UTF-8, one line, empty when the point has none
    std::optional<double> elevation;   // metres, from <ele>
    std::optional<double> hdop;        // from <hdop>
    std::int64_t utcMillis = kNoGpxTime;  // milliseconds since 1970 UTC from <time>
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
    std::string error;  // Korean, UTF-8, with the line it concerns
    GpxData data;
};

// What a streaming read hands on, in file order. Any of them may be empty.
struct GpxSink {
    std::function<void(GpxPathKind kind)> pathStart;
    std::function<void()> segmentStart;                      // a <trkseg> of the open track begins
    std::function<void(const GpxPoint& point)> pathPoint;   // a trkpt or rtept of the open path
    std::function<void(std::string_view name)> pathEnd;     // the path's name, UTF-8
    std::function<void(const GpxPoint& point)> waypoint;
};

// A GPX document fed in pieces of any size. Refuses what is not well-formed
// XML, a root other than gpx, and a point without valid lat and lon.
class GpxStreamReader {
public:
    explicit GpxStreamReader(const GpxSink& sink);
    ~GpxStreamReader();
    GpxStreamReader(const GpxStreamReader&) = delete;
    GpxStreamReader& operator=(const GpxStreamReader&) = delete;

    // Takes the next bytes; `last` ends the document. False once the
    // document is refused; Error() then says why.
    bool Feed(std::span<const std::uint8_t> bytes, bool last);
    const std::string& Error() const;

    struct State;

private:
    std::unique_ptr<State> state_;
};

// Reads a whole document held in memory into one record.
GpxResult ParseGpx(std::span<const std::uint8_t> bytes);

// Streams the file at `path` through `sink` in pieces; `progress` (may be
// empty) gets the bytes read so far and the file's size. Returns the Korean
// error, empty on success.
std::string ReadGpxFile(const std::filesystem::path& path, const GpxSink& sink,
                        const std::function<void(std::uint64_t done, std::uint64_t total)>& progress = {});

// An ISO 8601 date-time "YYYY-MM-DDThh:mm:ss[.fff](Z|±hh:mm)" as UTC
// milliseconds; kNoGpxTime when it is not one.
std::int64_t ParseIsoTime(std::string_view text);
// "YYYY-MM-DDThh:mm:ssZ" of UTC milliseconds (whole seconds).
std::string FormatIsoTime(std::int64_t utcMillis);

// `text` with & < > " ' as character references, fit for element text and
// attribute values alike; control characters other than tab and line feed,
// which XML cannot hold, become blanks.
std::string EscapeXml(std::string_view text);

// "YYYY-MM-DDThh:mm:ssZ" appended.
void AppendIsoTime(std::string& out, std::int64_t utcMillis);

// The pieces of a written document, GPX 1.1, two-space indentation.
std::string GpxDocumentStart(std::string_view creator);
std::string GpxDocumentEnd();
// <wpt> (waypoint) or <trkpt> (track point) with ele, time and name when set.
std::string GpxPointElement(std::string_view tag, const GpxPoint& point, std::string_view indent);
void AppendGpxPointElement(std::string& out, std::string_view tag, const GpxPoint& point, std::string_view indent);
std::string GpxTrackStart(std::string_view name);
std::string GpxTrackEnd();
