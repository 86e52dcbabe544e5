// Bytes as an earlier track file. The first byte picks the settings and the
// size of the pieces the reader is handed; reading in pieces must give
// exactly what reading the whole file at once gives. Whatever the file
// holds, the altitude profile then draws each of its earlier tracks (on a
// recording, the sanitizers watching the pixel arithmetic).
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <string_view>

#include "core/platform/recording_backend.h"
#include "gps/past_track.h"
#include "screens/altitude_profile.h"
#include "tests/support/past_stores.h"

namespace {

// Compares the counts first, so that every index valid in `a` is also valid in `b`; records are
// numbered from 1.
bool Same(const PastStores& a, const PastStores& b) {
    if (StoreCount(a.points) != StoreCount(b.points)) return false;
    if (StoreCount(a.waypoints) != StoreCount(b.waypoints)) return false;
    for (std::uint32_t i = 1; i <= StoreCount(a.points); ++i) {
        const PastTrackPoint& x = StoreAt(a.points, i);
        const PastTrackPoint& y = StoreAt(b.points, i);
        // Coordinates are compared by their bits: with != a NaN would differ from itself, and 0.0
        // would pass for -0.0.
        if (std::memcmp(&x.lon, &y.lon, sizeof x.lon) != 0 ||
            std::memcmp(&x.lat, &y.lat, sizeof x.lat) != 0 || x.altitude != y.altitude) {
            return false;
        }
    }
    for (std::uint32_t i = 1; i <= StoreCount(a.waypoints); ++i) {
        const PastWaypoint& x = StoreAt(a.waypoints, i);
        const PastWaypoint& y = StoreAt(b.waypoints, i);
        if (std::memcmp(x.name, y.name, sizeof x.name) != 0 || x.lon != y.lon || x.lat != y.lat) {
            return false;
        }
        // Checking `a` alone is enough, since the memcmp above found the whole name field of `b`
        // equal.
        if (x.name[sizeof x.name - 1] != '\0') return false;
    }
    return true;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    if (size == 0) return 0;
    const std::uint8_t control = data[0];
    const std::string_view bytes(reinterpret_cast<const char*>(data + 1), size - 1);
    PastTrackOptions options;
    options.pastTrackInterval = control & 0x07;
    options.pastPointsIncluded = (control & 0x08) != 0;
    const std::size_t piece = 1 + (control >> 4) * 17;

    PastStores whole;
    const PastTrackResult a = ReadPastTrackBytes(bytes, options, whole.points, whole.waypoints);

    PastStores pieces;
    PastTrackReader reader(options, pieces.points, pieces.waypoints);
    for (std::size_t pos = 0; pos < bytes.size(); pos += piece) {
        if (!reader.Feed(bytes.substr(pos, piece))) break;
    }
    const PastTrackResult b = reader.Finish();

    if (a.outcome != b.outcome || a.trackLines != b.trackLines || a.pointsAdded != b.pointsAdded ||
        a.waypointsAdded != b.waypointsAdded || !Same(whole, pieces)) {
        std::abort();
    }
    if (a.outcome == PastTrackOutcome::Read && StoreCount(whole.points) != a.pointsAdded) std::abort();

    static RecordingBackend* backend = new RecordingBackend;
    static WindowHandle window = [] {
        WindowShape shape;
        shape.proc = [](WindowHandle w, const Message& m) -> std::intptr_t { return DefWindowProc(w, m); };
        WindowHandle made = CreateMainWindow(shape);
        SetClientSize(made, 240, 268);
        return made;
    }();
    PastSegmentCursor cursor;
    const ProfileFix fix{127.0, 37.5, 500, 0, 0};
    while (CanDrawNextEarlierTrack(whole.points, cursor)) {
        DeviceContext* dc = GetDC(window);
        DrawNextEarlierTrack(dc, 240, 268, whole.points, cursor, fix);
        ReleaseDC(window, dc);
        backend->TakeDrawing(window);
    }
    return 0;
}
