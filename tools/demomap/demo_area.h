// The made-up hiking area of the demo: a hillside with two summits, three
// trails and a few named places, all given in picture pixels of the demo
// map and turned into coordinates by one fixed north-up scale. Everything
// here is arithmetic, so the demo comes out the same on every run.
#pragma once

#include <string>
#include <vector>

constexpr int kDemoWidth = 1200;   // px
constexpr int kDemoHeight = 1000;  // px
constexpr double kDemoWestLon = 127.0;      // degrees at x = 0
constexpr double kDemoNorthLat = 37.65;     // degrees at y = 0
constexpr double kDemoDegPerPixelX = 0.00004;  // about 3.5 m
constexpr double kDemoDegPerPixelY = 0.00003;  // about 3.3 m

struct DemoPoint {
    double x = 0, y = 0;  // picture px
    std::string name;     // UTF-8, empty for a plain vertex
};

struct DemoTrail {
    std::string name;               // UTF-8
    std::vector<DemoPoint> points;  // smoothed path, named places kept
};

struct DemoPlace {
    double x = 0, y = 0;  // picture px
    std::string name;     // UTF-8
    bool summit = false;
};

// Height of the ground in metres at a picture position.
double DemoHeight(double x, double y);
double DemoLon(double x);
double DemoLat(double y);

// The trails, each smoothed through its control points.
std::vector<DemoTrail> DemoTrails();
// The named places (the mark list).
std::vector<DemoPlace> DemoPlaces();
// The stream along the eastern valley, picture px.
std::vector<DemoPoint> DemoStream();
