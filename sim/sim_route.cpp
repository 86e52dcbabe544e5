#include "sim/sim_route.h"

#include <cmath>

#include "core/text.h"
#include "gps/nmea.h"
#include "sim/nmea_synth.h"

namespace {

bool ValidCivil(int year, int month, int day, int hour, int minute, int second) {
    return year >= 1 && month >= 1 && month <= 12 && day >= 1 && day <= 31 && hour <= 23 && minute <= 59 &&
           second <= 60;
}

bool Plausible(double lon, double lat) {
    return std::isfinite(lon) && std::isfinite(lat) && std::fabs(lon) <= 180 && std::fabs(lat) <= 90;
}

void ReadTrackFile(std::string_view bytes, std::vector<RoutePoint>& points) {
    while (!bytes.empty()) {
        const std::size_t end = bytes.find('\n');
        std::string_view line = bytes.substr(0, end);
        bytes.remove_prefix(end == std::string_view::npos ? bytes.size() : end + 1);
        if (line.empty() || line[0] != 't') continue;
        FieldSplitter fields(line, ",\r");
        std::string_view field[6];
        int got = 0;
        while (got < 6 && fields.Next(field[got])) ++got;
        if (got < 3) continue;
        RoutePoint point;
        point.lon = ReadDouble(field[1]);
        point.lat = ReadDouble(field[2]);
        if (!Plausible(point.lon, point.lat)) continue;
        if (got >= 6) point.altitude = static_cast<float>(ReadDouble(field[5]));
        int y, mo, d, h, mi, s;
        if (got >= 5 && field[3].size() == 10 && field[4].size() == 8 && ReadFixedDigits(field[3], 0, 4, y) &&
            ReadFixedDigits(field[3], 5, 2, mo) && ReadFixedDigits(field[3], 8, 2, d) &&
            ReadFixedDigits(field[4], 0, 2, h) && ReadFixedDigits(field[4], 3, 2, mi) &&
            ReadFixedDigits(field[4], 6, 2, s) && ValidCivil(y, mo, d, h, mi, s)) {
            point.utcMillis = MillisFromUtc(y, mo, d, h, mi, s) - kTimeZoneMillis;
        }
        points.push_back(point);
    }
}

void ReadGpx(std::string_view bytes, std::vector<RoutePoint>& points) {
    GpxSink sink;
    sink.pathPoint = [&](const GpxPoint& p) {
        RoutePoint point;
        point.lon = p.lon;
        point.lat = p.lat;
        if (p.elevation) point.altitude = static_cast<float>(*p.elevation);
        point.utcMillis = p.utcMillis >= 0 ? p.utcMillis : -1;  // the simulator starts its clock at 1970
        points.push_back(point);
    };
    // A refused file still plays the points read before the fault.
    GpxStreamReader reader(sink);
    reader.Feed({reinterpret_cast<const std::uint8_t*>(bytes.data()), bytes.size()}, true);
}

}  // namespace

std::vector<RoutePoint> ReadRoute(std::string_view bytes, RouteFormat format) {
    std::vector<RoutePoint> points;
    if (format == RouteFormat::TrackFile) {
        ReadTrackFile(bytes, points);
    } else {
        ReadGpx(bytes, points);
    }
    return points;
}
