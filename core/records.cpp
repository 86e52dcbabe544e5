/*
 * Creates and releases the six record stores of a hike as one group, sized by the shape constants;
 * only the trail store's creation is conditional.
 */
#include "core/records.h"

void CreateStores(Stores& stores, bool trailsIncluded) {
    CreateStore(stores.mapMarks, kMapMarkShape.capacity, kMapMarkShape.step);
    if (trailsIncluded) {
        CreateStore(stores.trailPoints, kTrailPointShape.capacity, kTrailPointShape.step);
    } else {
        // Not created: counts as empty; the first append creates it with `step` slots.
        stores.trailPoints.step = kTrailPointShape.step;
    }
    CreateStore(stores.waypoints, kWaypointShape.capacity, kWaypointShape.step);
    CreateStore(stores.trackPoints, kTrackPointShape.capacity, kTrackPointShape.step);
    // The step exceeds the initial capacity: 101 slots at first, 601 after one growth.
    CreateStore(stores.pastTrackPoints, kPastTrackPointShape.capacity, kPastTrackPointShape.step);
    CreateStore(stores.pastWaypoints, kPastWaypointShape.capacity, kPastWaypointShape.step);
}

void ReleaseStores(Stores& stores) {
    ReleaseStore(stores.mapMarks);
    // Also runs when CreateStores skipped this store, so ReleaseStore must accept one with only
    // `step` set.
    ReleaseStore(stores.trailPoints);
    ReleaseStore(stores.waypoints);
    ReleaseStore(stores.trackPoints);
    ReleaseStore(stores.pastTrackPoints);
    ReleaseStore(stores.pastWaypoints);
}
