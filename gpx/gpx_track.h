// Track files (".bxt") as GPX and GPX as track files, for vorneka-gpx.
//
//   t,126.959463,37.552057,2009-03-12,21:35:19,545.4,0.9
//     <trkpt lat="37.552057" lon="126.959463"><ele>545.4</ele>
//       <time>2009-03-12T12:35:19Z</time></trkpt>
//   p,126.961230,37.553810,2009-03-12,21:52:07,601.0,샘터,0,0,0
//     <wpt lat="37.553810" lon="126.961230"><ele>601.0</ele>
//       <time>2009-03-12T12:52:07Z</time><name>샘터</name></wpt>
//
// Track files hold local time, UTC + 9 hours, and CP949 names; GPX holds
// UTC and UTF-8. Lines are framed as the reader of earlier tracks frames
// them (the first 255 bytes of a line, up to a NUL), so an export holds
// exactly the points the program would draw. The reader merges runs of
// commas, so an imported line never has an empty field: a point without a
// time carries kNoDate and kNoTime, one without an elevation 0.0.
#pragma once

#include <cstdint>
#include <functional>
#include <span>
#include <string>
#include <string_view>

#include "gpx/gpx.h"

constexpr std::string_view kNoDate = "0000-00-00";
constexpr std::string_view kNoTime = "00:00:00";
// Given to a waypoint that has no name, CP949 of "이름없음".
constexpr std::string_view kNamelessPointCp949 = "\xC0\xCC\xB8\xA7\xBE\xF8\xC0\xBD";
constexpr std::size_t kImportNameBytes = 63;  // the name field of an earlier registered point

struct TrackExportCounts {
    std::uint64_t trackPoints = 0;   // trkpt written
    std::uint64_t waypoints = 0;     // wpt written
    std::uint64_t damagedLines = 0;  // 't' and 'p' lines skipped as damaged
};

// Splits track-file bytes, fed in pieces, into the lines the reader of
// earlier tracks reads, without their line feed, CR or anything past a NUL.
class TrackLineSplitter {
public:
    using LineFn = std::function<void(std::string_view line)>;
    void Feed(std::string_view bytes, const LineFn& line);
    void Finish(const LineFn& line);

private:
    static constexpr std::size_t kLineLimit = 255;
    void Take(std::string_view line, const LineFn& fn);
    std::string partial_;
    std::size_t partialLength_ = 0;  // bytes of the partial line seen, kept or not
};

// What one line of a track file gives a GPX file.
enum class TrackLineKind : std::uint8_t { Other, TrackPoint, Waypoint, Damaged };
// Reads a 't' or 'p' line into `point` (UTC time, UTF-8 name). A line whose
// position, date, time or altitude is not readable is Damaged.
TrackLineKind ReadTrackLineForGpx(std::string_view line, GpxPoint& point);

// The first line of a track file must hold this mark, as for earlier tracks.
bool IsTrackFileFirstLine(std::string_view line);
// The refusal of a file whose first line does not.
inline constexpr const char* kNotTrackFileText = "Vorneka 파일이 아닙니다 (첫 줄에 \"Vorneka Version 1.0\"이 없습니다).";

// Two 't' lines further apart than this were recorded across a pause
// (the receiver lost): the export starts a new <trkseg> between them.
constexpr std::int64_t kRecordingPauseMillis = 60'000;

// A track file as a GPX 1.1 document through `write`: the waypoints first,
// then one trk of every track point (none for a file of waypoints only),
// a new trkseg after each pause. `readPass` hands the whole file, in
// pieces, to the function it is given and says whether it could be read;
// it is called twice, since waypoints precede the track. Returns the Korean
// error, empty on success (what was written is then to be dropped).
using TrackPieceFn = std::function<void(std::string_view bytes)>;
std::string ExportTrackToGpx(const std::function<bool(const TrackPieceFn&)>& readPass,
                             const std::function<void(std::string_view)>& write, std::string_view trackName,
                             TrackExportCounts& counts);

// The same over a whole file in memory.
std::string ExportTrackBytes(std::string_view bytes, std::string_view trackName, std::string& gpx,
                             TrackExportCounts& counts);

struct TrackImportCounts {
    std::uint64_t trackPoints = 0;  // 't' lines: trkpt and rtept
    std::uint64_t waypoints = 0;    // 'p' lines
    std::uint64_t tracks = 0, routes = 0;
};

// A track line of a GPX track or route point (local time), byte for byte
// what FormatTrackLine writes.
std::string TrackLineOfGpxPoint(const GpxPoint& point);
void AppendTrackLineOfGpxPoint(std::string& out, const GpxPoint& point);
// A point line with its line feed of a GPX waypoint; the name in CP949,
// commas as ';', what CP949 cannot hold as '?', cut to whole characters.
std::string PointLineOfGpxWaypoint(const GpxPoint& point);
// The CP949 name field of a waypoint name.
std::string ImportedPointName(std::string_view utf8);

// A sink that writes the track-file lines of every GPX point in file order
// through `write` (the header is the caller's).
GpxSink TrackFileSink(const std::function<void(std::string_view)>& write, TrackImportCounts& counts);
