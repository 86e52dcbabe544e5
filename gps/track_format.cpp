#include "gps/track_format.h"

#include <algorithm>
#include <cstring>

#include "core/fixed_format.h"
#include "core/text.h"

namespace {

// Appends to a line being built in a TrackLineBuffer. Numbers come out as
// printf's "%W.Pf" gives them, without printf's cost or locale.
struct LineWriter {
    char* out;
    char* end;

    void Text(std::string_view text) {
        if (text.empty()) return;  // an empty view may hold no pointer for memcpy
        std::memcpy(out, text.data(), text.size());
        out += text.size();
    }
    void Char(char c) { *out++ = c; }
    // Width as in "%10.6f": blanks in front up to `width` characters.
    void Fixed(double value, int precision, int width = 0) { out = FormatFixed(out, value, precision, width); }
    std::string_view Done(TrackLineBuffer& buffer) {
        buffer.size = static_cast<std::size_t>(out - buffer.bytes.data());
        return {buffer.bytes.data(), buffer.size};
    }
};

LineWriter Writer(TrackLineBuffer& buffer) {
    return {buffer.bytes.data(), buffer.bytes.data() + buffer.bytes.size()};
}

// Text fields are at most one record field long (under 70 bytes), so every
// line fits its buffer: a double takes at most 317 bytes with six decimals,
// a float 41 with one.
constexpr std::size_t kMaxTextField = 68;

// Texts end at their first NUL, as "%.*s" ends them.
std::string_view UpToNul(std::string_view text) { return text.substr(0, text.find('\0')); }
std::string_view Field(std::string_view text) {
    text = UpToNul(text);
    return text.substr(0, std::min(text.size(), kMaxTextField));
}
bool FitsField(std::string_view text) { return UpToNul(text).size() <= kMaxTextField; }
// The records' date and time fields are shorter than a text field.
static_assert(sizeof GpsFix::dateText <= kMaxTextField && sizeof GpsFix::timeText <= kMaxTextField);
static_assert(sizeof TrackPoint::dateText <= kMaxTextField && sizeof TrackPoint::timeText <= kMaxTextField);
static_assert(sizeof Waypoint::dateText <= kMaxTextField && sizeof Waypoint::timeText <= kMaxTextField);

// "lon,lat,date,time,altitude," after a line's letter: the fields a track
// line and a point line share. A track line pads lon and lat to "%10.6f"
// and "%9.6f", a point line does not. The texts come cut at their NUL and
// at most kMaxTextField long.
void PlaceFields(LineWriter& line, double lon, double lat, int lonWidth, int latWidth, std::string_view dateText,
                 std::string_view timeText, float altitude) {
    line.Fixed(lon, 6, lonWidth);
    line.Char(',');
    line.Fixed(lat, 6, latWidth);
    line.Char(',');
    line.Text(dateText);
    line.Char(',');
    line.Text(timeText);
    line.Char(',');
    line.Fixed(static_cast<double>(altitude), 1);
    line.Char(',');
}
int Width(std::string_view text) { return static_cast<int>(text.size()); }

std::string_view TrackLine(TrackLineBuffer& buffer, double lon, double lat, std::string_view dateText,
                           std::string_view timeText, float altitude, const float* hdop) {
    LineWriter line = Writer(buffer);
    line.Text("t,");
    PlaceFields(line, lon, lat, 10, 9, dateText, timeText, altitude);
    if (hdop != nullptr) {
        line.Fixed(static_cast<double>(*hdop), 1);
    } else {
        line.Char('0');  // a backup line carries no HDOP
    }
    line.Char('\n');
    return line.Done(buffer);
}

std::string_view PointLine(TrackLineBuffer& buffer, double lon, double lat, std::string_view dateText,
                           std::string_view timeText, float altitude, std::string_view name, bool lineFeed) {
    LineWriter line = Writer(buffer);
    line.Text("p,");
    PlaceFields(line, lon, lat, 0, 0, dateText, timeText, altitude);
    line.Text(name);
    line.Text(lineFeed ? ",0,0,0\n" : ",0,0,0");
    return line.Done(buffer);
}

}  // namespace

std::string FormatTrackLine(double lon, double lat, std::string_view dateText,
                            std::string_view timeText, float altitude, float hdop) {
    if (!FitsField(dateText) || !FitsField(timeText)) {
        return FormatC("t,%10.6f,%9.6f,%.*s,%.*s,%0.1f,%0.1f\n", lon, lat, Width(dateText), dateText.data(),
                       Width(timeText), timeText.data(), static_cast<double>(altitude), static_cast<double>(hdop));
    }
    TrackLineBuffer buffer;
    return std::string(TrackLine(buffer, lon, lat, UpToNul(dateText), UpToNul(timeText), altitude, &hdop));
}

std::string FormatTrackLine(const GpsFix& fix) {
    TrackLineBuffer buffer;
    return std::string(FormatTrackLine(fix, buffer));
}

std::string_view FormatTrackLine(const GpsFix& fix, TrackLineBuffer& buffer) {
    return TrackLine(buffer, fix.lon, fix.lat, FieldText(fix.dateText), FieldText(fix.timeText), fix.altitude,
                     &fix.hdop);
}

std::string FormatBackupTrackLine(const TrackPoint& point) {
    TrackLineBuffer buffer;
    return std::string(FormatBackupTrackLine(point, buffer));
}

std::string_view FormatBackupTrackLine(const TrackPoint& point, TrackLineBuffer& buffer) {
    return TrackLine(buffer, point.lon, point.lat, FieldText(point.dateText), FieldText(point.timeText),
                     point.altitude, nullptr);
}

std::string FormatPointLine(double lon, double lat, std::string_view dateText,
                            std::string_view timeText, float altitude, std::string_view name) {
    if (!FitsField(dateText) || !FitsField(timeText)) {
        return FormatC("p,%f,%f,%.*s,%.*s,%0.1f,%.*s,0,0,0", lon, lat, Width(dateText), dateText.data(),
                       Width(timeText), timeText.data(), static_cast<double>(altitude), Width(name), name.data());
    }
    TrackLineBuffer buffer;
    std::string line(PointLine(buffer, lon, lat, UpToNul(dateText), UpToNul(timeText), altitude, {}, false));
    line.insert(line.size() - std::string_view(",0,0,0").size(), UpToNul(name));
    return line;
}

std::string FormatBackupPointLine(const Waypoint& point) {
    TrackLineBuffer buffer;
    return std::string(FormatBackupPointLine(point, buffer));
}

std::string_view FormatBackupPointLine(const Waypoint& point, TrackLineBuffer& buffer) {
    return PointLine(buffer, point.lon, point.lat, FieldText(point.dateText), FieldText(point.timeText),
                     point.altitude, Field(FieldText(point.name)), true);
}
