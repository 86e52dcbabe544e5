/*
 * Computes the demo's terrain heights, coordinates, trails, places and stream from fixed formulas
 * and control points. Trails and stream are smoothed into dense paths that still pass exactly
 * through their control points, which is why trails meet where they share one. The places repeat
 * some of those positions, so moving a junction or summit means changing it in each list, and in
 * the height formula for a summit.
 */
#include "demo_area.h"

#include <cmath>

namespace {

// A round hill of height 1 at (cx, cy) that falls to about 0.61 at a distance of sigma.
double Bump(double x, double y, double cx, double cy, double sigma) {
    const double dx = x - cx, dy = y - cy;
    return std::exp(-(dx * dx + dy * dy) / (2.0 * sigma * sigma));
}

// Catmull-Rom through the control points, `steps` vertices per span; the
// control points keep their names.
std::vector<DemoPoint> Smooth(const std::vector<DemoPoint>& c, int steps) {
    std::vector<DemoPoint> out;
    for (std::size_t i = 0; i + 1 < c.size(); ++i) {
        // The first and last spans lack an outer neighbour, so the end point is used twice.
        const DemoPoint& p0 = c[i == 0 ? 0 : i - 1];
        const DemoPoint& p1 = c[i];
        const DemoPoint& p2 = c[i + 1];
        const DemoPoint& p3 = c[i + 2 < c.size() ? i + 2 : i + 1];
        for (int s = 0; s < steps; ++s) {
            // Runs from 0 to just below 1, so a span leaves its end point to the next one. At 0
            // the formula gives p1 itself.
            const double t = static_cast<double>(s) / steps, t2 = t * t, t3 = t2 * t;
            DemoPoint p;
            p.x = 0.5 * (2 * p1.x + (-p0.x + p2.x) * t + (2 * p0.x - 5 * p1.x + 4 * p2.x - p3.x) * t2 +
                         (-p0.x + 3 * p1.x - 3 * p2.x + p3.x) * t3);
            p.y = 0.5 * (2 * p1.y + (-p0.y + p2.y) * t + (2 * p0.y - 5 * p1.y + 4 * p2.y - p3.y) * t2 +
                         (-p0.y + 3 * p1.y - 3 * p2.y + p3.y) * t3);
            if (s == 0) p.name = p1.name;
            out.push_back(p);
        }
    }
    // Adds the end point that no span produced, with its name: 8 control points at 10 steps give 7
    // * 10 + 1 = 71 vertices. The list must not be empty, as back() needs an element.
    out.push_back(c.back());
    return out;
}

}  // namespace

// Sums hills, one hollow (the negative term), a small ripple and a slope that drops 40 m over the
// 1000 px from top to bottom. The first two centres are the summits in DemoPlaces.
double DemoHeight(double x, double y) {
    return 160.0 + 520.0 * Bump(x, y, 820, 330, 210) + 300.0 * Bump(x, y, 330, 260, 150) +
           150.0 * Bump(x, y, 600, 700, 260) - 90.0 * Bump(x, y, 1020, 760, 120) +
           25.0 * std::sin(x / 97.0) * std::cos(y / 83.0) - 0.04 * y;
}

double DemoLon(double x) { return kDemoWestLon + x * kDemoDegPerPixelX; }
double DemoLat(double y) { return kDemoNorthLat - y * kDemoDegPerPixelY; }

std::vector<DemoTrail> DemoTrails() {
    return {
        {"보람산 주능선길",
         Smooth({{150, 900, "주차장"}, {260, 830, ""}, {380, 700, "약수터"}, {470, 610, ""}, {560, 520, "삼거리"},
                 {660, 455, ""}, {745, 385, ""}, {820, 330, "보람봉"}},
                10)},
        {"매봉 갈림길",
         Smooth({{560, 520, "삼거리"}, {480, 430, ""}, {400, 335, ""}, {330, 260, "매봉"}}, 10)},
        {"계곡길",
         Smooth({{820, 330, "보람봉"}, {900, 470, ""}, {960, 600, "대피소"}, {1010, 760, ""}, {1080, 905, "계곡입구"}},
                10)},
    };
}

std::vector<DemoPlace> DemoPlaces() {
    return {
        {820, 330, "보람봉", true},   {330, 260, "매봉", true},       {380, 700, "약수터", false},
        {960, 600, "대피소", false},  {150, 900, "주차장", false},    {1080, 905, "계곡입구", false},
        {640, 180, "전망바위", false},
    };
}

std::vector<DemoPoint> DemoStream() {
    return Smooth({{1190, 560, ""}, {1120, 640, ""}, {1050, 740, ""}, {1060, 860, ""}, {1130, 990, ""}}, 12);
}
