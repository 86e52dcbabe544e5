// The records of a hike and the program-wide shared state.
//
// Positions are decimal degrees in the order (longitude, latitude) = (x, y),
// east and north positive. Altitudes are single-precision metres. Texts are
// 8-bit CP949, NUL-terminated, cut to the field size.
#pragma once

#include <array>
#include <atomic>
#include <cstdint>
#include <mutex>

#include "core/guarded.h"
#include "core/pointer_store.h"

// One kept fix of the current hike.
struct TrackPoint {
    double lon = 0;           // degrees
    double lat = 0;           // degrees
    float altitude = 0;       // metres, as received
    char dateText[12] = {};   // "YYYY-MM-DD", local
    char timeText[16] = {};   // "HH:MM:SS", local
};

// One point of an earlier track; an all-zero record separates two files.
struct PastTrackPoint {
    double lon = 0;      // degrees
    double lat = 0;      // degrees
    float altitude = 0;  // metres
};

// A registered point read back from an earlier track's 'p' lines.
struct PastWaypoint {
    char name[64] = {};
    double lon = 0;  // degrees
    double lat = 0;  // degrees
};

// A point registered during this hike.
struct Waypoint {
    char name[68] = {};       // at most 63 bytes
    double lon = 0;           // degrees
    double lat = 0;           // degrees
    float altitude = 0;       // metres
    char dateText[12] = {};   // "YYYY-MM-DD", local
    char timeText[24] = {};   // "HH:MM:SS", local
};

// One vertex of a trail of the loaded map; vertices of one trail are in
// consecutive slots in trail order.
struct TrailPoint {
    double lon = 0;               // degrees
    double lat = 0;               // degrees
    std::uint32_t trailNumber = 0;  // 0 names no trail
    char name[28] = {};           // empty for an unnamed vertex, at most 27 bytes
};

// A place mark of the loaded map, byte for byte the 96-byte file record.
struct MapMark {
    char name[64] = {};
    double lon = 0;                   // degrees
    double lat = 0;                   // degrees
    unsigned char reserved[16] = {};  // kept as read
};
static_assert(sizeof(MapMark) == 96, "MapMark is the 96-byte file record");

// Initial capacities and growth steps of the six stores.
struct StoreShape {
    std::uint32_t capacity;
    std::uint32_t step;
};
constexpr StoreShape kMapMarkShape{21, 10};
constexpr StoreShape kTrailPointShape{501, 200};
constexpr StoreShape kWaypointShape{31, 20};
constexpr StoreShape kTrackPointShape{5001, 500};
constexpr StoreShape kPastTrackPointShape{101, 500};
constexpr StoreShape kPastWaypointShape{31, 20};

// The six stores. TrackPoint: appended and its newest record rewritten by the
// reader thread; read by the window and backup threads under its lock.
// Waypoint: appended by the registration thread; read under its lock.
// The other four are used by the window thread only.
struct Stores {
    PointerStore<MapMark> mapMarks;
    PointerStore<TrailPoint> trailPoints;  // created only while trails are included
    PointerStore<Waypoint> waypoints;
    PointerStore<TrackPoint> trackPoints;
    PointerStore<PastTrackPoint> pastTrackPoints;
    PointerStore<PastWaypoint> pastWaypoints;
};

// Creates every store; the trail store only when `trailsIncluded`.
void CreateStores(Stores& stores, bool trailsIncluded);
// Releases every store that exists.
void ReleaseStores(Stores& stores);

// One alarm target. Written by the window thread (target, trail selection),
// read by the reader thread, `active` cleared by the alarm.
struct TargetSlot {
    std::atomic<double> lon{0};  // degrees
    std::atomic<double> lat{0};  // degrees
    std::atomic<std::int32_t> active{0};  // nonzero while armed
};

// Entry 0: the map target; entries 1..20: the named vertices of the selected trail.
struct TargetList {
    std::array<TargetSlot, 21> entries;
    std::atomic<std::uint32_t> armedTrailCount{0};  // 0..20 trail slots filled
};
constexpr std::uint32_t kMaxArmedTrailSlots = 20;

// The target set with the target button. Written by the window thread, read
// by the reader thread's status line.
struct MapTarget {
    std::atomic<std::int32_t> isSet{0};
    std::atomic<double> lon{0};  // degrees, 0 when none
    std::atomic<double> lat{0};  // degrees
    std::atomic<std::int32_t> screenX{0};  // window px when last computed
    std::atomic<std::int32_t> screenY{0};
};

// A reading of the local clock (date and time).
struct LocalTime {
    int year = 0, month = 0, dayOfWeek = 0, day = 0;
    int hour = 0, minute = 0, second = 0, milliseconds = 0;
};

// The local date and time at which the hike started.
struct HikeStart {
    std::int32_t year = 0, month = 0, day = 0;
    std::int32_t hour = 0, minute = 0, second = 0;
};

// The state of the receiver as decoded from GGA and RMC sentences.
struct PreviousFix {
    double lon = 0, lat = 0, altitude = 0;  // of the latest accepted RMC
};
struct GpsFix {
    double lon = 0;            // degrees, 0 until the first fix
    double lat = 0;            // degrees
    float altitude = 0;        // metres
    float hdop = 0;
    float course = 0;          // degrees, from the last RMC
    char dateText[12] = {};    // "YYYY-MM-DD", local, of the last RMC
    char timeText[16] = {};    // "HH:MM:SS", local, of the last completed fix
    char16_t statusTimeText[15] = {};  // "%2d:%c%c:%c%c" of the last GGA; cleared after each status line
    std::int32_t ggaValid = 0;
    std::int32_t rmcValid = 0;
    float altitudeMax = 0;     // metres
    float altitudeMin = 0;     // metres
    std::int32_t fixChanged = 1;
    PreviousFix previousFix;
};

// The current fix shared between threads. The reader thread decodes into its
// own GpsFix and sets a copy after each line; other threads read a
// consistent copy.
using FixBoard = Guarded<GpsFix>;

// Everything the hike shares between the window, reader and worker threads.
struct Hike {
    Stores stores;
    FixBoard fix;
    TargetList targets;
    MapTarget mapTarget;
    HikeStart start;                               // window thread
    std::atomic<std::uint32_t> selectedTrail{0};   // trailNumber, 0 = none
    std::atomic<std::uint32_t> fixesSinceTouch{0}; // reader +1 per written fix, stylus/keys set 0
    std::atomic<std::int32_t> alarmRepeat{0};      // 0 = silent
};
