/*
 * Converts track-file lines to GPX elements and GPX points back to track-file lines. On export,
 * ExportTrackToGpx feeds raw bytes to a TrackLineSplitter, reads the framed lines into one reused
 * GpxPoint and writes each readable point as an element, in two passes over the input. On import,
 * the callbacks of TrackFileSink format a point as a line and hand it straight to the caller's
 * writer, so no points are collected. Both directions shift times by kTimeZoneMillis and exchange
 * kNoGpxTime for the placeholder date and time. Counts are added to and not reset here, so figures
 * for one file need a zeroed record.
 */
#include "gpx/gpx_track.h"

#include <cmath>
#include <cstring>

#include "core/calendar.h"
#include "core/cp949.h"
#include "core/fixed_format.h"
#include "core/import_text.h"
#include "core/text.h"
#include "gps/nmea.h"
#include "gps/track_format.h"

namespace {

// "YYYY-MM-DD" and "hh:mm:ss" of local time as UTC milliseconds; -1 for the
// placeholder of a point without time (kNoGpxTime); false when either is not a date or time.
bool ReadLocalTime(std::string_view date, std::string_view time, std::int64_t& utcMillis) {
    // Both fields must be placeholders. A zero date beside a real time goes on to the checks below
    // and is refused there, because year 0 fails y < 1.
    if (date == kNoDate && time == kNoTime) {
        utcMillis = kNoGpxTime;
        return true;
    }
    int y, mo, d, h, mi, s;
    if (date.size() != 10 || date[4] != '-' || date[7] != '-' || !ReadFixedDigits(date, 0, 4, y) ||
        !ReadFixedDigits(date, 5, 2, mo) || !ReadFixedDigits(date, 8, 2, d) || time.size() != 8 || time[2] != ':' ||
        time[5] != ':' || !ReadFixedDigits(time, 0, 2, h) || !ReadFixedDigits(time, 3, 2, mi) ||
        !ReadFixedDigits(time, 6, 2, s))
        return false;
    if (y < 1 || d < 1 || d > DaysInMonth(y, mo) || h > 23 || mi > 59 || s > 59) return false;
    // Local time is ahead of UTC, so the offset is subtracted: 21:35:19 on 2009-03-12 becomes
    // 12:35:19 UTC.
    utcMillis = MillisFromUtc(y, mo, d, h, mi, s) - kTimeZoneMillis;
    return true;
}

bool Position(std::string_view lonText, std::string_view latText, GpxPoint& point) {
    const auto lon = ParseStrictDouble(lonText), lat = ParseStrictDouble(latText);
    // The limits themselves, 180 and 90 degrees, are accepted. The point is not touched unless
    // both numbers pass.
    if (!lon || !lat || std::fabs(*lon) > 180 || std::fabs(*lat) > 90) return false;
    point.lon = *lon;
    point.lat = *lat;
    return true;
}

// ",YYYY-MM-DD,hh:mm:ss" of local time at `out`, or of the placeholders
// for a point without time or with one the four digits of a year cannot
// hold; the end.
char* PutLocalTime(char* out, std::int64_t utcMillis) {
    const UtcTime t = UtcFromMillis(utcMillis == kNoGpxTime ? 0 : utcMillis + kTimeZoneMillis);
    // The year tested is the local one: 9999-12-31 15:00 UTC is already year 10000 here and gets
    // the placeholders. Either branch writes exactly 20 bytes and no terminating NUL.
    if (utcMillis == kNoGpxTime || t.year > 9999) {
        for (const std::string_view piece : {std::string_view(","), kNoDate, std::string_view(","), kNoTime}) {
            std::memcpy(out, piece.data(), piece.size());
            out += piece.size();
        }
        return out;
    }
    // The template supplies the separators, and the digits then overwrite the letters at fixed
    // offsets, the year at 1 to 4 and the seconds at 18 and 19.
    std::memcpy(out, ",YYYY-MM-DD,hh:mm:ss", 20);
    PutDigits<4>(out + 1, static_cast<std::uint32_t>(t.year));
    PutDigits<2>(out + 6, static_cast<std::uint32_t>(t.month));
    PutDigits<2>(out + 9, static_cast<std::uint32_t>(t.day));
    PutDigits<2>(out + 12, static_cast<std::uint32_t>(t.hour));
    PutDigits<2>(out + 15, static_cast<std::uint32_t>(t.minute));
    PutDigits<2>(out + 18, static_cast<std::uint32_t>(t.second));
    return out + 20;
}

void AppendLocalTime(std::string& out, std::int64_t utcMillis) {
    char text[64];
    out.append(text, static_cast<std::size_t>(PutLocalTime(text, utcMillis) - text));
}

float Altitude(const GpxPoint& point) {
    return point.elevation ? static_cast<float>(*point.elevation) : 0.0f;
}

}  // namespace

void TrackLineSplitter::Take(std::string_view line, const LineFn& fn) {
    // The NUL cut comes before the CR test, so a CR just ahead of a NUL is removed as well.
    if (const void* nul = std::memchr(line.data(), 0, line.size()))
        line = line.substr(0, static_cast<std::size_t>(static_cast<const char*>(nul) - line.data()));
    if (!line.empty() && line.back() == '\r') line.remove_suffix(1);
    fn(line);
}

// A line that lies whole within one piece is passed on without copying; otherwise its bytes gather
// in partial_ until the line feed arrives. Bytes past kLineLimit are dropped but still counted: a
// 300-byte line fed as 200 and 100 keeps 200 + 55 bytes. The view given to fn may point into
// partial_, which is cleared right after, so fn must copy what it wants to keep.
void TrackLineSplitter::Feed(std::string_view bytes, const LineFn& fn) {
    while (!bytes.empty()) {
        const std::size_t end = bytes.find('\n');
        const std::string_view piece = bytes.substr(0, end);
        if (end != std::string_view::npos && partialLength_ == 0) {
            Take(piece.substr(0, std::min(piece.size(), kLineLimit)), fn);
        } else {
            if (partial_.size() < kLineLimit) partial_.append(piece.substr(0, kLineLimit - partial_.size()));
            partialLength_ += piece.size();
            if (end != std::string_view::npos) {
                Take(partial_, fn);
                partial_.clear();
                partialLength_ = 0;
            }
        }
        bytes.remove_prefix(end == std::string_view::npos ? bytes.size() : end + 1);
    }
}

void TrackLineSplitter::Finish(const LineFn& fn) {
    // Delivers a last line that has no line feed. Input ending in a line feed leaves nothing
    // pending, so no extra empty line appears.
    if (partialLength_ > 0) Take(partial_, fn);
    partial_.clear();
    partialLength_ = 0;
}

bool IsTrackFileFirstLine(std::string_view line) { return line.find(kTrackFileMark) != std::string_view::npos; }

// On Damaged the point may be half overwritten, for instance with a new position beside an old
// time, so callers must not use it.
TrackLineKind ReadTrackLineForGpx(std::string_view line, GpxPoint& point) {
    if (line.empty() || (line[0] != 't' && line[0] != 'p')) return TrackLineKind::Other;
    const bool track = line[0] == 't';
    FieldSplitter split(line);
    std::string_view f[7];
    int got = 0;
    while (got < 7 && split.Next(f[got])) ++got;
    // A track line needs its fields up to the altitude; the HDOP after it may be absent. A point
    // line also needs the name, and whatever follows the name is not looked at.
    if (got < (track ? 6 : 7)) return TrackLineKind::Damaged;
    if (!Position(f[1], f[2], point) || !ReadLocalTime(f[3], f[4], point.utcMillis)) return TrackLineKind::Damaged;
    const auto altitude = ParseStrictDouble(f[5]);
    if (!altitude) return TrackLineKind::Damaged;
    point.elevation = *altitude;
    // The HDOP of a track line is not carried over; the reset clears what a reused point might
    // still hold.
    point.hdop.reset();
    if (track) {
        // The export reuses one point for both passes, so without this the last waypoint's name
        // would appear on the track points.
        point.name.clear();
        return TrackLineKind::TrackPoint;
    }
    point.name = Utf8FromCp949(TrimBlanks(f[6]));
    return TrackLineKind::Waypoint;
}

std::string ExportTrackToGpx(const std::function<bool(const TrackPieceFn&)>& readPass,
                             const std::function<void(std::string_view)>& write, std::string_view trackName,
                             TrackExportCounts& counts) {
    write(GpxDocumentStart("vorneka-gpx"));
    // These outlive the passes: the mark is tested once, on the first line of the first pass.
    bool first = true, refused = false;
    GpxPoint point;
    std::string element;
    // The track is opened at its first point, so that a file of waypoints
    // alone has no empty <trk>.
    bool trackOpen = false;
    std::int64_t lastMillis = kNoGpxTime;
    for (const bool waypoints : {true, false}) {
        TrackLineSplitter lines;
        const TrackLineSplitter::LineFn take = [&](std::string_view line) {
            if (first) {
                first = false;
                refused = !IsTrackFileFirstLine(line);
            }
            if (refused) return;
            // Each pass reads only the lines it writes.
            if (line.empty() || line[0] != (waypoints ? 'p' : 't')) return;
            const TrackLineKind kind = ReadTrackLineForGpx(line, point);
            if (kind == TrackLineKind::Damaged) {
                // The filter above lets a line through in one pass only, so a damaged line is
                // counted once although the file is read twice.
                ++counts.damagedLines;
                return;
            }
            element.clear();
            if (!waypoints) {
                if (!trackOpen) {
                    element += GpxTrackStart(trackName);
                    trackOpen = true;
                } else if (point.utcMillis != kNoGpxTime && lastMillis != kNoGpxTime &&
                           point.utcMillis - lastMillis > kRecordingPauseMillis) {
                    // The receiver was lost: a line across the gap would be drawn where nobody walked.
                    element += "    </trkseg>\n    <trkseg>\n";
                }
                // A point without time leaves the last known time standing, so the pause is
                // measured across it. With points at 12:00:00, no time and 12:02:00, the gap is
                // 120000 ms and the third point starts a new segment; a gap of exactly 60000 ms
                // does not.
                if (point.utcMillis != kNoGpxTime) lastMillis = point.utcMillis;
            }
            AppendGpxPointElement(element, waypoints ? "wpt" : "trkpt", point, waypoints ? "  " : "      ");
            write(element);
            ++(waypoints ? counts.waypoints : counts.trackPoints);
        };
        if (!readPass([&](std::string_view bytes) {
                // readPass has no way to be stopped from here, so after a refusal the remaining
                // pieces are simply ignored.
                if (!refused) lines.Feed(bytes, take);
            }))
            return "파일을 읽는 중 오류가 났습니다.";
        // This must come before the test of refused: in a file of one line without a line feed,
        // the mark is first checked here.
        lines.Finish(take);
        if (refused) return kNotTrackFileText;
    }
    if (trackOpen) write(GpxTrackEnd());
    write(GpxDocumentEnd());
    return {};
}

std::string ExportTrackBytes(std::string_view bytes, std::string_view trackName, std::string& gpx,
                             TrackExportCounts& counts) {
    gpx.clear();
    const std::string error = ExportTrackToGpx(
        [&](const TrackPieceFn& take) {
            // Called once per pass, so the same bytes are handed over twice and must stay
            // unchanged until the export returns.
            take(bytes);
            return true;
        },
        [&](std::string_view text) { gpx += text; }, trackName, counts);
    // The document start is written before the first line is checked, so a refused file leaves
    // text to discard.
    if (!error.empty()) gpx.clear();
    return error;
}

void AppendTrackLineOfGpxPoint(std::string& out, const GpxPoint& point) {
    // "t,%10.6f,%9.6f,%s,%s,%0.1f,%0.1f\n", altitude and HDOP as floats,
    // made on the stack and appended once.
    char line[4 * kFixedTextSize + 64];
    // The buffer has one kFixedTextSize for each of the four numbers; the letter, separators,
    // date, time and line feed take 26 bytes of the other 64.
    char* at = line;
    *at++ = 't';
    *at++ = ',';
    at = FormatFixed(at, point.lon, 6, 10);
    *at++ = ',';
    at = FormatFixed(at, point.lat, 6, 9);
    at = PutLocalTime(at, point.utcMillis);
    *at++ = ',';
    at = FormatFixed(at, static_cast<double>(Altitude(point)), 1);
    *at++ = ',';
    if (point.hdop) {
        at = FormatFixed(at, static_cast<double>(static_cast<float>(*point.hdop)), 1);
    } else {
        // A missing HDOP becomes 0.0 so that the field is not empty.
        std::memcpy(at, "0.0", 3);
        at += 3;
    }
    *at++ = '\n';
    out.append(line, static_cast<std::size_t>(at - line));
}

std::string TrackLineOfGpxPoint(const GpxPoint& point) {
    std::string line;
    AppendTrackLineOfGpxPoint(line, point);
    return line;
}

// Replacing byte by byte after the conversion cannot damage a two-byte character, since CP949
// trail bytes start at 0x41, above both the comma and the control characters. A comma left in
// place would split the name field, and a line feed would split the line.
std::string ImportedPointName(std::string_view utf8) {
    std::string cp949 = Cp949FromUtf8(utf8);
    for (char& c : cp949) {
        if (c == ',') c = ';';
        else if (static_cast<unsigned char>(c) < 0x20) c = ' ';
    }
    // The cut keeps two-byte characters whole: 32 Hangul syllables take 64 bytes, so 31 of them,
    // 62 bytes, remain.
    cp949.resize(Cp949FitLength(cp949, kImportNameBytes));
    if (TrimBlanks(cp949).empty()) return std::string(kNamelessPointCp949);
    return cp949;
}

std::string PointLineOfGpxWaypoint(const GpxPoint& point) {
    // "p,%f,%f,%s,%s,%0.1f,%s,0,0,0\n"
    std::string line = "p,";
    AppendFixed(line, point.lon, 6);
    line += ',';
    AppendFixed(line, point.lat, 6);
    // The appended text brings its own leading comma, so none is added before it.
    AppendLocalTime(line, point.utcMillis);
    line += ',';
    AppendFixed(line, static_cast<double>(Altitude(point)), 1);
    line += ',';
    line += ImportedPointName(point.name);
    line += ",0,0,0\n";
    return line;
}

// The returned callbacks hold copies of `write` but refer to `counts`, which must outlive the
// sink. segmentStart and pathEnd stay empty, so segment boundaries and path names do not reach the
// track file.
GpxSink TrackFileSink(const std::function<void(std::string_view)>& write, TrackImportCounts& counts) {
    GpxSink sink;
    sink.pathStart = [&counts](GpxPathKind kind) { ++(kind == GpxPathKind::Track ? counts.tracks : counts.routes); };
    // The line buffer lives in the callback and keeps its capacity, which spares an allocation for
    // each point of a long track.
    sink.pathPoint = [write, &counts, line = std::string()](const GpxPoint& point) mutable {
        line.clear();
        AppendTrackLineOfGpxPoint(line, point);
        write(line);
        ++counts.trackPoints;
    };
    sink.waypoint = [write, &counts](const GpxPoint& point) {
        write(PointLineOfGpxWaypoint(point));
        ++counts.waypoints;
    };
    return sink;
}
