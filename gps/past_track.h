// Reading an earlier track file back into the PastTrackPoint and
// PastWaypoint stores, and removing it again.
//
// A line is taken by its first character; its fields are split at commas,
// a run of commas counting as one separator (so an empty field does not
// exist and the next one moves into its place); numbers are read by their
// longest decimal prefix, anything else reading as 0:
//
//   t,126.959463,37.552057,2009-03-12,21:35:19,545.4,0.9
//     field 2 lon, 3 lat, 6 altitude; 4, 5, 7 skipped
//   p,126.961230,37.553810,2009-03-12,21:52:07,601.0,(name),0,0,0
//     field 2 lon, 3 lat, 7 name (cut to 63 bytes); 4 to 6 skipped
//   anything else (header, empty lines, end line): ignored
//
// The first line must contain "Vorneka Version 1.0" somewhere; an empty file
// passes. Only the first 255 bytes of a line are read, and a line ends at
// its first NUL byte. The rest of a longer line is not a line of its own, so
// that a long name from another tool can never turn into phantom points.
// After each file one all-zero PastTrackPoint separates it from the next.
//
// Window thread only: both stores are used by no other thread.
#pragma once

#include <cstdint>
#include <cstdio>
#include <filesystem>
#include <string_view>

#include "core/records.h"

struct PastTrackOptions {
    std::uint16_t pastTrackInterval = 1;  // keep track lines 1, 1+N, 1+2N ...; 0 keeps every line like 1
    bool pastPointsIncluded = true;       // 'p' lines become PastWaypoints
};

enum class [[nodiscard]] PastTrackOutcome {
    Read,               // the file was read; set the earlier-track-loaded mark and repaint
    ReadError,          // reading stopped early on an I/O error; what was read is kept, separator added
    CannotOpen,         // the file cannot be opened; nothing changed, nothing to say
    NotATrackFile,      // first line without the mark; nothing changed
    FileBeingRecorded,  // the file of this hike; nothing changed
};

struct PastTrackResult {
    PastTrackOutcome outcome = PastTrackOutcome::Read;
    std::uint64_t trackLines = 0;      // 't' lines of the file, kept or not
    std::uint32_t pointsAdded = 0;     // PastTrackPoints appended, the separator included
    std::uint32_t waypointsAdded = 0;  // PastWaypoints appended
};

// Reads a track file by its bytes, handed on in pieces of any size.
class PastTrackReader {
public:
    PastTrackReader(const PastTrackOptions& options, PointerStore<PastTrackPoint>& points,
                    PointerStore<PastWaypoint>& waypoints);

    // Takes the next bytes of the file. Returns false once the first line has
    // shown that this is not a track file; the stores are then untouched.
    bool Feed(std::string_view bytes);

    // Ends the file: reads a last line without a line feed and appends the
    // separator. `readError` reports a file that could not be read to its end.
    PastTrackResult Finish(bool readError = false);

private:
    static constexpr std::size_t kLineLimit = 255;  // bytes of a line that are read

    void TakeLine(std::string_view line);
    void TakeTrackLine(std::string_view line);
    void TakePointLine(std::string_view line);

    PastTrackOptions options_;
    PointerStore<PastTrackPoint>& points_;
    PointerStore<PastWaypoint>& waypoints_;
    PastTrackResult result_;
    char partial_[kLineLimit];      // start of a line split between two Feed calls
    std::size_t partialSize_ = 0;
    std::size_t partialLength_ = 0;  // bytes of that line seen so far, kept or not
    bool firstLineSeen_ = false;
    bool refused_ = false;
};

// Reads a whole file held in memory.
PastTrackResult ReadPastTrackBytes(std::string_view bytes, const PastTrackOptions& options,
                                   PointerStore<PastTrackPoint>& points,
                                   PointerStore<PastWaypoint>& waypoints);

// Reads an open stream to its end (it stays open).
PastTrackResult ReadPastTrackStream(std::FILE* file, const PastTrackOptions& options,
                                    PointerStore<PastTrackPoint>& points,
                                    PointerStore<PastWaypoint>& waypoints);

// Reads the track file at `path`, chosen by the user. `recordingPath` is the
// file of this hike (empty while none is recorded); it is refused however
// the path names it (links, "..", another spelling).
PastTrackResult ReadPastTrack(const std::filesystem::path& path,
                              const std::filesystem::path& recordingPath,
                              const PastTrackOptions& options,
                              PointerStore<PastTrackPoint>& points,
                              PointerStore<PastWaypoint>& waypoints);

// Removes the earlier track: both counts go back to 0; the PastTrackPoint
// records stay allocated up to the high-water mark and are reused by the next
// read. The caller clears its earlier-track-loaded mark and repaints.
void RemovePastTrack(PointerStore<PastTrackPoint>& points, PointerStore<PastWaypoint>& waypoints);
