// Fixed hikes for the screens' tests and benchmarks, and the golden drawing
// files they are checked against.
//
// Goldens live in tests/data/screens/NAME.golden, one recorded drawing call
// a line, rewritten by the switch of tests/support/goldens.h.
#pragma once

#include <algorithm>
#include <cctype>
#include <cmath>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "core/cp949.h"
#include "core/platform/recording_backend.h"
#include "core/records.h"
#include "core/text.h"
#include "geo/distance.h"
#include "tests/support/files.h"
#include "tests/support/goldens.h"

namespace screens_test {

constexpr double kBaseLon = 127.0;  // degrees
constexpr double kBaseLat = 37.5;   // degrees
constexpr double kMetresPerDegreeLat = 6370000.0 * 3.141592 / 180.0;

// The latitude due north of (lon, lat) at `metres` as GeoDistance measures
// it, never beyond: a point "at exactly 20 m" is then not a hair past it.
inline double LatNorth(double lon, double lat, double metres) {
    double to = lat + metres / kMetresPerDegreeLat;
    while (GeoDistance(lon, lon, lat, to, 0, 0) > metres) to = std::nextafter(to, lat);
    return to;
}

inline void AddTrackPoint(PointerStore<TrackPoint>& store, double lon, double lat, float altitude,
                          const char* date, const char* time) {
    AppendRecord(store, [&](TrackPoint& p) {
        p.lon = lon;
        p.lat = lat;
        p.altitude = altitude;
        CopyField(p.dateText, date);
        CopyField(p.timeText, time);
    });
}

inline void AddPastPoint(PointerStore<PastTrackPoint>& store, double lon, double lat, float altitude) {
    AppendRecord(store, [&](PastTrackPoint& p) {
        p.lon = lon;
        p.lat = lat;
        p.altitude = altitude;
    });
}

inline void AddTrailPoint(PointerStore<TrailPoint>& store, double lon, double lat, std::uint32_t trail,
                          const char* name = "") {
    AppendRecord(store, [&](TrailPoint& p) {
        p.lon = lon;
        p.lat = lat;
        p.trailNumber = trail;
        CopyField(p.name, name);
    });
}

// The recorded calls of one drawing on a 240 x 268 window.
struct RecordedCanvas {
    RecordingBackend backend;
    WindowHandle window = nullptr;
    RecordedCanvas() {
        WindowShape shape;
        shape.proc = [](WindowHandle w, const Message& m) -> std::intptr_t { return DefWindowProc(w, m); };
        window = CreateMainWindow(shape);
        SetClientSize(window, 240, 268);
        backend.TakeDrawing(window);
    }
    template <typename Draw>
    std::vector<std::string> Record(Draw&& draw) {
        DeviceContext* dc = GetDC(window);
        draw(dc);
        ReleaseDC(window, dc);
        return backend.TakeDrawing(window);
    }
};

// The texts of recorded ExtTextOut lines that do not lie within 0 .. W as
// a recording measures them (a narrow character half the em, a wide one the
// em), with their x.
inline std::vector<std::string> TextsCrossingTheEdges(const std::vector<std::string>& lines, int W) {
    std::vector<std::string> out;
    for (const std::string& l : lines) {
        if (l.rfind("ExtTextOut ", 0) != 0) continue;
        const int x = std::stoi(l.substr(11));
        const std::size_t open = l.find('"'), close = l.rfind('"');
        const std::u16string text = Utf16FromUtf8(l.substr(open + 1, close - open - 1));
        const std::size_t font = l.find(" font=");
        const int em = font == std::string::npos ? 12 : std::stoi(l.substr(font + 6));
        int width = 0;
        for (char16_t c : text) width += c < 0x80 ? em / 2 : em;
        if (x < 0 || x + width > W) out.push_back(std::to_string(x) + " " + l.substr(open + 1, close - open - 1));
    }
    return out;
}

// The coordinates of recorded shape and line calls (Rectangle, Ellipse,
// LineTo, ExtTextOut) farther than `limit` px from the window's origin.
inline std::vector<std::string> CoordinatesBeyond(const std::vector<std::string>& lines, long long limit) {
    std::vector<std::string> out;
    for (const std::string& l : lines) {
        const std::size_t quote = l.find('"');
        const std::string head = l.substr(0, std::min(l.find(" pen="), quote));
        std::size_t at = head.find(' ');
        while (at != std::string::npos && at < head.size()) {
            const std::size_t start = head.find_first_of("-0123456789", at);
            if (start == std::string::npos) break;
            if (head[start] == '-' && (start + 1 >= head.size() || !std::isdigit(static_cast<unsigned char>(head[start + 1])))) {
                at = start + 1;  // the arrow of a LineTo
                continue;
            }
            std::size_t end = start;
            const long long v = std::stoll(head.substr(start), &end);
            if (v > limit || v < -limit) out.push_back(l);
            at = start + end;
        }
    }
    return out;
}

#ifdef VORNEKA_SOURCE_DIR
inline std::string GoldenPath(const std::string& name) {
    return std::string(VORNEKA_SOURCE_DIR) + "/tests/data/screens/" + name + ".golden";
}

// The golden's lines; regenerates it first when asked to.
inline std::vector<std::string> Golden(const std::string& name, const std::vector<std::string>& actual) {
    if (RegeneratingGoldens()) {
        std::ofstream out(GoldenPath(name), std::ios::binary);
        for (const std::string& line : actual) out << line << '\n';
    }
    return ReadLines(GoldenPath(name));
}
#endif

}  // namespace screens_test
