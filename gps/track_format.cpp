#include "gps/track_format.h"

#include "core/text.h"

namespace {

// Texts go through "%.*s": a record field that fills its array without a NUL
// must not run into the bytes after it.
int Width(std::string_view text) { return static_cast<int>(text.size()); }

}  // namespace

std::string FormatTrackLine(double lon, double lat, std::string_view dateText,
                            std::string_view timeText, float altitude, float hdop) {
    return FormatC("t,%10.6f,%9.6f,%.*s,%.*s,%0.1f,%0.1f\n", lon, lat, Width(dateText),
                   dateText.data(), Width(timeText), timeText.data(),
                   static_cast<double>(altitude), static_cast<double>(hdop));
}

std::string FormatTrackLine(const GpsFix& fix) {
    return FormatTrackLine(fix.lon, fix.lat, FieldText(fix.dateText), FieldText(fix.timeText),
                           fix.altitude, fix.hdop);
}

std::string FormatBackupTrackLine(const TrackPoint& point) {
    const std::string_view dateText = FieldText(point.dateText);
    const std::string_view timeText = FieldText(point.timeText);
    return FormatC("t,%10.6f,%9.6f,%.*s,%.*s,%0.1f,0\n", point.lon, point.lat, Width(dateText),
                   dateText.data(), Width(timeText), timeText.data(),
                   static_cast<double>(point.altitude));
}

std::string FormatPointLine(double lon, double lat, std::string_view dateText,
                            std::string_view timeText, float altitude, std::string_view name) {
    return FormatC("p,%f,%f,%.*s,%.*s,%0.1f,%.*s,0,0,0", lon, lat, Width(dateText),
                   dateText.data(), Width(timeText), timeText.data(),
                   static_cast<double>(altitude), Width(name), name.data());
}

std::string FormatBackupPointLine(const Waypoint& point) {
    std::string line = FormatPointLine(point.lon, point.lat, FieldText(point.dateText),
                                       FieldText(point.timeText), point.altitude,
                                       FieldText(point.name));
    line += '\n';
    return line;
}
