// The georeference that ties the map bitmap to coordinates (MapGeoref) and
// the view that ties the bitmap to the window (MapView), with every
// conversion between positions, bitmap pixels and window pixels, zooming,
// panning and the re-centring of each paint.
//
// The map is north-up: x grows east, y grows south; longitude is linear in x
// and latitude in y. Formulas are evaluated operation by operation in double
// precision, in the order written, so that positions come out the same on
// every build. An int32 difference such as x - originX is formed in integers
// and only then converted to double.
//
// Threads: both records are written on the window thread only. The reader
// thread places the live marker from a copy taken through MapTransformBoard,
// never from the window thread's records themselves.
#pragma once

#include <algorithm>
#include <cstdint>

#include "core/guarded.h"

// Filled by a map load and by ComputeGeoref; all zero until the first load.
struct MapGeoref {
    std::int32_t ref1PixelX = 0, ref1PixelY = 0;  // bitmap px of reference point 1
    std::int32_t ref2PixelX = 0, ref2PixelY = 0;  // bitmap px of reference point 2
    double ref1Lon = 0, ref1Lat = 0;              // degrees, reference point 1
    double ref2Lon = 0, ref2Lat = 0;              // degrees, reference point 2
    std::int32_t bitmapWidth = 0, bitmapHeight = 0;  // bitmap px
    double degPerPixelX = 0;  // degrees of longitude per bitmap px
    double degPerPixelY = 0;  // degrees of latitude per bitmap px
    double westLon = 0;       // degrees, at bitmap x = 0
    double northLat = 0;      // degrees, at bitmap y = 0
    double eastLon = 0;       // degrees, at bitmap x = bitmapWidth
    double southLat = 0;      // degrees, at bitmap y = bitmapHeight
    int mapLoaded = 0;        // 1 from the first successful load on

    bool operator==(const MapGeoref&) const = default;
};

struct MapView {
    double zoom = 1.0;          // window px per bitmap px, 0.01 .. 100
    double previousZoom = 1.0;  // the zoom of the previous paint
    std::int32_t originX = 0, originY = 0;      // window px of the bitmap's top-left corner
    std::int32_t panDeltaX = 0, panDeltaY = 0;  // window px of shift requested since the last paint

    bool operator==(const MapView&) const = default;
};

struct ScreenPos {  // window px, unrounded
    double x = 0, y = 0;
};
struct WindowPixel {  // window px
    std::int32_t x = 0, y = 0;
};
struct BitmapPixel {  // bitmap px
    std::int32_t x = 0, y = 0;
};
struct GeoPos {  // degrees
    double lon = 0, lat = 0;
};

constexpr double kZoomInFactor = 1.3;                  // 0x3FF4CCCCCCCCCCCD
constexpr double kZoomOutFactor = 0.7692307692307692;  // 0x3FE89D89D89D89D8, the computed 1.0 / 1.3
constexpr double kZoomMax = 100.0;
constexpr double kZoomMin = 0.01;                      // 0x3F847AE147AE147B
constexpr std::int32_t kArrowKeyStep = 45;             // window px per arrow key

// a + b held in the int32 range: window positions far off the map saturate
// instead of wrapping.
inline std::int32_t SaturatingAdd(std::int32_t a, std::int32_t b) {
    return static_cast<std::int32_t>(std::clamp<std::int64_t>(std::int64_t{a} + b, INT32_MIN, INT32_MAX));
}

// Truncation toward zero into int32. A value beyond the int32 range (a
// position far off the map at a high zoom) saturates and NaN gives INT32_MIN,
// so a wild coordinate lands far outside the window instead of being
// undefined behaviour.
inline std::int32_t TruncToInt32(double v) {
    // Two selects the compiler makes branch-free (NaN fails the first test).
    v = v > -2147483648.0 ? v : -2147483648.0;
    v = v < 2147483647.0 ? v : 2147483647.0;
    return static_cast<std::int32_t>(v);
}

// Window position of a geographic position, unrounded. Before the first
// map load the scales are 0 and the result is meaningless (infinite or NaN,
// which the integer forms turn into far-off pixels): draw nothing that
// needs it while mapLoaded is 0.
inline ScreenPos GeoToScreen(const MapGeoref& g, const MapView& v, double lon, double lat) {
    return {((lon - g.westLon) / g.degPerPixelX) * v.zoom + v.originX,
            ((g.northLat - lat) / g.degPerPixelY) * v.zoom + v.originY};
}
// The rounded integer form: trunc(sx + 0.5), trunc(sy + 0.5).
inline WindowPixel GeoToScreenRounded(const MapGeoref& g, const MapView& v, double lon, double lat) {
    const ScreenPos s = GeoToScreen(g, v, lon, lat);
    return {TruncToInt32(s.x + 0.5), TruncToInt32(s.y + 0.5)};
}
// The plain integer form: trunc(sx), trunc(sy).
inline WindowPixel GeoToScreenPlain(const MapGeoref& g, const MapView& v, double lon, double lat) {
    const ScreenPos s = GeoToScreen(g, v, lon, lat);
    return {TruncToInt32(s.x), TruncToInt32(s.y)};
}
// The rounded form the trail hit test uses: its x multiplies by the
// reciprocal of the scale instead of dividing, which can differ in the last
// bit and so by one pixel at a rounding edge.
inline WindowPixel GeoToScreenHitTest(const MapGeoref& g, const MapView& v, double lon, double lat) {
    const double sx = ((lon - g.westLon) * (1.0 / g.degPerPixelX)) * v.zoom + v.originX;
    const double sy = ((g.northLat - lat) / g.degPerPixelY) * v.zoom + v.originY;
    return {TruncToInt32(sx + 0.5), TruncToInt32(sy + 0.5)};
}

// Geographic position under a window pixel.
inline GeoPos ScreenToGeo(const MapGeoref& g, const MapView& v, std::int32_t x, std::int32_t y) {
    const double dx = static_cast<double>(static_cast<std::int64_t>(x) - v.originX);
    const double dy = static_cast<double>(static_cast<std::int64_t>(y) - v.originY);
    return {(dx * (1.0 / v.zoom)) * g.degPerPixelX + g.westLon,
            g.northLat - (dy * (1.0 / v.zoom)) * g.degPerPixelY};
}

// Window pixel of a bitmap pixel (the reference points are drawn with it).
inline WindowPixel BitmapToScreen(const MapView& v, std::int32_t px, std::int32_t py) {
    return {TruncToInt32(px * v.zoom + v.originX + 0.5), TruncToInt32(py * v.zoom + v.originY + 0.5)};
}
// Bitmap pixel under a window pixel.
inline BitmapPixel ScreenToBitmap(const MapView& v, std::int32_t x, std::int32_t y) {
    const double dx = static_cast<double>(static_cast<std::int64_t>(x) - v.originX);
    const double dy = static_cast<double>(static_cast<std::int64_t>(y) - v.originY);
    return {TruncToInt32(dx * (1.0 / v.zoom) + 0.5), TruncToInt32(dy * (1.0 / v.zoom) + 0.5)};
}

// True when the two reference points can carry a scale: distinct pixel x,
// distinct pixel y, finite and distinct coordinates. Any other pair would
// make a scale of 0/0, x/0 or 0, and every conversion would divide by zero.
bool ReferencePointsUsable(const MapGeoref& g);

// Recomputes degPerPixelX/Y and the four edges from the reference points and
// the bitmap size. The scales are positive whichever point lies further east
// or north; the edges are anchored at reference point 2. Callers make sure
// ReferencePointsUsable holds; without it the scales come out 0 or NaN, but
// nothing here divides by zero.
void ComputeGeoref(MapGeoref& g);

// Zoom by one step, clamped to 0.01 .. 100. The origin stays; the next
// paint turns the change into a zoom about the window centre.
void ZoomIn(MapView& v);
void ZoomOut(MapView& v);

// "제1기준점을 변경하겠습니까?" (n = 1) or "제2기준점을 변경하겠습니까?" (n = 2),
// UTF-8; asked (caption "확인", Yes/No) before SetReferencePoint.
const char* ReferencePointQuestion(int n);
// Refusal of a change that would leave the reference points unusable
// (caption "에러"), also shown for a map file whose points are unusable.
inline constexpr const char* kBadReferencePointsText = "기준점 좌표가 잘못되었습니다.";

enum class [[nodiscard]] ReferencePointResult {
    Changed,       // the pixel was moved and the georeference recomputed
    SharesPixel,   // refused: both points would share a pixel x or y; nothing changed
};
// Moves reference point n (1 or 2) to the bitmap pixel under the window
// centre (W/2, H/2) and recomputes the georeference; its coordinates stay.
// The caller asks ReferencePointQuestion first and repaints after a change.
// Runs before a map is loaded too (the georeference is all zero then).
ReferencePointResult SetReferencePoint(MapGeoref& g, const MapView& v, int n, std::int32_t W, std::int32_t H);

// What decides whether a paint re-centres the view on the current fix.
struct RecentreInput {
    bool autoMove = false;             // the live auto-move switch
    std::uint32_t fixesSinceTouch = 0; // fixes written since the user last touched the map
    double fixLon = 0, fixLat = 0;     // degrees, current fix; lon 0 = no fix yet
};
// First step of every map paint in a W x H window: re-centre on the fix
// when auto-move is on, the user has not touched the map for two fixes and
// a fix and a map exist; otherwise apply the pending pan and turn a zoom
// change into a zoom about the window centre. Clears the pan and records
// the zoom as previousZoom.
void UpdateViewOrigin(MapView& v, const MapGeoref& g, std::int32_t W, std::int32_t H, const RecentreInput& in);

// The pan inputs change the view only; the stylus and key handlers also set
// fixesSinceTouch to 0 and invalidate the window (a drag without erasing,
// a lift and a key with erasing).
//
// A drag step from (lastX, lastY) to (x, y): the pending shift is replaced,
// not added, so a step that no paint has used yet is superseded.
void PanDragStep(MapView& v, std::int32_t lastX, std::int32_t lastY, std::int32_t x, std::int32_t y);
// Stylus lifted at (x, y): that point of the map comes to the window centre.
void PanStylusLift(MapView& v, std::int32_t W, std::int32_t H, std::int32_t x, std::int32_t y);

enum class ArrowKey { Left, Up, Right, Down, Other };
// A key with arrow keys enabled: an arrow sets the pending shift to 45 px
// (left/up show more of the west/north); any other key changes nothing.
void PanArrowKey(MapView& v, ArrowKey key);

// The georeference and view as the reader thread sees them: the window
// thread sets a copy after each change (a paint, a load, a reference
// point change) and the reader takes a consistent copy for its marker.
struct MapTransform {
    MapGeoref georef;
    MapView view;
};
using MapTransformBoard = Guarded<MapTransform>;
