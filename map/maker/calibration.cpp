/*
 * Picks the two calibration points that fix the map's scale and measures how well the others
 * agree. Each axis is treated as linear and independent, so a pair must differ in both pixel and
 * both geographic coordinates.
 */
#include "map/maker/calibration.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>

namespace {

bool Usable(const CalibrationPoint& a, const CalibrationPoint& b) {
    return a.pixelX != b.pixelX && a.pixelY != b.pixelY && a.lon != b.lon && a.lat != b.lat;
}

}  // namespace

// With a.lon 126, b.lon 128 and pixels 100 and 300, longitude 127 gives 100 + 0.5 * 200 = 200.
// Equal coordinates would divide by zero.
void PixelOfPosition(const ReferencePair& pair, double lon, double lat, double& px, double& py) {
    const CalibrationPoint& a = pair.first;
    const CalibrationPoint& b = pair.second;
    px = a.pixelX + (lon - a.lon) / (b.lon - a.lon) * (b.pixelX - a.pixelX);
    py = a.pixelY + (lat - a.lat) / (b.lat - a.lat) * (b.pixelY - a.pixelY);
}

bool ChooseReferencePair(std::span<const CalibrationPoint> points, ReferencePair& out) {
    long long bestSpread = -1;
    std::size_t bestI = 0, bestJ = 0;
    for (std::size_t i = 0; i < points.size(); ++i) {
        for (std::size_t j = i + 1; j < points.size(); ++j) {
            if (!Usable(points[i], points[j])) continue;
            const long long dx = std::llabs(static_cast<long long>(points[i].pixelX) - points[j].pixelX);
            const long long dy = std::llabs(static_cast<long long>(points[i].pixelY) - points[j].pixelY);
            // The weaker axis decides: offsets of 900 and 10 score 10 and lose to 300 and 200.
            const long long spread = std::min(dx, dy);
            if (spread > bestSpread) bestSpread = spread, bestI = i, bestJ = j;
        }
    }
    // Fewer than two points, or no usable pair, leaves `out` untouched.
    if (bestSpread < 0) return false;
    out = {};
    out.first = points[bestI];
    out.second = points[bestJ];
    for (std::size_t k = 0; k < points.size(); ++k) {
        if (k == bestI || k == bestJ) continue;
        double px = 0, py = 0;
        PixelOfPosition(out, points[k].lon, points[k].lat, px, py);
        const double error = std::hypot(px - points[k].pixelX, py - points[k].pixelY);
        if (error > out.worstErrorPx) {
            out.worstErrorPx = error;
            out.worstLabel = points[k].label;
        }
    }
    return true;
}
