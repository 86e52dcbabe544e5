// Sunrise and sunset on the day the hike started, and the degrees-minutes-
// seconds text of a coordinate, for the hike summary page.
#pragma once

#include <optional>
#include <string>

#include "core/records.h"

constexpr int kSunrise = 1;  // any other event asks for sunset
constexpr double kDefaultSunLon = 126.95;  // degrees, used while the fix has no longitude
constexpr double kDefaultSunLat = 37.55;

// The local clock hour, in [0, 24), of sunrise (event 1) or sunset (any other
// event) on the date of `start` at (lon, lat), degrees; a `lon` of exactly 0
// (no fix yet) takes the default position for both coordinates. The sun's
// centre on the geometric horizon, local time UT + 9 h. Nothing when the sun
// stays above or below the horizon all day.
std::optional<double> SunEventHours(int event, double lon, double lat, const HikeStart& start);

constexpr int kLongitudeLayout = 1;  // any other layout is the latitude one

// "%03d도 %02d분 %05.2f초" (longitude layout) or " %02d도 %02d분 %05.2f초"
// of `value`, degrees, in the 8-bit Korean code page. Seconds that would
// print as 60.00 carry into the minutes, and 60 minutes into the degrees.
// A negative value is shown as its magnitude after "서경 " (longitude layout)
// or "남위 " (latitude layout), so the two lines still align.
std::string DmsText(double value, int layout);
