// The stylus and the keys on the map: a drag pans the map, lifting the
// stylus brings the lifted-on point to the centre, each touch shows the
// distance from the touched point to the centre, a long press arms the trail
// search, and in measuring mode the stylus draws a measured path with a
// running total. With arrow keys enabled, they pan the map by 45 px.
//
// What is drawn here goes straight onto the window and disappears at the
// next paint. Threads: window thread only; fixesSinceTouch and alarmRepeat
// are shared with the reader and alarm threads, and are only set to 0 here.
#pragma once

#include <cstdint>
#include <string>

#include "core/platform/platform.h"
#include "core/records.h"
#include "core/settings.h"
#include "map/map_view.h"

struct StylusState {
    std::uint16_t lastX = 0, lastY = 0;  // window px of the last stylus down or move
    bool penDown = false;                // from stylus down to up: the paint leaves out its overlays
    bool longPressArmed = false;         // the long-press timer runs
};

struct MeasureState {
    bool on = false;                 // measuring mode, mirrors the check button 40042
    float totalMetres = 0;           // metres along the measured path
    float previousTotalMetres = 0;   // metres, before the last added segment
    double previousLon = 0;          // degrees, the last measured point; 0 = none
    double previousLat = 0;          // degrees
};

// Everything the map window keeps besides the hike: program-wide, window thread.
struct MapWindowState {
    MapScreen screen;
    StylusState stylus;
    MeasureState measure;
};

inline constexpr int kLongPressTimerId = 1;
inline constexpr int kLongPressDelayMs = 1000;

// What the paint needs to know of the stylus.
MapOverlayState OverlayOf(const MapWindowState& state);

// "중심거리 %dm".
std::u16string CentreDistanceText(int metres);
// "%0.2fkm" of a measured total, scaled in single precision.
std::u16string MeasureTotalText(float metres);

// Adds the step from the last measured point to `to` (nothing for the first
// point), keeping the total in single precision. True when the step passed
// a whole kilometre.
bool AddMeasuredStep(MeasureState& measure, GeoPos to);

// Command 40042: measuring mode on or off, the total reset, and auto-move
// flipped with it when auto-move is configured. Nothing is repainted.
void ToggleMeasuring(MapWindowState& state, SharedSettings& settings);

void StylusDown(WindowHandle window, MapWindowState& state, Hike& hike, int x, int y);
void StylusMove(WindowHandle window, MapWindowState& state, Hike& hike, int x, int y);
void StylusUp(WindowHandle window, MapWindowState& state, Hike& hike, int x, int y);
// Every key repaints and counts as a touch while arrow keys are enabled;
// otherwise keys do nothing.
void MapKeyDown(WindowHandle window, MapWindowState& state, Hike& hike, const Settings& settings, int key);
// The long-press timer has fired: it is stopped and disarmed. The trail
// search at (lastX, lastY) follows it.
void LongPressFired(WindowHandle window, MapWindowState& state);
