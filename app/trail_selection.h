// Trail selection: a long press on a trail of the map offers it in dialog
// 133; the chosen direction becomes the selected trail, and with the
// approach sound on its named vertices are armed as alarm targets.
//
// Threads: window thread. The TrailPoint store belongs to the window thread
// (its lock keeps the painting's walk apart); the reader thread's approach
// alarm reads the TargetList while it is refilled here, which may mix old and
// new slots for one fix.
#pragma once

#include <cstdint>
#include <functional>

#include "app/dialogs/trail_direction.h"
#include "app/stylus.h"
#include "core/records.h"
#include "core/settings.h"
#include "map/georef.h"

// A vertex is under the stylus when it lies less than this many window px
// away in x and in y.
inline constexpr int kTrailPickTolerance = 5;  // px

// The trailNumber of the first vertex, in store order, whose hit-test window
// position lies within the pick tolerance of (x, y); 0 when none does. Any
// vertex counts, named or not, so where trails cross the one stored first wins.
std::uint32_t FindTrailAt(const PointerStore<TrailPoint>& store, const MapGeoref& georef, const MapView& view, int x,
                          int y);

// Turns the vertices of `trail` round in place. They lie in consecutive
// slots, so reversing twice gives back the order of the map file.
void ReverseTrail(PointerStore<TrailPoint>& store, std::uint32_t trail);

// Refills TargetList slots 1..20 with the named vertices of `trail` in store
// order (the walking order once reversed), at most 20; slot 0, the map
// target, is left alone. Slots above the new count keep old values but are
// no longer checked.
void ArmTrailTargets(const PointerStore<TrailPoint>& store, std::uint32_t trail, TargetList& targets);

// What the long press asks the user; tests put their own answer in.
using TrailDirectionQuestion = std::function<TrailDirection(WindowHandle owner)>;

// Timer 1 has fired: the timer stops, the trail under the last stylus
// position is searched and, when one is found, offered; forward selects it,
// reverse selects and turns it round, cancel keeps the earlier selection.
// Then the window is repainted without erasing and, with the approach sound
// on, the selected trail's named vertices are armed (after a cancel too).
// A press off every trail does nothing at all.
void SelectTrailByLongPress(WindowHandle window, MapWindowState& state, Hike& hike, const Settings& settings,
                            const TrailDirectionQuestion& ask);

// A desktop's right click at (x, y) chooses a trail as a long press there
// would, where a long press could start (trails on the map, measuring off):
// nobody finds the one-second hold with a mouse.
void SelectTrailByRightClick(WindowHandle window, MapWindowState& state, Hike& hike, const Settings& settings,
                             const TrailDirectionQuestion& ask, int x, int y);
// The map's tooltip, which tells how.
inline constexpr std::u16string_view kMapToolTip = u"등산로 선택: 오른쪽 클릭 또는 1초 누르기";
