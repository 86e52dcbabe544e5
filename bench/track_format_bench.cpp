// One track line and one backup line of a walking hike: the numbers' text
// is most of what recording a fix costs beside decoding it.
#include <benchmark/benchmark.h>

#include <cstdio>
#include <cstring>
#include <vector>

#include "gps/track_format.h"

namespace {

// Makes 4,096 fixes whose numbers change from one to the next, so that formatting is not measured
// on a single repeated value. Altitude climbs from 500 to 619.7 over 400 fixes and starts again.
std::vector<GpsFix> WalkFixes() {
    std::vector<GpsFix> fixes(4096);
    for (std::size_t k = 0; k < fixes.size(); ++k) {
        GpsFix& fix = fixes[k];
        fix.lon = 126.95 + 0.0000137 * static_cast<double>(k);
        fix.lat = 37.55 + 0.0000091 * static_cast<double>(k);
        fix.altitude = 500.0f + 0.3f * static_cast<float>(k % 400);
        fix.hdop = 0.9f + 0.1f * static_cast<float>(k % 7);
        std::snprintf(fix.dateText, sizeof fix.dateText, "2009-03-12");
        // The hour is fixed, so the times repeat after 3,600 fixes: k = 4,095 gives 21:08:15.
        std::snprintf(fix.timeText, sizeof fix.timeText, "21:%02zu:%02zu", k / 60 % 60, k % 60);
    }
    return fixes;
}

void BM_FormatTrackLine(benchmark::State& state) {
    const std::vector<GpsFix> fixes = WalkFixes();
    TrackLineBuffer buffer;
    std::size_t k = 0;
    for (auto _ : state) {
        // The index wraps round the prepared fixes however many iterations run, and one buffer
        // serves them all. Using the size keeps the call from being optimized away.
        benchmark::DoNotOptimize(FormatTrackLine(fixes[k++ % fixes.size()], buffer).size());
    }
    state.SetItemsProcessed(state.iterations());
}
BENCHMARK(BM_FormatTrackLine);

void BM_FormatBackupTrackLine(benchmark::State& state) {
    // Must not outnumber the fixes from WalkFixes, since the copy loop indexes both by this size.
    std::vector<TrackPoint> points(4096);
    const std::vector<GpsFix> fixes = WalkFixes();
    for (std::size_t k = 0; k < points.size(); ++k) {
        points[k].lon = fixes[k].lon;
        points[k].lat = fixes[k].lat;
        points[k].altitude = fixes[k].altitude;
        // The length is the destination's, so the source text array must be at least as large.
        std::memcpy(points[k].dateText, fixes[k].dateText, sizeof points[k].dateText);
        std::memcpy(points[k].timeText, fixes[k].timeText, sizeof points[k].timeText);
    }
    TrackLineBuffer buffer;
    std::size_t k = 0;
    for (auto _ : state) {
        benchmark::DoNotOptimize(FormatBackupTrackLine(points[k++ % points.size()], buffer).size());
    }
    state.SetItemsProcessed(state.iterations());
}
BENCHMARK(BM_FormatBackupTrackLine);

}  // namespace
