#include "geo/distance.h"

#include <cmath>
#include <cstdint>

namespace {

constexpr std::int32_t kEarthRadius = 6370000;     // metres
constexpr double kPi = 3.141592;                   // the seven digits every stored distance was made with
constexpr double kDegreeFactor = 0.005555555555555556;  // 1 / 180
constexpr double kHalf = 0.5;

}  // namespace

double GeoDistance(double lon1, double lon2, double lat1, double lat2, float alt1, float alt2) {
    // One rounding per operation, in this order: stored distances and the
    // trail figures must come out the same to the last bit.
    const double dLon = std::fabs(((lon2 - lon1) * kPi) * kDegreeFactor);
    const double dLat = std::fabs(((lat2 - lat1) * kPi) * kDegreeFactor);
    const double sLat = std::sin(dLat * kHalf);
    const double c1 = std::cos((kPi * lat1) * kDegreeFactor);
    const double c2 = std::cos((kPi * lat2) * kDegreeFactor);
    const double sLon = std::sin(dLon * kHalf);
    const double a = std::fabs(((sLon * sLon) * c2) * c1 + sLat * sLat);
    // Rounding can lift a past 1 for nearly opposite points; the arc sine
    // would then give no number at all.
    const double h = static_cast<double>(2 * kEarthRadius) * std::asin(std::sqrt(std::fmin(a, 1.0)));
    const float dz = alt2 - alt1;
    const float dz2 = dz * dz;
    return std::sqrt(static_cast<double>(dz2) + h * h);
}

double HorizontalDistance(double lon1, double lat1, double lon2, double lat2) {
    return GeoDistance(lon1, lon2, lat1, lat2, 0.0f, 0.0f);
}
