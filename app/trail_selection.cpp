/*
 * Finds the trail under a press, asks for a direction and makes that trail the selected one. The
 * right click and the long press meet in one path: it reads the press position from the stylus
 * state, searches the vertex store, asks, and turns the vertices round if wanted before the alarm
 * targets are filled from them. The search and the reversal each take the store's lock for
 * themselves, so this code does not hold it while the question is open.
 */
#include "app/trail_selection.h"

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <vector>

std::uint32_t FindTrailAt(const PointerStore<TrailPoint>& store, const MapGeoref& georef, const MapView& view, int x,
                          int y) {
    std::lock_guard guard(store.lock);
    if (!store.created) return 0;
    const std::uint32_t n = store.count.load(std::memory_order_relaxed);
    for (std::uint32_t i = 1; i <= n; ++i) {
        const TrailPoint& p = StoreAt(store, i);
        // Both differences must stay below 5 px: for a press at x = 100, vertices at 96 to 104
        // match and one at 105 does not.
        const WindowPixel at = GeoToScreenHitTest(georef, view, p.lon, p.lat);
        // 64-bit differences: a vertex far off the map saturates at the
        // int32 edge and must not wrap round into the tolerance.
        if (std::llabs(static_cast<long long>(at.x) - x) < kTrailPickTolerance &&
            std::llabs(static_cast<long long>(at.y) - y) < kTrailPickTolerance) {
            return p.trailNumber;
        }
    }
    return 0;
}

void ReverseTrail(PointerStore<TrailPoint>& store, std::uint32_t trail) {
    std::lock_guard guard(store.lock);
    if (!store.created) return;
    const std::uint32_t n = store.count.load(std::memory_order_relaxed);
    std::uint32_t first = 0, count = 0;
    for (std::uint32_t i = 1; i <= n; ++i) {
        if (StoreAt(store, i).trailNumber != trail) continue;
        if (count == 0) first = i;
        ++count;
    }
    if (count < 2) return;
    std::vector<TrailPoint> copy;
    copy.reserve(count);
    for (std::uint32_t k = 0; k < count; ++k) copy.push_back(StoreAt(store, first + k));
    // Relies on the trail filling consecutive slots; a gap would overwrite another trail's
    // vertices. With first = 5 and count = 3, the copies of slots 5, 6, 7 go to 7, 6, 5.
    for (std::uint32_t k = 0; k < count; ++k) StoreAt(store, first + count - 1 - k) = copy[k];
    // The painting keeps copies keyed by the revision.
    store.revision = NextStoreRevision();
}

void ArmTrailTargets(const PointerStore<TrailPoint>& store, std::uint32_t trail, TargetList& targets) {
    targets.armedTrailCount.store(0);
    ForEachRecord(store, [&](std::uint32_t, const TrailPoint& p) {
        const std::uint32_t armed = targets.armedTrailCount.load(std::memory_order_relaxed);
        // Once 20 slots are filled the walk goes on, but further named vertices are ignored.
        if (p.name[0] == '\0' || p.trailNumber != trail || armed >= kMaxArmedTrailSlots) return;
        TargetSlot& slot = targets.entries[armed + 1];
        slot.lon.store(p.lon);
        slot.lat.store(p.lat);
        slot.active.store(1);
        // Counted once filled: the alarm never checks a half-written slot.
        targets.armedTrailCount.store(armed + 1);
    });
}

void SelectTrailByRightClick(WindowHandle window, MapWindowState& state, Hike& hike, const Settings& settings,
                             const TrailDirectionQuestion& ask, int x, int y) {
    if (StoreCount(hike.stores.trailPoints) == 0 || state.measure.on) return;
    state.stylus.lastX = static_cast<std::uint16_t>(x);
    state.stylus.lastY = static_cast<std::uint16_t>(y);
    SelectTrailByLongPress(window, state, hike, settings, ask);
}

void SelectTrailByLongPress(WindowHandle window, MapWindowState& state, Hike& hike, const Settings& settings,
                            const TrailDirectionQuestion& ask) {
    // Comes before the question, so that the timer cannot fire again while the user is still
    // deciding.
    LongPressFired(window, state);
    // The press position as the drag reads it: a stylus dragged out of the
    // window is a small negative offset, not a position 65536 px away.
    const int x = static_cast<std::int16_t>(state.stylus.lastX);
    const int y = static_cast<std::int16_t>(state.stylus.lastY);
    const std::uint32_t found =
        FindTrailAt(hike.stores.trailPoints, state.screen.georef, state.screen.view, x, y);
    if (found == 0) return;
    switch (ask(window)) {
        case TrailDirection::Forward: hike.selectedTrail.store(found); break;
        case TrailDirection::Reverse:
            hike.selectedTrail.store(found);
            ReverseTrail(hike.stores.trailPoints, found);
            break;
        case TrailDirection::Cancel: break;
    }
    InvalidateRect(window, false);
    // Runs after any reversal, since store order decides which 20 vertices are armed on a trail
    // with more. The selection is read back rather than taken from the hit, because a cancel
    // leaves the earlier trail selected.
    if (settings.approachSound) ArmTrailTargets(hike.stores.trailPoints, hike.selectedTrail.load(), hike.targets);
}
