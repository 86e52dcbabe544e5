#include "gps/sim/sim_route.h"

#include <cmath>

#include "core/text.h"
#include "gps/sim/nmea_synth.h"

namespace {

constexpr std::int64_t kLocalOffsetMillis = 9LL * 3600 * 1000;  // track files hold UTC + 9 hours

bool Digits(std::string_view text, std::size_t at, std::size_t count, int& value) {
    if (at + count > text.size()) return false;
    value = 0;
    for (std::size_t i = at; i < at + count; ++i) {
        if (text[i] < '0' || text[i] > '9') return false;
        value = value * 10 + (text[i] - '0');
    }
    return true;
}

bool ValidCivil(int year, int month, int day, int hour, int minute, int second) {
    // Second 60 is let through for leap seconds. The day is not matched to the month;
    // MillisFromUtc carries any excess into the following month.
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
        if (got >= 5 && field[3].size() == 10 && field[4].size() == 8 && Digits(field[3], 0, 4, y) &&
            Digits(field[3], 5, 2, mo) && Digits(field[3], 8, 2, d) && Digits(field[4], 0, 2, h) &&
            Digits(field[4], 3, 2, mi) && Digits(field[4], 6, 2, s) && ValidCivil(y, mo, d, h, mi, s)) {
            point.utcMillis = MillisFromUtc(y, mo, d, h, mi, s) - kLocalOffsetMillis;
        }
        points.push_back(point);
    }
}

// The value of attribute `name` inside one tag's text, or nothing.
bool Attribute(std::string_view tag, std::string_view name, std::string_view& value) {
    for (std::size_t at = tag.find(name); at != std::string_view::npos; at = tag.find(name, at + 1)) {
        const bool wordStart = at > 0 && (tag[at - 1] == ' ' || tag[at - 1] == '\t' || tag[at - 1] == '\n' ||
                                          tag[at - 1] == '\r');
        std::size_t p = at + name.size();
        while (p < tag.size() && (tag[p] == ' ' || tag[p] == '\t')) ++p;
        if (!wordStart || p >= tag.size() || tag[p] != '=') continue;
        ++p;
        while (p < tag.size() && (tag[p] == ' ' || tag[p] == '\t')) ++p;
        if (p >= tag.size() || (tag[p] != '"' && tag[p] != '\'')) continue;
        const std::size_t close = tag.find(tag[p], p + 1);
        if (close == std::string_view::npos) return false;
        value = tag.substr(p + 1, close - p - 1);
        return true;
    }
    return false;
}

// The text between <name> and </name> inside `body`.
bool Element(std::string_view body, std::string_view name, std::string_view& text) {
    std::string open("<");
    open.append(name).push_back('>');
    std::string close("</");
    close.append(name).push_back('>');
    const std::size_t begin = body.find(open);
    if (begin == std::string_view::npos) return false;
    const std::size_t end = body.find(close, begin + open.size());
    if (end == std::string_view::npos) return false;
    text = body.substr(begin + open.size(), end - begin - open.size());
    return true;
}

void ReadGpx(std::string_view bytes, std::vector<RoutePoint>& points) {
    std::size_t at = 0;
    while (true) {
        const std::size_t trk = bytes.find("<trkpt", at);
        const std::size_t rte = bytes.find("<rtept", at);
        const std::size_t start = std::min(trk, rte);
        if (start == std::string_view::npos) return;
        const std::size_t tagEnd = bytes.find('>', start);
        if (tagEnd == std::string_view::npos) return;
        const std::string_view tag = bytes.substr(start, tagEnd - start);
        const bool selfClosing = tagEnd > start && bytes[tagEnd - 1] == '/';
        std::string_view body;
        at = tagEnd + 1;
        if (!selfClosing) {
            const std::string_view closeTag = start == trk ? "</trkpt>" : "</rtept>";
            const std::size_t close = bytes.find(closeTag, at);
            const std::size_t stop = close == std::string_view::npos ? bytes.size() : close;
            body = bytes.substr(at, stop - at);
            at = stop;
        }
        std::string_view lat, lon;
        if (!Attribute(tag, "lat", lat) || !Attribute(tag, "lon", lon)) continue;
        RoutePoint point;
        point.lat = ReadDouble(lat);
        point.lon = ReadDouble(lon);
        if (!Plausible(point.lon, point.lat)) continue;
        std::string_view text;
        if (Element(body, "ele", text)) point.altitude = static_cast<float>(ReadDouble(text));
        if (Element(body, "time", text)) point.utcMillis = ParseIsoTime(text);
        points.push_back(point);
    }
}

}  // namespace

std::int64_t ParseIsoTime(std::string_view text) {
    while (!text.empty() && (text.front() == ' ' || text.front() == '\n' || text.front() == '\t')) text.remove_prefix(1);
    while (!text.empty() && (text.back() == ' ' || text.back() == '\n' || text.back() == '\r')) text.remove_suffix(1);
    int y, mo, d, h, mi, s;
    if (text.size() < 19 || text[4] != '-' || text[7] != '-' || (text[10] != 'T' && text[10] != ' ') ||
        text[13] != ':' || text[16] != ':' || !Digits(text, 0, 4, y) || !Digits(text, 5, 2, mo) ||
        !Digits(text, 8, 2, d) || !Digits(text, 11, 2, h) || !Digits(text, 14, 2, mi) || !Digits(text, 17, 2, s) ||
        !ValidCivil(y, mo, d, h, mi, s)) {
        return -1;
    }
    std::int64_t millis = MillisFromUtc(y, mo, d, h, mi, s);
    std::size_t p = 19;
    if (p < text.size() && text[p] == '.') {
        int scale = 100;
        for (++p; p < text.size() && text[p] >= '0' && text[p] <= '9'; ++p) {
            millis += (text[p] - '0') * scale;
            scale /= 10;
        }
    }
    if (p == text.size() || text.substr(p) == "Z") return millis;
    int oh, om;
    if (text.size() - p == 6 && (text[p] == '+' || text[p] == '-') && text[p + 3] == ':' && Digits(text, p + 1, 2, oh) &&
        Digits(text, p + 4, 2, om) && oh <= 23 && om <= 59) {
        const std::int64_t offset = (oh * 60LL + om) * 60000;
        return text[p] == '+' ? millis - offset : millis + offset;
    }
    return -1;
}

std::vector<RoutePoint> ReadRoute(std::string_view bytes, RouteFormat format) {
    std::vector<RoutePoint> points;
    if (format == RouteFormat::TrackFile) {
        ReadTrackFile(bytes, points);
    } else {
        ReadGpx(bytes, points);
    }
    return points;
}
