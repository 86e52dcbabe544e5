// The distance between two positions on the hike's sphere.
#pragma once

// Metres between (lon1, lat1, alt1) and (lon2, lat2, alt2): a haversine
// distance on a sphere of radius 6370000 m with pi taken as 3.141592, plus
// the altitude difference. Degrees, east and north positive; altitudes in
// metres (0, 0 for the horizontal distance). Never negative. Note the order:
// both longitudes, both latitudes, both altitudes.
double GeoDistance(double lon1, double lon2, double lat1, double lat2, float alt1, float alt2);

// Metres between (lon1, lat1) and (lon2, lat2) on the ground: GeoDistance
// with both altitudes 0. Note the order: one position, then the other.
double HorizontalDistance(double lon1, double lat1, double lon2, double lat2);
