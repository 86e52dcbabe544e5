/*
 * Turns stylus strokes and arrow keys on the map window into panning or, while measuring is on,
 * into a running distance drawn straight onto the window. A stroke begins in StylusDown, continues
 * through StylusMove and ends in StylusUp, with the pen state and last position kept in the
 * window's StylusState. The mode is looked up again at each event, so both branches must leave
 * that state usable. Touching, dragging the map, lifting and handled keys set `fixesSinceTouch`
 * back to zero.
 */
#include "app/stylus.h"

#include "core/cp949.h"
#include "core/text.h"
#include "geo/distance.h"
#include "resources/menu.h"

namespace {

constexpr float kKilometresPerMetre = 0.001f;
constexpr int kCentreTextX = 3;
constexpr int kCentreTextFromBottom = 42;
constexpr int kTotalTextX = 3;
constexpr int kTotalTextY = kCommandBarHeight;  // just below the command bar
constexpr int kStrokeRadius = 2;
constexpr int kKilometreSquareHalf = 3;

// Stylus positions arrive as 16-bit words. Read as signed words, a point
// the stylus reached left of or above the window (a mouse dragged out of
// it) stays a small negative offset instead of a jump of 65536 px.
int SignedWord(int v) { return static_cast<std::int16_t>(static_cast<std::uint16_t>(v)); }

// Marks the point with a square of 6 px centred on it and puts the total to its right.
void DrawTotalAt(DeviceContext* dc, int x, int y, float metres) {
    Rectangle(dc, x - kKilometreSquareHalf, y - kKilometreSquareHalf, x + kKilometreSquareHalf,
              y + kKilometreSquareHalf);
    ExtTextOut(dc, x + 3, y - 7, MeasureTotalText(metres));
}

}  // namespace

MapOverlayState OverlayOf(const MapWindowState& state) {
    MapOverlayState overlay;
    overlay.penDown = state.stylus.penDown;
    overlay.measuring = state.measure.on;
    overlay.measureLon = state.measure.previousLon;
    overlay.measureLat = state.measure.previousLat;
    return overlay;
}

std::u16string CentreDistanceText(int metres) {
    return u"중심거리 " + Utf16FromUtf8(FormatC("%d", metres)) + u"m";
}

std::u16string MeasureTotalText(float metres) {
    return KilometreText(metres, 2);
}

bool AddMeasuredStep(MeasureState& measure, GeoPos to) {
    // A longitude of 0 stands for "no previous point", so the first point of a measurement sets
    // the start and adds no distance.
    if (measure.previousLon != 0) {
        const double step = HorizontalDistance(measure.previousLon, measure.previousLat, to.lon, to.lat);
        measure.totalMetres = static_cast<float>(static_cast<double>(measure.totalMetres) + step);
    }
    // Compares whole kilometres before and after the step: from 980 m to 1015 m the values are 0
    // and 1, so the result is true. A step across several kilometres still reports once.
    const bool passedKilometre = TruncToInt32(measure.previousTotalMetres * kKilometresPerMetre) !=
                                 TruncToInt32(measure.totalMetres * kKilometresPerMetre);
    // Must follow the comparison, which needs the old total.
    measure.previousLon = to.lon;
    measure.previousLat = to.lat;
    measure.previousTotalMetres = measure.totalMetres;
    return passedKilometre;
}

void ToggleMeasuring(MapWindowState& state, SharedSettings& settings) {
    MeasureState& m = state.measure;
    m.on = !m.on;
    m.totalMetres = 0;
    m.previousTotalMetres = 0;
    // Clearing the longitude is enough to make the next point a new start; the old latitude is
    // then not read.
    m.previousLon = 0;
    // Flips `autoMove` on entering and again on leaving, so with no change in between its on/off
    // state comes back.
    settings.Update([](Settings& s) {
        if (s.autoMoveEnabled) s.autoMove = s.autoMove ? 0 : 1;
    });
    // The button flips its own look when pressed; a command from elsewhere
    // must leave it showing the mode too.
    SetCommandButtonState(kCmdMeasure, m.on ? (kButtonEnabled | kButtonChecked) : kButtonEnabled);
}

void StylusDown(WindowHandle window, MapWindowState& state, Hike& hike, int x, int y) {
    x = SignedWord(x);
    y = SignedWord(y);
    StylusState& stylus = state.stylus;
    // A long press is armed only with at least one trail point stored and measuring off.
    if (StoreCount(hike.stores.trailPoints) >= 1 && !state.measure.on) {
        SetTimer(window, kLongPressTimerId, kLongPressDelayMs);
        stylus.longPressArmed = true;
    }
    // Stored as an unsigned word and cast back to signed in StylusMove: -5 is kept as 65531 and
    // read as -5 again.
    stylus.lastX = static_cast<std::uint16_t>(x);
    stylus.lastY = static_cast<std::uint16_t>(y);
    hike.fixesSinceTouch.store(0);
    hike.alarmRepeat.store(0);  // silences a sounding approach alarm
    stylus.penDown = true;

    const Rect client = GetClientRect(window);
    const MapScreen& screen = state.screen;
    const GeoPos touched = ScreenToGeo(screen.georef, screen.view, x, y);
    const GeoPos centre = ScreenToGeo(screen.georef, screen.view, client.right / 2, client.bottom / 2);
    const int metres = TruncToInt32(HorizontalDistance(touched.lon, touched.lat, centre.lon, centre.lat));
    // Without a device context the text is skipped, while the stroke itself has already been
    // recorded.
    if (DeviceContext* dc = GetDC(window)) {
        ExtTextOut(dc, kCentreTextX, client.bottom - kCentreTextFromBottom, CentreDistanceText(metres));
        ReleaseDC(window, dc);
    }
}

void StylusMove(WindowHandle window, MapWindowState& state, Hike& hike, int x, int y) {
    // A pointer that hovers without the stylus down is no stroke.
    if (!state.stylus.penDown) return;
    x = SignedWord(x);
    y = SignedWord(y);
    StylusState& stylus = state.stylus;
    MapScreen& screen = state.screen;
    if (!state.measure.on) {
        // Pans by the way from the last position to this one. The last position must then be moved
        // on, or the next event would apply the same distance again.
        PanDragStep(screen.view, static_cast<std::int16_t>(stylus.lastX), static_cast<std::int16_t>(stylus.lastY), x,
                    y);
        InvalidateRect(window, false);
        stylus.lastX = static_cast<std::uint16_t>(x);
        stylus.lastY = static_cast<std::uint16_t>(y);
        hike.fixesSinceTouch.store(0);
        return;
    }
    // Measuring leaves the view where it is, so points of one stroke are converted with the same
    // transform.
    const GeoPos point = ScreenToGeo(screen.georef, screen.view, x, y);
    const bool passedKilometre = AddMeasuredStep(state.measure, point);
    if (DeviceContext* dc = GetDC(window)) {
        Ellipse(dc, x - kStrokeRadius, y - kStrokeRadius, x + kStrokeRadius, y + kStrokeRadius);
        ExtTextOut(dc, kTotalTextX, kTotalTextY, MeasureTotalText(state.measure.totalMetres));
        if (passedKilometre) DrawTotalAt(dc, x, y, state.measure.totalMetres);
        ReleaseDC(window, dc);
    }
}

void StylusUp(WindowHandle window, MapWindowState& state, Hike& hike, int x, int y) {
    x = SignedWord(x);
    y = SignedWord(y);
    StylusState& stylus = state.stylus;
    // Cancels a press that ended before the timer fired; LongPressFired clears the flag otherwise.
    if (stylus.longPressArmed) {
        KillTimer(window, kLongPressTimerId);
        stylus.longPressArmed = false;
    }
    if (!state.measure.on) {
        const Rect client = GetClientRect(window);
        PanStylusLift(state.screen.view, client.right, client.bottom, x, y);
        // Comes after the lift has changed the view, so the finished position is published. Drag
        // steps in StylusMove only redraw.
        PublishMapTransform(state.screen);
        InvalidateRect(window, true);
    } else if (state.measure.totalMetres != 0) {
        // A tap that measured nothing leaves no mark, since the total is still 0.
        if (DeviceContext* dc = GetDC(window)) {
            DrawTotalAt(dc, x, y, state.measure.totalMetres);
            ReleaseDC(window, dc);
        }
    }
    // From here StylusMove ignores the pointer until the next touch.
    stylus.penDown = false;
    hike.fixesSinceTouch.store(0);
}

void MapKeyDown(WindowHandle window, MapWindowState& state, Hike& hike, const Settings& settings, int key) {
    if (!settings.arrowKeysEnabled) return;
    ArrowKey arrow = ArrowKey::Other;
    switch (key) {
        case kKeyLeft: arrow = ArrowKey::Left; break;
        case kKeyUp: arrow = ArrowKey::Up; break;
        case kKeyRight: arrow = ArrowKey::Right; break;
        case kKeyDown: arrow = ArrowKey::Down; break;
        default: break;
    }
    // Keys other than the four arrows arrive here as Other, and still cause a redraw and reset the
    // counter.
    PanArrowKey(state.screen.view, arrow);
    InvalidateRect(window, true);
    hike.fixesSinceTouch.store(0);
}

void LongPressFired(WindowHandle window, MapWindowState& state) {
    // Stopping the timer here lets it fire once per press.
    KillTimer(window, kLongPressTimerId);
    state.stylus.longPressArmed = false;
}
