// The text lines of track files and backup files (".bxt"), CP949 text, every
// line ended by a line feed, numbers always with a decimal point whatever the
// process locale is.
//
//   Vorneka Version 1.0
//   Safe and Joyful Climbing !! Start !!
//   (empty)
//   t,126.959463,37.552057,2009-03-12,21:35:19,545.4,0.9
//   p,126.961230,37.553810,2009-03-12,21:52:07,601.0,(name),0,0,0
//   (empty)
//   Vorneka Good-Bye 0000
//   (empty)
//
// The hike file carries the HDOP as the last track field; a backup file,
// written from the kept TrackPoints, carries the digit 0 there.
#pragma once

#include <array>
#include <cstddef>
#include <string>
#include <string_view>

#include "core/records.h"

// Written in two pieces when a track or backup file is created.
constexpr std::string_view kTrackHeaderFirst = "Vorneka Version 1.0\n";
constexpr std::string_view kTrackHeaderSecond = "Safe and Joyful Climbing !! Start !!\n\n";
constexpr std::string_view kTrackHeader =
    "Vorneka Version 1.0\nSafe and Joyful Climbing !! Start !!\n\n";
// The first line of an earlier track must contain this text.
constexpr std::string_view kTrackFileMark = "Vorneka Version 1.0";
// Written when the hike is ended with saving.
constexpr std::string_view kTrackEnd = "\nVorneka Good-Bye 0000\n\n";

// Room for any one line below, whatever the numbers are: the recording
// formats into it on the stack, so a recorded fix costs no heap allocation.
struct TrackLineBuffer {
    std::array<char, 1024> bytes;
    std::size_t size = 0;  // bytes of the line formatted last
};

// One recorded fix of the hike file:
// "t,%10.6f,%9.6f,%s,%s,%0.1f,%0.1f\n" of lon, lat (degrees), dateText,
// timeText, altitude (metres) and hdop.
std::string FormatTrackLine(double lon, double lat, std::string_view dateText,
                            std::string_view timeText, float altitude, float hdop);
// The same from the fix record itself.
std::string FormatTrackLine(const GpsFix& fix);
// The same into `buffer`; the line stays valid until the buffer is reused.
std::string_view FormatTrackLine(const GpsFix& fix, TrackLineBuffer& buffer);

// One kept TrackPoint of a backup file: "t,%10.6f,%9.6f,%s,%s,%0.1f,0\n".
std::string FormatBackupTrackLine(const TrackPoint& point);
std::string_view FormatBackupTrackLine(const TrackPoint& point, TrackLineBuffer& buffer);

// A registered point, without its line feed: "p,%f,%f,%s,%s,%0.1f,%s,0,0,0"
// of lon, lat (degrees), dateText, timeText, altitude (metres) and the CP949
// name. The registration hands this to the reader thread, which appends it
// with a line feed.
std::string FormatPointLine(double lon, double lat, std::string_view dateText,
                            std::string_view timeText, float altitude, std::string_view name);

// A registered point of a backup file, with its line feed:
// "p,%f,%f,%s,%s,%0.1f,%s,0,0,0\n".
std::string FormatBackupPointLine(const Waypoint& point);
std::string_view FormatBackupPointLine(const Waypoint& point, TrackLineBuffer& buffer);
