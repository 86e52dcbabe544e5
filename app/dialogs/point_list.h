// Dialog 129 "등록지점 목록": the points registered during this hike, in the
// order of registration, each with its clock time, the time elapsed since
// the hike started and its name.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

#include "core/platform/platform.h"
#include "core/records.h"
#include "geo/elapsed_time.h"
#include "resources/dialog_ids.h"

// The CP949 line of one point: the first five characters of `timeText`,
// then "(%02d:%02d) %s" of the elapsed hours, the remaining minutes and the
// name, or "(--:--) %s" when `elapsedSeconds` is negative.
std::string PointListLine(const Waypoint& point, std::int32_t elapsedSeconds);

// The seconds from the hike start to the point's date and time, measured in
// given-time mode (the caller switches it on around the walk).
std::int32_t PointElapsedSeconds(const Waypoint& point, const HikeStart& start, HikeClock& clock);

// Shows the list over `owner`; returns when its done button is pressed.
void RunPointListDialog(WindowHandle owner, PointerStore<Waypoint>& points, const HikeStart& start, HikeClock& clock);
