// Fixed hikes for the screens' tests and benchmarks, and the golden drawing
// files they are checked against.
//
// Goldens live in tests/data/screens/NAME.golden, one recorded drawing call
// a line, rewritten by the switch of tests/support/goldens.h.
#pragma once

#include <cmath>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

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
