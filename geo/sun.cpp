#include "geo/sun.h"

#include <cmath>
#include <cstdint>

#include "core/text.h"

namespace {

constexpr double kDegToRad = 0.0174532925;
constexpr double kRadToDeg = 57.29577957855229;
constexpr double kAnomalyPi = 3.14159265;  // the mean-anomaly correction's own pi
constexpr double kZenith = 90.0;           // degrees: the sun's centre on the horizon
constexpr double kTimeZone = 9.0;          // hours east of UT

// x into [0, m).
double Normalise(double x, double m) { return x >= 0 ? std::fmod(x, m) : std::fmod(x, m) + m; }

std::int64_t FloorDiv(std::int64_t a, std::int64_t b) {
    const std::int64_t q = a / b;
    return (a % b != 0 && (a < 0) != (b < 0)) ? q - 1 : q;
}

// The unit words in the 8-bit Korean code page: 도 분 초.
constexpr char kDo[] = "\xB5\xB5";
constexpr char kBun[] = "\xBA\xD0";
constexpr char kCho[] = "\xC3\xCA";
constexpr char kSeogyeong[] = "\xBC\xAD\xB0\xE6 ";  // "서경 ": west of Greenwich
constexpr char kNamwi[] = "\xB3\xB2\xC0\xA7 ";      // "남위 ": south of the equator

}  // namespace

std::optional<double> SunEventHours(int event, double lon, double lat, const HikeStart& start) {
    if (lon == 0.0) {
        lon = kDefaultSunLon;
        lat = kDefaultSunLat;
    }
    const std::int64_t y = start.year, mo = start.month, d = start.day;
    const std::int64_t n1 = FloorDiv(275 * mo, 9);
    const std::int64_t n2 = FloorDiv(mo + 9, 12);
    const std::int64_t n3 = 1 + FloorDiv(y - 4 * FloorDiv(y, 4) + 2, 3);
    const double n = static_cast<double>(n1 - n2 * n3 + d - 30);

    const double lngHour = lon / 15;
    const double t = event == kSunrise ? n + (6 - lngHour) / 24 : n + (18 - lngHour) / 24;
    const double m = 0.9856 * t - 3.289;
    double l = m + 1.916 * std::sin(m * kAnomalyPi / 180) + 0.020 * std::sin(2 * m * kAnomalyPi / 180) +
               282.634;
    l = Normalise(l, 360);

    double ra = kRadToDeg * std::atan(0.91764 * std::tan(l * kDegToRad));
    ra = Normalise(ra, 360);
    ra = ra + (std::floor(l / 90) * 90 - std::floor(ra / 90) * 90);
    ra = ra / 15;

    const double sinDec = 0.39782 * std::sin(l * kDegToRad);
    const double cosDec = std::cos(std::asin(sinDec));
    const double cosH = (std::cos(kZenith * kDegToRad) - sinDec * std::sin(lat * kDegToRad)) /
                        (cosDec * std::cos(lat * kDegToRad));
    // Beyond 1 the sun never reaches the horizon that day (below 1 it never
    // leaves it); the arc cosine has no value there.
    if (!(std::fabs(cosH) <= 1)) return std::nullopt;

    double h = event == kSunrise ? 360 - kRadToDeg * std::acos(cosH) : kRadToDeg * std::acos(cosH);
    h = h / 15;
    const double localMean = h + ra - 0.06571 * t - 6.622;
    const double ut = Normalise(localMean - lngHour, 24);
    const double hours = std::fmod(ut + kTimeZone, 24);
    if (!std::isfinite(hours)) return std::nullopt;
    return hours;
}

std::string DmsText(double value, int layout) {
    // A Korean reader reads a western or southern coordinate by its
    // hemisphere, never as a negative angle.
    if (value < 0) return (layout == kLongitudeLayout ? kSeogyeong : kNamwi) + DmsText(-value, layout);
    if (value == 0) value = 0;  // -0.0 would print its sign in the seconds
    // Only a damaged fix gets here with a value no coordinate has (too large,
    // or NaN); keep the integer conversions below defined for it.
    if (!(value < 1e9)) value = std::isnan(value) ? 0.0 : 1e9 - 1;
    int d = static_cast<int>(value);
    const double mf = (value - d) * 60;
    int m = static_cast<int>(mf);
    double s = (mf - m) * 60;
    if (s >= 59.995) {  // the smallest value "%05.2f" prints as 60.00
        m = m + 1;
        s = 0;
    }
    if (m == 60) {
        d = d + 1;
        m = 0;
    }
    if (layout == kLongitudeLayout) {
        return FormatC("%03d%s %02d%s %05.2f%s", d, kDo, m, kBun, s, kCho);
    }
    return FormatC(" %02d%s %02d%s %05.2f%s", d, kDo, m, kBun, s, kCho);
}
