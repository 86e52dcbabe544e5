// The hike summary page (dialog 130, "이모 저모"): sixteen lines of times,
// sun, position, altitudes, ascent and descent, lengths, counts, battery and
// memory, all taken once when the page opens.
//
// Threads: the page runs on the window thread. It reads the TrackPoint store
// under the store's lock while the reader thread may append to it.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "core/platform/platform.h"
#include "core/records.h"
#include "geo/elapsed_time.h"
#include "screens/list_page.h"

// What the statistics of the kept track add up to.
struct TrackStatistics {
    double length3d = 0;     // metres, altitude differences included
    double length2d = 0;     // metres, horizontal
    float ascent = 0;        // metres, every rise between visited points, from 0 m
    float descent = 0;       // metres, every fall
    std::uint32_t visited = 0;  // points visited
};

// Everything the page shows, read by the caller at the opening.
struct SummaryInputs {
    LocalTime now;                      // the local clock at the opening
    HikeStart start;
    GpsFix fix;                         // a snapshot of the current fix
    TrackStatistics track;
    std::uint32_t trackPointCount = 0;  // kept TrackPoints
    std::uint32_t recordedFixCount = 0; // fixes written to the track file since start
    std::uint32_t pastTrackPointCount = 0;
    std::uint32_t trailPointCount = 0;
    bool batteryPresent = true;         // false on a machine without a battery
    int batteryPercent = 255;           // 0..100, 255 when unknown
    std::uint64_t freeMemoryBytes = 0;  // bytes of available physical memory
};

constexpr int kBatteryUnknown = kBatteryPercentUnknown;

// The step with which statistics and the profile walk the TrackPoints:
// about a thousand points are visited whatever the length of the hike.
constexpr std::uint32_t SampleStep(std::uint32_t count) { return 1 + count / 1000; }

// Walks indices 1, 1 + s, 1 + 2s, ... below the store's count (the newest
// point follows the live fix and is never visited), re-reading the count
// for step and bound after each point. `visit(index, point)` runs under the
// store's lock.
template <typename Visit>
void ForEachSampledTrackPoint(const PointerStore<TrackPoint>& store, Visit&& visit) {
    std::lock_guard guard(store.lock);
    if (!store.created) return;
    for (std::uint32_t i = 1; i < store.count.load(std::memory_order_relaxed);
         i += SampleStep(store.count.load(std::memory_order_relaxed))) {
        visit(i, static_cast<const TrackPoint&>(*store.items[i]));
    }
}

// Lengths, ascent and descent over the sampled TrackPoints. The first
// visited point is compared with 0 m, so ascent - descent is the altitude
// of the last visited point.
TrackStatistics SampleTrackStatistics(const PointerStore<TrackPoint>& store);

// "(오전) h시" / "(오후) h시" of a 0..23 hour: 0 reads 12, 13 reads 1.
std::u16string TwelveHourText(int hour);

// The sixteen lines in order. Measures the elapsed time through
// SecondsSinceHikeStart in clock mode, after storing `now` as the clock
// reading.
std::vector<std::u16string> SummaryLines(const SummaryInputs& in, HikeClock& clock);

// The page's dialog procedure over the program's hike.
struct SummarySources {
    Hike& hike;
    HikeClock& clock;
    std::uint32_t recordedFixCount = 0;
};
bool SummaryPageProc(WindowHandle dialog, const Message& message, SummarySources& sources);

// Reads the clock, the stores, the fix, battery and memory as the page does
// at its opening.
SummaryInputs ReadSummaryInputs(SummarySources& sources);
