// Putting a map file together from what the map maker reads: the size of
// the picture, reference points (two given, or calibration points to choose
// from), place marks and trails. Everything but the picture's bytes; the
// tool adds those and writes the file.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "map/maker/calibration.h"
#include "map/maker/map_writer.h"
#include "map/maker/mark_csv.h"

// What a GPX file gives the map, as the tool hands it over (the map knows
// nothing of GPX itself): tracks and routes in file order, and waypoints.
struct SourcePoint {
    double lon = 0, lat = 0;  // degrees
    std::string name;         // UTF-8, empty for an unnamed point
};
enum class SourcePathKind : std::uint8_t { Track, Route };
struct SourcePath {
    SourcePathKind kind = SourcePathKind::Track;
    std::string name;                 // UTF-8
    std::vector<SourcePoint> points;  // in path order
};
struct TrailSourceFile {
    std::vector<SourcePath> paths;
    std::vector<SourcePoint> waypoints;
};

struct MapBuildInput {
    std::int32_t imageWidth = 0, imageHeight = 0;   // px of the picture
    std::vector<CalibrationPoint> calibration;      // two or more; the widest pair is kept
    std::vector<CsvMark> marks;                     // UTF-8 names
    std::vector<TrailSourceFile> trailFiles;        // trails come from these, in order
    bool useTracks = true;                          // tracks become trails
    bool useRoutes = true;                          // routes become trails
    bool waypointMarks = true;                      // named GPX waypoints become marks too
};

struct MapBuildResult {
    bool ok = false;
    std::string error;                  // UTF-8
    std::vector<std::string> warnings;  // UTF-8, one line each
    MapFileContent content;             // everything but `bitmap`
    std::uint32_t trailCount = 0;       // trails written (numbers 1 .. trailCount)
};

// Calibration points farther than this from the kept pair's straight-line
// model are reported: the scan is then not north-up or not in degrees.
constexpr double kCalibrationWarnPx = 3.0;
// Names longer than this (CP949 bytes) are cut in the file; the program
// shows trail vertex names only up to its own shorter field.
constexpr std::size_t kMarkNameBytes = 63;
constexpr std::size_t kTrailNameFileBytes = 55;
constexpr std::size_t kTrailNameShownBytes = 27;

// Chooses the reference pair, converts names to CP949 and numbers the
// trails 1, 2, ... in file order (one number per track or route; a track's
// segments are joined). Refuses calibration without a usable pair and a
// picture without pixels; warns about everything it cut or that lies beyond
// the picture.
MapBuildResult BuildMapContent(const MapBuildInput& input);
