/*
 * Keeps the map's georeference and its view in the window up to date. ComputeGeoref derives scales
 * and edges from two reference points, and must run again whenever one of them moves. Zoom, drag
 * and key handlers only record a request in MapView; UpdateViewOrigin turns it into a new origin
 * at the next paint and then clears it. A stylus lift moves the origin at once.
 */
#include "map/georef.h"

#include <algorithm>
#include <cmath>

namespace {

// Origin arithmetic runs in 64 bits and is clamped back, so that a pan or
// a zoom step at an origin already far off the window cannot overflow.
std::int32_t ClampToInt32(std::int64_t v) {
    return static_cast<std::int32_t>(std::clamp<std::int64_t>(v, INT32_MIN, INT32_MAX));
}

// (max - min of the coordinates) / (max - min of the pixels), the pixel
// difference formed in integers (64 bits: two int32 from a file may be as
// far apart as 2^32 - 1) and then converted to double.
double Scale(double a, double b, std::int32_t pa, std::int32_t pb) {
    const std::int64_t pixels = static_cast<std::int64_t>(std::max(pa, pb)) - std::min(pa, pb);
    // A zero span gives scale 0 instead of a division by zero.
    if (pixels == 0) return 0;
    return (std::max(a, b) - std::min(a, b)) / static_cast<double>(pixels);
}

}  // namespace

bool ReferencePointsUsable(const MapGeoref& g) {
    const bool finite = std::isfinite(g.ref1Lon) && std::isfinite(g.ref1Lat) &&
                        std::isfinite(g.ref2Lon) && std::isfinite(g.ref2Lat);
    return finite && g.ref1PixelX != g.ref2PixelX && g.ref1PixelY != g.ref2PixelY &&
           g.ref1Lon != g.ref2Lon && g.ref1Lat != g.ref2Lat;
}

void ComputeGeoref(MapGeoref& g) {
    g.degPerPixelX = Scale(g.ref1Lon, g.ref2Lon, g.ref1PixelX, g.ref2PixelX);
    g.degPerPixelY = Scale(g.ref1Lat, g.ref2Lat, g.ref1PixelY, g.ref2PixelY);
    // Steps back from point 2 to pixel 0: with longitude 127.1 at pixel 1100 and 0.0001 degrees a
    // pixel, the west edge is 126.99. The scales must be set before this, and the west and north
    // edges before the two opposite ones.
    g.westLon = g.ref2Lon - g.ref2PixelX * g.degPerPixelX;
    g.northLat = g.ref2PixelY * g.degPerPixelY + g.ref2Lat;
    g.eastLon = g.bitmapWidth * g.degPerPixelX + g.westLon;
    g.southLat = g.northLat - g.bitmapHeight * g.degPerPixelY;
}

void ZoomIn(MapView& v) {
    // previousZoom is left alone, since UpdateViewOrigin needs the old value to find the ratio.
    const double z = v.zoom * kZoomInFactor;
    v.zoom = kZoomMax < z ? kZoomMax : z;
}

void ZoomOut(MapView& v) {
    const double z = v.zoom * kZoomOutFactor;
    v.zoom = kZoomMin > z ? kZoomMin : z;
}

// Any n other than 1 means point 2, as in SetReferencePoint.
const char* ReferencePointQuestion(int n) {
    return n == 1 ? "제1기준점을 변경하겠습니까?" : "제2기준점을 변경하겠습니까?";
}

ReferencePointResult SetReferencePoint(MapGeoref& g, const MapView& v, int n, std::int32_t W, std::int32_t H) {
    const BitmapPixel centre = ScreenToBitmap(v, W / 2, H / 2);
    const std::int32_t otherX = n == 1 ? g.ref2PixelX : g.ref1PixelX;
    const std::int32_t otherY = n == 1 ? g.ref2PixelY : g.ref1PixelY;
    // Checked before anything is written, so a refusal leaves the georeference as it was.
    if (centre.x == otherX || centre.y == otherY) return ReferencePointResult::SharesPixel;
    if (n == 1) {
        g.ref1PixelX = centre.x;
        g.ref1PixelY = centre.y;
    } else {
        g.ref2PixelX = centre.x;
        g.ref2PixelY = centre.y;
    }
    ComputeGeoref(g);
    return ReferencePointResult::Changed;
}

void UpdateViewOrigin(MapView& v, const MapGeoref& g, std::int32_t W, std::int32_t H, const RecentreInput& in) {
    // Without a map the edges are all zero and re-centring would divide by
    // zero; there is nothing to centre on then anyway.
    const bool recentre = in.autoMove && in.fixesSinceTouch >= 2 && in.fixLon != 0 && g.mapLoaded;
    if (recentre) {
        // The fix's fraction of the map width, in window pixels, is taken from the window centre:
        // a quarter of 1000 px at zoom 2 in a 480 px window gives 240 - 500 = -260. A pending pan
        // is dropped in this branch.
        v.originX = TruncToInt32(static_cast<double>(W / 2) -
                                 (((in.fixLon - g.westLon) / (g.eastLon - g.westLon)) * g.bitmapWidth) * v.zoom);
        v.originY = TruncToInt32(static_cast<double>(H / 2) -
                                 (((in.fixLat - g.northLat) / (g.southLat - g.northLat)) * g.bitmapHeight) * v.zoom);
    } else {
        const std::int64_t x1 = static_cast<std::int64_t>(v.originX) + v.panDeltaX;
        const std::int64_t y1 = static_cast<std::int64_t>(v.originY) + v.panDeltaY;
        // Relative zoom change, exactly 0 when the zoom is unchanged, which leaves a plain pan.
        const double f = v.zoom / v.previousZoom - 1.0;
        // Stretches the origin's distance from the window centre: 100 px right of it, a step from
        // 1.0 to 1.3 adds 30. The pan is applied first, so the zoom acts on the shifted map.
        v.originX = ClampToInt32(x1 + TruncToInt32(static_cast<double>(x1 - W / 2) * f + 0.5));
        v.originY = ClampToInt32(y1 + TruncToInt32(static_cast<double>(y1 - H / 2) * f + 0.5));
    }
    // Without this the same zoom step would be applied again at every paint.
    v.previousZoom = v.zoom;
    v.panDeltaX = 0;
    v.panDeltaY = 0;
}

void PanDragStep(MapView& v, std::int32_t lastX, std::int32_t lastY, std::int32_t x, std::int32_t y) {
    v.panDeltaX = ClampToInt32(static_cast<std::int64_t>(x) - lastX);
    v.panDeltaY = ClampToInt32(static_cast<std::int64_t>(y) - lastY);
}

void PanStylusLift(MapView& v, std::int32_t W, std::int32_t H, std::int32_t x, std::int32_t y) {
    // Lifting at x = 300 in a 480 px window moves the origin by -60. A pending pan is not cleared
    // and still applies at the next paint.
    v.originX = ClampToInt32(static_cast<std::int64_t>(v.originX) + W / 2 - x);
    v.originY = ClampToInt32(static_cast<std::int64_t>(v.originY) + H / 2 - y);
}

void PanArrowKey(MapView& v, ArrowKey key) {
    switch (key) {
        // Sets one axis and leaves the other, so Left and then Up before a paint shift diagonally,
        // while Left twice still shifts 45 px.
        case ArrowKey::Left: v.panDeltaX = kArrowKeyStep; break;
        case ArrowKey::Right: v.panDeltaX = -kArrowKeyStep; break;
        case ArrowKey::Up: v.panDeltaY = kArrowKeyStep; break;
        case ArrowKey::Down: v.panDeltaY = -kArrowKeyStep; break;
        case ArrowKey::Other: break;
    }
}
