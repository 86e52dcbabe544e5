/*
 * Checks the arithmetic that places geographic positions on a zoomed and scrolled map bitmap, and
 * the view state behind it, with numbers worked by hand. Two reference points go through
 * ComputeGeoref to give degrees per pixel and the edges of the map; the conversions combine these
 * with the zoom and origin of a view. Zoom steps, drags and arrow keys are only stored in the
 * view, and UpdateViewOrigin, the paint step, works them into the origin. The window is 240 by 268
 * pixels wherever one is passed, which puts its centre at (120, 134).
 */
#include "map/georef.h"

#include <gtest/gtest.h>

#include <atomic>
#include <bit>
#include <cmath>
#include <limits>
#include <thread>

namespace {

// Reference points (100, 200) <-> (127.0, 37.5) and (300, 600) <-> (127.2,
// 37.1) on a 400 x 800 bitmap: 0.2 degrees over 200 px and 0.4 over 400 px.
MapGeoref SampleGeoref(bool swapped = false) {
    MapGeoref g;
    g.ref1PixelX = 100, g.ref1PixelY = 200, g.ref1Lon = 127.0, g.ref1Lat = 37.5;
    g.ref2PixelX = 300, g.ref2PixelY = 600, g.ref2Lon = 127.2, g.ref2Lat = 37.1;
    // Pixel and coordinates are exchanged together, so each pair still describes the same spot and
    // the georeference must come out the same.
    if (swapped) {
        std::swap(g.ref1PixelX, g.ref2PixelX), std::swap(g.ref1PixelY, g.ref2PixelY);
        std::swap(g.ref1Lon, g.ref2Lon), std::swap(g.ref1Lat, g.ref2Lat);
    }
    // The bitmap size has to be set before ComputeGeoref, because the east and south edges depend
    // on it: 126.9 + 400 * 0.001 = 127.3.
    g.bitmapWidth = 400, g.bitmapHeight = 800, g.mapLoaded = 1;
    ComputeGeoref(g);
    return g;
}

// Equal zoom and previousZoom mean that no zoom step is waiting for a paint, so UpdateViewOrigin
// leaves the origin alone unless a test changes something else.
MapView View(double zoom, std::int32_t originX, std::int32_t originY) {
    MapView v;
    v.zoom = zoom, v.previousZoom = zoom, v.originX = originX, v.originY = originY;
    return v;
}

}  // namespace

TEST(Georef, SampleReferencePointsGiveScalesAndEdgesEitherWayRound) {
    for (bool swapped : {false, true}) {
        SCOPED_TRACE(swapped ? "swapped" : "as given");
        const MapGeoref g = SampleGeoref(swapped);
        // Hand calculation, up to double rounding: 127.2 - 127.0 is
        // 0.19999999999999574 in doubles.
        EXPECT_NEAR(g.degPerPixelX, 0.001, 1e-15);
        EXPECT_NEAR(g.degPerPixelY, 0.001, 1e-15);
        // Point 1 lies 100 px from the left edge and 200 px from the top: 127.0 - 0.1 = 126.9 and
        // 37.5 + 0.2 = 37.7.
        EXPECT_NEAR(g.westLon, 126.9, 1e-12);
        EXPECT_NEAR(g.northLat, 37.7, 1e-12);
        EXPECT_NEAR(g.eastLon, 127.3, 1e-12);
        EXPECT_NEAR(g.southLat, 36.9, 1e-12);
    }
    // The scales take max - min, so swapping leaves them bit for bit equal.
    EXPECT_EQ(SampleGeoref().degPerPixelX, SampleGeoref(true).degPerPixelX);
    EXPECT_EQ(SampleGeoref().degPerPixelY, SampleGeoref(true).degPerPixelY);
}

TEST(Georef, TopLeftCornerMapsToOriginAndBack) {
    const MapGeoref g = SampleGeoref();
    const MapView v = View(1.0, 0, 0);
    // Exact comparison works here because the corner is at distance zero from both edges, and
    // scaling zero brings in no rounding.
    const ScreenPos s = GeoToScreen(g, v, g.westLon, g.northLat);
    EXPECT_EQ(s.x, 0.0);
    EXPECT_EQ(s.y, 0.0);
    const GeoPos p = ScreenToGeo(g, v, 0, 0);
    EXPECT_EQ(p.lon, g.westLon);
    EXPECT_EQ(p.lat, g.northLat);
}

TEST(Georef, IntegerFormsRoundOrTruncate) {
    const MapGeoref g = SampleGeoref();
    const MapView v = View(1.0, 0, 0);
    // Reference point 1 sits at bitmap (100, 200); 0.6 px east and 0.4 px
    // south of it the rounded form moves on, the plain form does not.
    const double lon = 127.0 + 0.6 * g.degPerPixelX, lat = 37.5 - 0.4 * g.degPerPixelY;
    // The position falls at (100.6, 200.4). Adding a half before truncating gives 101.1 and 200.9,
    // hence 101 and 200, while truncating alone gives 100 and 200.
    const WindowPixel rounded = GeoToScreenRounded(g, v, lon, lat);
    const WindowPixel plain = GeoToScreenPlain(g, v, lon, lat);
    EXPECT_EQ(rounded.x, 101);
    EXPECT_EQ(rounded.y, 200);
    EXPECT_EQ(plain.x, 100);
    EXPECT_EQ(plain.y, 200);
    // The hit test form has to agree with the rounded form; the plain one would put x at 100.
    const WindowPixel hit = GeoToScreenHitTest(g, v, lon, lat);
    EXPECT_EQ(hit.x, 101);
    EXPECT_EQ(hit.y, 200);
}

TEST(Georef, PixelConversionsRoundTheBitmapPixel) {
    const MapView v = View(2.0, -100, -50);
    // 110 * 2 - 100 = 120 and 92 * 2 - 50 = 134; the way back is (120 + 100) / 2 = 110 and (134 +
    // 50) / 2 = 92.
    const WindowPixel w = BitmapToScreen(v, 110, 92);
    EXPECT_EQ(w.x, 120);
    EXPECT_EQ(w.y, 134);
    const BitmapPixel b = ScreenToBitmap(v, 120, 134);
    EXPECT_EQ(b.x, 110);
    EXPECT_EQ(b.y, 92);
}

TEST(Georef, ZoomConstantsHaveTheirExactBitPatterns) {
    // Comparing bits catches a constant that is off in its last place, which a check with a
    // tolerance would let through.
    EXPECT_EQ(std::bit_cast<std::uint64_t>(kZoomInFactor), 0x3FF4CCCCCCCCCCCDu);
    EXPECT_EQ(std::bit_cast<std::uint64_t>(kZoomOutFactor), 0x3FE89D89D89D89D8u);
    EXPECT_EQ(std::bit_cast<std::uint64_t>(kZoomMin), 0x3F847AE147AE147Bu);
    EXPECT_EQ(kZoomOutFactor, 1.0 / 1.3);
}

TEST(Georef, ZoomStepsAndLimits) {
    struct Case {
        const char* legend;
        double start;
        bool in;
        int steps;
        double expected;
    };
    // A step multiplies the current zoom and then clamps it to 0.01 to 100: 90 * 1.3 = 117 becomes
    // 100, and 0.012 / 1.3 = 0.0092 becomes 0.01. The clamped value is the new starting point, so
    // stepping out from 100 does not return to the 86.5 that came before it.
    static const Case cases[] = {
        {"in at 90 stops at 100, not 117", 90, true, 1, 100.0},
        {"out at 0.012 stops at 0.01", 0.012, false, 1, 0.01},
        {"out from 100 gives 76.92..., not 86.5", 100, false, 1, 100 * 0.7692307692307692},
        {"eighteen in from 1 reach 100", 1.0, true, 18, 100.0},
        {"eighteen out from 1 reach 0.01", 1.0, false, 18, 0.01},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.legend);
        MapView v = View(c.start, 3, 4);
        for (int i = 0; i < c.steps; ++i) c.in ? ZoomIn(v) : ZoomOut(v);
        EXPECT_EQ(v.zoom, c.expected);
        EXPECT_EQ(v.originX, 3);  // zooming leaves the origin to the next paint
        EXPECT_EQ(v.originY, 4);
    }
    MapView v = View(1.0, 0, 0);
    for (int i = 0; i < 17; ++i) ZoomIn(v);
    EXPECT_NEAR(v.zoom, 86.5, 0.05);  // 1.3^17: the limit is one step further
    v = View(1.0, 0, 0);
    for (int i = 0; i < 17; ++i) ZoomOut(v);
    // 1.3^-17 is about 0.0116, still inside the limit; one more step would give 0.0089 and be
    // clamped.
    EXPECT_GT(v.zoom, 0.01);
}

TEST(Georef, PaintZoomsAboutTheWindowCentre) {
    MapView v = View(1.3, 0, 0);
    // A previousZoom that differs from zoom stands for a zoom step taken since the last paint.
    v.previousZoom = 1.0;
    // The bitmap point under the centre has to stay there, so the origin becomes 120 - 120 * 1.3 =
    // -36 and 134 - 134 * 1.3 = -40.2 before the half is added.
    UpdateViewOrigin(v, SampleGeoref(), 240, 268, {});
    EXPECT_EQ(v.originX, -35);  // trunc(-120 * 0.3 + 0.5): -35.5 truncates toward zero
    EXPECT_EQ(v.originY, -39);  // trunc(-134 * 0.3 + 0.5)
    // The paint must bring previousZoom up to date, or the next one would apply the same zoom step
    // again.
    EXPECT_EQ(v.previousZoom, 1.3);
    UpdateViewOrigin(v, SampleGeoref(), 240, 268, {});
    EXPECT_EQ(v.originX, -35);  // zoom unchanged since: nothing moves
}

TEST(Georef, PanInputs) {
    // Two drag steps before one paint: the second replaces the first.
    MapView v = View(1.0, 0, 0);
    // Each step gets the old and the new position. The last one moves by (7, 3), which is what the
    // paint applies; a running sum would give (12, 3).
    PanDragStep(v, 10, 10, 15, 10);
    PanDragStep(v, 15, 10, 22, 13);
    UpdateViewOrigin(v, SampleGeoref(), 240, 268, {});
    EXPECT_EQ(v.originX, 7);
    EXPECT_EQ(v.originY, 3);
    // A paint uses the pending pan up; left in place, it would shift the map again at the next
    // paint.
    EXPECT_EQ(v.panDeltaX, 0);

    // A tap without movement at (50, 60) brings that point to the centre.
    v = View(1.0, 0, 0);
    // The lift changes the origin at once, without a paint: 120 - 50 = 70 and 134 - 60 = 74.
    PanStylusLift(v, 240, 268, 50, 60);
    EXPECT_EQ(v.originX, 70);
    EXPECT_EQ(v.originY, 74);

    struct KeyCase {
        ArrowKey key;
        std::int32_t dx, dy;
    };
    // The picture moves against the arrow: Left pushes it 45 px to the right, which brings the
    // part further west into view.
    static const KeyCase keys[] = {
        {ArrowKey::Left, 45, 0}, {ArrowKey::Up, 0, 45}, {ArrowKey::Right, -45, 0},
        {ArrowKey::Down, 0, -45}, {ArrowKey::Other, 0, 0},
    };
    for (const KeyCase& k : keys) {
        MapView kv;
        PanArrowKey(kv, k.key);
        EXPECT_EQ(kv.panDeltaX, k.dx);
        EXPECT_EQ(kv.panDeltaY, k.dy);
    }
}

TEST(Georef, PaintRecentresOnTheFixOnlyWhenAllowed) {
    const MapGeoref g = SampleGeoref();
    const RecentreInput follow{true, 2, 127.1, 37.3};  // bitmap (200, 400)
    MapView v = View(2.0, 5, 5);
    // This pending pan must be dropped, not added to the recentred origin, which would then be
    // -249.
    v.panDeltaX = 30;
    UpdateViewOrigin(v, g, 240, 268, follow);
    // The fix comes to the centre: 120 - 399.9999999999716 and
    // 134 - 800.0000000000142 (double rounding, checked with Python floats),
    // truncated toward zero.
    EXPECT_EQ(v.originX, -279);
    EXPECT_EQ(v.originY, -666);
    EXPECT_EQ(v.panDeltaX, 0);

    struct Case {
        const char* legend;
        RecentreInput in;
        int mapLoaded;
    };
    // Each case breaks one condition for following the fix, and the pending pan is then applied as
    // usual: 5 + 10 = 15. A longitude of zero counts as no fix.
    const Case held[] = {
        {"auto-move off", {false, 2, 127.1, 37.3}, 1},
        {"touched one fix ago", {true, 1, 127.1, 37.3}, 1},
        {"no fix yet", {true, 2, 0, 37.3}, 1},
        {"no map: the edges are zero", {true, 2, 127.1, 37.3}, 0},
    };
    for (const Case& c : held) {
        SCOPED_TRACE(c.legend);
        MapGeoref gc = g;
        gc.mapLoaded = c.mapLoaded;
        if (!c.mapLoaded) gc = MapGeoref{};
        MapView hv = View(1.0, 5, 6);
        hv.panDeltaX = 10;
        UpdateViewOrigin(hv, gc, 240, 268, c.in);
        EXPECT_EQ(hv.originX, 15);
        EXPECT_EQ(hv.originY, 6);
    }
}

TEST(Georef, SetReferencePointTakesThePixelUnderTheCentre) {
    MapGeoref g = SampleGeoref();
    const MapView v = View(2.0, -100, -50);
    EXPECT_EQ(SetReferencePoint(g, v, 1, 240, 268), ReferencePointResult::Changed);
    EXPECT_EQ(g.ref1PixelX, 110);  // trunc((120 + 100) * 0.5 + 0.5)
    EXPECT_EQ(g.ref1PixelY, 92);   // trunc((134 + 50) * 0.5 + 0.5)
    EXPECT_EQ(g.ref1Lon, 127.0);   // the coordinates stay
    // Recomputed: 0.2 degrees over 300 - 110 px, anchored at point 2.
    EXPECT_EQ(g.degPerPixelX, (127.2 - 127.0) / 190.0);
    // The west edge is now measured from point 2 with the new scale, about 126.884 instead of
    // 126.9, so moving one point shifts the edges as well.
    EXPECT_EQ(g.westLon, 127.2 - 300 * ((127.2 - 127.0) / 190.0));

    EXPECT_STREQ(ReferencePointQuestion(1), "제1기준점을 변경하겠습니까?");
    EXPECT_STREQ(ReferencePointQuestion(2), "제2기준점을 변경하겠습니까?");
}

TEST(Georef, SetReferencePointRefusesAPixelSharedWithTheOtherPoint) {
    struct Case {
        const char* legend;
        std::int32_t originX, originY;  // centre pixel = (120 - originX, 134 - originY) at zoom 1
    };
    // Point 2 is at (300, 600).
    static const Case cases[] = {
        {"same x", 120 - 300, 0},
        {"same y", 0, 134 - 600},
        {"same pixel", 120 - 300, 134 - 600},
    };
    // With origin (-180, 0) the centre is over pixel (300, 134). Sharing x alone is enough for a
    // refusal, since the scale of that axis would be divided by 300 - 300 = 0. A refusal must
    // leave the georeference as it was.
    for (const Case& c : cases) {
        SCOPED_TRACE(c.legend);
        MapGeoref g = SampleGeoref();
        const MapGeoref before = g;
        EXPECT_EQ(SetReferencePoint(g, View(1.0, c.originX, c.originY), 1, 240, 268),
                  ReferencePointResult::SharesPixel);
        EXPECT_EQ(g.ref1PixelX, before.ref1PixelX);
        EXPECT_EQ(g.degPerPixelX, before.degPerPixelX);
        EXPECT_EQ(g.westLon, before.westLon);
    }
}

TEST(Georef, BeforeAnyMapTheOperationsStillRun) {
    MapGeoref g;
    MapView v;
    // A default view has zoom 1 and origin 0, so the centre is over pixel (120, 134). That differs
    // from the unset point 1 on both axes, and the change is accepted without a map.
    EXPECT_EQ(SetReferencePoint(g, v, 2, 240, 268), ReferencePointResult::Changed);
    EXPECT_EQ(g.ref2PixelX, 120);
    EXPECT_EQ(g.ref2PixelY, 134);
    EXPECT_EQ(g.degPerPixelX, 0.0);  // 0 degrees over 120 px, no division by zero
    ZoomIn(v);
    EXPECT_EQ(v.zoom, 1.3);
    ZoomOut(v);
    // The expected value is the product of both factors and not 1.0, because a step in and a step
    // out in doubles need not cancel exactly.
    EXPECT_EQ(v.zoom, 1.3 * 0.7692307692307692);
}

TEST(Georef, UsableReferencePoints) {
    struct Case {
        const char* legend;
        void (*change)(MapGeoref&);
        bool usable;
    };
    // Equal pixels would make the divisor of a scale zero and equal coordinates the scale itself,
    // so the points must differ in both on each axis, and the coordinates must be finite.
    static const Case cases[] = {
        {"sample", [](MapGeoref&) {}, true},
        {"same pixel x", [](MapGeoref& g) { g.ref2PixelX = g.ref1PixelX; }, false},
        {"same pixel y", [](MapGeoref& g) { g.ref2PixelY = g.ref1PixelY; }, false},
        {"same longitude", [](MapGeoref& g) { g.ref2Lon = g.ref1Lon; }, false},
        {"same latitude", [](MapGeoref& g) { g.ref2Lat = g.ref1Lat; }, false},
        {"infinite longitude", [](MapGeoref& g) { g.ref1Lon = INFINITY; }, false},
        {"NaN latitude", [](MapGeoref& g) { g.ref2Lat = NAN; }, false},
        {"pixels 2^32 - 1 apart", [](MapGeoref& g) { g.ref1PixelX = INT32_MIN, g.ref2PixelX = INT32_MAX; }, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.legend);
        MapGeoref g = SampleGeoref();
        c.change(g);
        EXPECT_EQ(ReferencePointsUsable(g), c.usable);
    }
    MapGeoref wide = SampleGeoref();
    // The distance is 2147483647 + 2147483648 = 4294967295 px, more than a 32-bit integer
    // subtraction can hold.
    wide.ref1PixelX = INT32_MIN, wide.ref2PixelX = INT32_MAX;
    ComputeGeoref(wide);
    EXPECT_EQ(wide.degPerPixelX, (127.2 - 127.0) / 4294967295.0);  // formed in 64 bits, no overflow
}

TEST(Georef, FarPositionsSaturateInsteadOfOverflowing) {
    // Converting a NaN or an out-of-range double straight to an integer is undefined in C++.
    // TruncToInt32 gives the nearest limit instead, and INT32_MIN for NaN.
    EXPECT_EQ(TruncToInt32(-35.5), -35);
    EXPECT_EQ(TruncToInt32(2147483647.9), INT32_MAX);
    EXPECT_EQ(TruncToInt32(3e9), INT32_MAX);
    EXPECT_EQ(TruncToInt32(-3e9), INT32_MIN);
    EXPECT_EQ(TruncToInt32(std::numeric_limits<double>::quiet_NaN()), INT32_MIN);

    MapGeoref g = SampleGeoref();
    g.degPerPixelX = g.degPerPixelY = 1e-7;  // a very detailed map at zoom 100
    // The edges keep the sample values, as only the scale was changed. X is about (-179 - 126.9) /
    // 1e-7 * 100 = -3.06e11 and y about (37.7 + 89) / 1e-7 * 100 = 1.27e11, both far outside 32
    // bits.
    const WindowPixel far = GeoToScreenRounded(g, View(100.0, 0, 0), -179.0, -89.0);
    EXPECT_EQ(far.x, INT32_MIN);
    EXPECT_EQ(far.y, INT32_MAX);

    MapView v = View(1.0, INT32_MAX, INT32_MIN);
    // The lift would add 120 to x and 134 - 268 = -134 to y, each pushing past the limit the
    // origin already sits on.
    PanStylusLift(v, 240, 268, 0, 268);
    EXPECT_EQ(v.originX, INT32_MAX);
    EXPECT_EQ(v.originY, INT32_MIN);
    v.panDeltaX = 45;
    UpdateViewOrigin(v, g, 240, 268, {});
    EXPECT_EQ(v.originX, INT32_MAX);
}

TEST(MapTransformBoard, ConcurrentSnapshotsAreWholeCopies) {
    MapTransformBoard board;
    std::atomic<bool> stop{false};
    // The writer publishes equal x and y every time, so a reader that sees them differ has caught
    // a half-written copy.
    std::thread reader([&] {
        while (!stop) {
            const MapTransform t = board.Get();
            ASSERT_EQ(t.view.originX, t.view.originY);  // published together
        }
    });
    MapGeoref g;
    for (int i = 0; i < 2000; ++i) board.Set({g, View(1.0, i, i)});
    // The flag must be set before the join, or the reader would loop on and the join would never
    // return.
    stop = true;
    reader.join();
    EXPECT_EQ(board.Get().view.originX, 1999);
}

// A map across the Greenwich meridian and the equator: positions west and
// south are plain negative degrees, placed and read back like any others.
TEST(Georef, WesternAndSouthernPositionsPlaceTheMarkerAndReadBack) {
    MapGeoref g;
    g.ref1PixelX = 100, g.ref1PixelY = 100, g.ref1Lon = -0.1, g.ref1Lat = 0.1;
    g.ref2PixelX = 300, g.ref2PixelY = 300, g.ref2Lon = 0.1, g.ref2Lat = -0.1;
    g.bitmapWidth = 400, g.bitmapHeight = 400, g.mapLoaded = 1;
    ComputeGeoref(g);
    EXPECT_NEAR(g.westLon, -0.2, 1e-12);
    EXPECT_NEAR(g.southLat, -0.2, 1e-12);
    const MapView v = View(1.0, 0, 0);
    struct Case {
        double lon, lat;
        std::int32_t x, y;
    };
    // The scale is 0.2 / 200 = 0.001 and the top left corner (-0.2, 0.2), so (-0.05, -0.05) lands
    // at x = 0.15 / 0.001 = 150 and y = 0.25 / 0.001 = 250.
    const Case cases[] = {{-0.1, 0.1, 100, 100}, {0.1, -0.1, 300, 300}, {-0.05, -0.05, 150, 250}, {0, 0, 200, 200}};
    for (const Case& c : cases) {
        const WindowPixel p = GeoToScreenRounded(g, v, c.lon, c.lat);
        EXPECT_EQ(p.x, c.x) << c.lon;
        EXPECT_EQ(p.y, c.y) << c.lat;
        const GeoPos back = ScreenToGeo(g, v, c.x, c.y);
        EXPECT_NEAR(back.lon, c.lon, 1e-12);
        EXPECT_NEAR(back.lat, c.lat, 1e-12);
    }
}
