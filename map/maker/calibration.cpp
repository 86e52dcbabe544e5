#include "map/maker/calibration.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <vector>

namespace {

bool Usable(const CalibrationPoint& a, const CalibrationPoint& b) {
    return a.pixelX != b.pixelX && a.pixelY != b.pixelY && a.lon != b.lon && a.lat != b.lat;
}

// Up to this many points every pair is tried; beyond it only the points
// nearest each corner of the picture are, which hold the widest pair of any
// real calibration, so 100,000 points take a moment and not minutes.
constexpr std::size_t kEveryPairUpTo = 64;
constexpr std::size_t kPointsPerCorner = 8;

// The indices of the points to pair: all of them, or those farthest out
// along each of the four diagonals (x + y, x - y and their opposites).
std::vector<std::size_t> PairCandidates(std::span<const CalibrationPoint> points) {
    std::vector<std::size_t> all(points.size());
    for (std::size_t i = 0; i < all.size(); ++i) all[i] = i;
    if (points.size() <= kEveryPairUpTo) return all;
    std::vector<std::size_t> picked;
    for (const int sx : {1, -1})
        for (const int sy : {1, -1}) {
            auto key = [&](std::size_t i) {
                return sx * static_cast<long long>(points[i].pixelX) + sy * static_cast<long long>(points[i].pixelY);
            };
            std::vector<std::size_t> order = all;
            std::nth_element(order.begin(), order.begin() + kPointsPerCorner - 1, order.end(),
                             [&](std::size_t a, std::size_t b) { return key(a) > key(b) || (key(a) == key(b) && a < b); });
            picked.insert(picked.end(), order.begin(), order.begin() + kPointsPerCorner);
        }
    std::sort(picked.begin(), picked.end());
    picked.erase(std::unique(picked.begin(), picked.end()), picked.end());
    return picked;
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
    auto consider = [&](std::size_t i, std::size_t j) {
        if (!Usable(points[i], points[j])) return;
        const long long dx = std::llabs(static_cast<long long>(points[i].pixelX) - points[j].pixelX);
        const long long dy = std::llabs(static_cast<long long>(points[i].pixelY) - points[j].pixelY);
        const long long spread = std::min(dx, dy);
        if (spread > bestSpread) bestSpread = spread, bestI = std::min(i, j), bestJ = std::max(i, j);
    };
    const std::vector<std::size_t> candidates = PairCandidates(points);
    for (std::size_t ci = 0; ci < candidates.size(); ++ci)
        for (std::size_t cj = ci + 1; cj < candidates.size(); ++cj) consider(candidates[ci], candidates[cj]);
    // Corner points that all share a row, a column or a position: pair them with every point.
    if (bestSpread < 0 && candidates.size() < points.size())
        for (const std::size_t i : candidates)
            for (std::size_t j = 0; j < points.size(); ++j) consider(i, j);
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
