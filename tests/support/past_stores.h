// The two stores an earlier track is read into, created with their usual
// shapes, for the reader's tests and its fuzz target.
#pragma once

#include "gps/past_track.h"

struct PastStores {
    PastStores() {
        CreateStore(points, kPastTrackPointShape.capacity, kPastTrackPointShape.step);
        CreateStore(waypoints, kPastWaypointShape.capacity, kPastWaypointShape.step);
    }
    PointerStore<PastTrackPoint> points;
    PointerStore<PastWaypoint> waypoints;
};
