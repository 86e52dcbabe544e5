#include "screens/trail_progress.h"

#include <gtest/gtest.h>

#include "core/cp949.h"
#include "core/platform/recording_backend.h"
#include "tests/screens/screen_fixtures.h"

namespace {

using screens_test::AddTrailPoint;
using screens_test::Golden;
using screens_test::RecordedCanvas;

std::vector<std::string> U8(const std::vector<std::u16string>& lines) {
    std::vector<std::string> out;
    for (const auto& l : lines) out.push_back(Utf8FromUtf16(l));
    return out;
}

// A map of 0.0001 degrees a pixel with its north-west corner at 127.0 E,
// 37.6 N, and trail 2 of seven vertices walked from the car park (stored
// last) to the summit (stored first) between trails 1 and 3.
struct TrailScene {
    PointerStore<TrailPoint> store;
    MapGeoref georef;
    double fixLon = 127.0041, fixLat = 37.5871;  // nearest to vertex 5
    TrailScene() {
        CreateStore(store, kTrailPointShape.capacity, kTrailPointShape.step);
        georef.westLon = 127.0;
        georef.northLat = 37.6;
        georef.degPerPixelX = 0.0001;
        georef.degPerPixelY = 0.0001;
        georef.mapLoaded = 1;
        AddTrailPoint(store, 127.010, 37.580, 1, "다른길");
        AddTrailPoint(store, 127.001, 37.590, 2, Cp949FromUtf8("정상").c_str());
        AddTrailPoint(store, 127.002, 37.589, 2);
        AddTrailPoint(store, 127.003, 37.588, 2, Cp949FromUtf8("약수터").c_str());
        AddTrailPoint(store, 127.004, 37.587, 2);
        AddTrailPoint(store, 127.005, 37.586, 2, Cp949FromUtf8("갈림길").c_str());
        AddTrailPoint(store, 127.006, 37.585, 2);
        AddTrailPoint(store, 127.007, 37.584, 2, Cp949FromUtf8("주차장").c_str());
        AddTrailPoint(store, 127.020, 37.570, 3);
    }
};

}  // namespace

TEST(FindTrail, RangeNearestAndBox) {
    TrailScene s;
    TrailSpan t = FindTrail(s.store, 2, s.fixLon, s.fixLat);
    ASSERT_TRUE(t.found);
    EXPECT_EQ(t.first, 2u);
    EXPECT_EQ(t.last, 8u);
    EXPECT_EQ(t.nearest, 5u);
    EXPECT_EQ(t.minLon, 127.001);
    EXPECT_EQ(t.maxLon, 127.007);
    EXPECT_EQ(t.minLat, 37.584);
    EXPECT_EQ(t.maxLat, 37.590);

    t = FindTrail(s.store, 3, s.fixLon, s.fixLat);  // stored at the end of the store
    EXPECT_EQ(t.first, 9u);
    EXPECT_EQ(t.last, 9u);
    EXPECT_FALSE(FindTrail(s.store, 7, s.fixLon, s.fixLat).found);  // no such trail
    EXPECT_FALSE(FindTrail(s.store, 0, s.fixLon, s.fixLat).found);

    // A tie goes to the lower index; a vertex under the fix is nearest.
    PointerStore<TrailPoint> tie;
    CreateStore(tie, 8, 8);
    AddTrailPoint(tie, 127.001, 37.5, 4);
    AddTrailPoint(tie, 127.003, 37.5, 4);
    AddTrailPoint(tie, 127.002, 37.5, 4);
    EXPECT_EQ(FindTrail(tie, 4, 127.002, 37.5).nearest, 3u);
    EXPECT_EQ(FindTrail(tie, 4, 127.0015 + 0.0005, 37.5).nearest, 3u);
    PointerStore<TrailPoint> even;
    CreateStore(even, 8, 8);
    AddTrailPoint(even, 127.001, 37.5, 4);
    AddTrailPoint(even, 127.003, 37.5, 4);
    EXPECT_EQ(FindTrail(even, 4, 127.002, 37.5).nearest, 1u);

    // West of Greenwich and south of the equator the box is the trail's too.
    PointerStore<TrailPoint> west;
    CreateStore(west, 8, 8);
    AddTrailPoint(west, -70.60, -33.40, 1);
    AddTrailPoint(west, -70.50, -33.45, 1);
    t = FindTrail(west, 1, -70.55, -33.42);
    EXPECT_EQ(t.maxLon, -70.50);
    EXPECT_EQ(t.minLon, -70.60);
    EXPECT_EQ(t.maxLat, -33.40);
    EXPECT_EQ(t.minLat, -33.45);
}

// The list reads in store order: the end point, the named vertices down to
// the nearest one, then in reverse the named vertices and the start point.
TEST(TrailProgressLines, ReadsInStoreOrderFromTheNearestVertex) {
    TrailScene s;
    const auto lines = U8(TrailProgressLines(s.store, 2, s.fixLon, s.fixLat));
    EXPECT_EQ(lines, Golden("trail-progress-list", lines));
    ASSERT_EQ(lines.size(), 9u);
    EXPECT_EQ(lines[0], "(순방향)");
    EXPECT_EQ(lines[1].substr(7), " km  (종착점)정상");
    EXPECT_EQ(lines[2].substr(7), " km  약수터");
    EXPECT_EQ(lines[3].substr(7), " km  (최근점)");  // the unnamed nearest vertex
    EXPECT_EQ(lines[4], "");
    EXPECT_EQ(lines[5], "");
    EXPECT_EQ(lines[6], "(역방향)");
    EXPECT_EQ(lines[7].substr(7), " km  갈림길");
    EXPECT_EQ(lines[8].substr(7), " km  (시작점)주차장");
}

TEST(TrailProgressLines, EdgesOfTheTrailAndOfTheData) {
    TrailScene s;
    // At the end point: (최근점) and (종착점) for one vertex at one distance.
    auto lines = U8(TrailProgressLines(s.store, 2, 127.001, 37.590));
    ASSERT_GE(lines.size(), 3u);
    EXPECT_EQ(lines[1], "   0.00 km  (종착점)정상");
    EXPECT_EQ(lines[2], "   0.00 km  (최근점)정상");
    EXPECT_EQ(lines[3], "");
    EXPECT_EQ(lines[6].substr(7), " km  약수터");
    EXPECT_EQ(lines[7].substr(7), " km  갈림길");
    EXPECT_EQ(lines[8].substr(7), " km  (시작점)주차장");

    EXPECT_TRUE(TrailProgressLines(s.store, 0, s.fixLon, s.fixLat).empty());  // no trail selected
    EXPECT_TRUE(TrailProgressLines(s.store, 2, 0.0, 0.0).empty());           // no fix yet
    EXPECT_TRUE(TrailProgressLines(s.store, 7, s.fixLon, s.fixLat).empty()); // a trail not in the store

    // A 27-byte name (nine Hangul syllables) appears in full; a trail stored
    // at the end of the store ends at its count.
    const std::string longName = Cp949FromUtf8("가나다라마바사아자") + "abcdefghi";
    ASSERT_EQ(longName.size(), 27u);
    AddTrailPoint(s.store, 127.021, 37.571, 3, longName.c_str());
    lines = U8(TrailProgressLines(s.store, 3, 127.020, 37.570));
    EXPECT_EQ(lines.back().substr(7), " km  (시작점)가나다라마바사아자abcdefghi");
}

TEST(TrailGraphic, PaintsTheTrailFromTheFittedView) {
    TrailScene s;
    RecordedCanvas c;
    GraphicView view;
    ComputeGraphicView(view, s.store, 2, s.fixLon, s.fixLat, s.georef, 1.0, 240, 268);
    ASSERT_TRUE(view.computed);
    // The box is 60 x 60 px at zoom 1; the tighter fit is (240 - 20) / 60.
    EXPECT_NEAR(view.zoom, 220.0 / 60.0, 1e-9);
    const TrailGraphicInputs in{s.store, 2, s.fixLon, s.fixLat, s.georef, 1.0};
    const auto drawn = c.Record([&](DeviceContext* dc) { PaintTrailGraphic(dc, 240, 268, view, in); });
    EXPECT_EQ(drawn, Golden("trail-graphic", drawn));
    EXPECT_EQ(LiveDrawingObjects(), 0);
    // The start point's label (the car park, by the right edge) goes on the
    // left of its vertex; every label is inside the window.
    EXPECT_EQ(screens_test::TextsCrossingTheEdges(drawn, 240), std::vector<std::string>{});
    // The box's centre is at the cross.
    const WindowPixel centre = GraphicToScreen(view, s.georef, 127.004, 37.587);
    EXPECT_NEAR(centre.x, 120, 1);
    EXPECT_NEAR(centre.y, 134, 1);
}

TEST(TrailGraphic, WithoutTrailOrFixOnlyTitleAndCross) {
    TrailScene s;
    RecordedCanvas c;
    const std::vector<std::string> titleAndCross{
        "ExtTextOut 1,5 \"선택등산로 상황\" color=0x00000000 bk=opaque/0x00FFFFFF",
        "LineTo 0,134 -> 240,134 pen=1/0x00000000",
        "LineTo 120,0 -> 120,268 pen=1/0x00000000",
    };
    for (auto [trail, lon] : {std::pair<std::uint32_t, double>{0, s.fixLon}, {2, 0.0}, {7, s.fixLon}}) {
        GraphicView view;
        ComputeGraphicView(view, s.store, trail, lon, s.fixLat, s.georef, 1.0, 240, 268);
        const TrailGraphicInputs in{s.store, trail, lon, s.fixLat, s.georef, 1.0};
        EXPECT_EQ(c.Record([&](DeviceContext* dc) { PaintTrailGraphic(dc, 240, 268, view, in); }), titleAndCross)
            << trail << " " << lon;
    }
    // Opened before the first fix, painted after one: the view is made then.
    GraphicView late;
    ComputeGraphicView(late, s.store, 2, 0.0, 0.0, s.georef, 1.0, 240, 268);
    EXPECT_FALSE(late.computed);
    const TrailGraphicInputs in{s.store, 2, s.fixLon, s.fixLat, s.georef, 1.0};
    const auto drawn = c.Record([&](DeviceContext* dc) { PaintTrailGraphic(dc, 240, 268, late, in); });
    EXPECT_TRUE(late.computed);
    EXPECT_EQ(drawn, Golden("trail-graphic", drawn));
}

// A label that would cross the right edge goes on the left of its vertex;
// one wider than either side ends at the edge; one beyond it stays there.
TEST(TrailGraphic, LabelsByTheRightEdgeGoLeftOfTheirVertex) {
    struct Case {
        int vertexX, width, expected;
    };
    static const Case kCases[] = {
        {100, 72, 105},  // room on the right
        {163, 72, 168},  // ends exactly at the edge
        {164, 72, 85},   // one pixel too many: left of the vertex
        {231, 72, 152},
        {120, 200, 40},  // too wide for either side
        {250, 72, 255},  // the vertex is off the window
    };
    for (const Case& c : kCases) EXPECT_EQ(GraphicLabelX(c.vertexX, c.width, 240), c.expected) << c.vertexX;
}

// Zoomed in without limit, the graphic still places every shape where its
// offsets cannot overflow.
TEST(TrailGraphic, AnyZoomGivesDrawablePixels) {
    TrailScene s;
    GraphicView view;
    ComputeGraphicView(view, s.store, 2, s.fixLon, s.fixLat, s.georef, 1.0, 240, 268);
    RecentreGraphic(view, 0, 0, 240, 268);
    for (int i = 0; i < 600; ++i) ZoomGraphic(view, kGraphicZoomIn, 240, 268);
    RecordedCanvas c;
    const TrailGraphicInputs in{s.store, 2, s.fixLon, s.fixLat, s.georef, 1.0};
    const auto drawn = c.Record([&](DeviceContext* dc) { PaintTrailGraphic(dc, 240, 268, view, in); });
    EXPECT_GT(drawn.size(), 3u);
    EXPECT_EQ(screens_test::CoordinatesBeyond(drawn, (1LL << 24) + 16), std::vector<std::string>{});
}

TEST(TrailGraphic, ZoomKeepsTheCentreAndATapRecentres) {
    TrailScene s;
    GraphicView view;
    ComputeGraphicView(view, s.store, 2, s.fixLon, s.fixLat, s.georef, 1.0, 240, 268);
    const double startZoom = view.zoom;
    const WindowPixel before = GraphicToScreen(view, s.georef, 127.004, 37.587);
    for (int i = 0; i < 3; ++i) ZoomGraphic(view, kGraphicZoomIn, 240, 268);
    EXPECT_NEAR(view.zoom, startZoom * 1.728, 1e-9);
    for (int i = 0; i < 3; ++i) ZoomGraphic(view, kGraphicZoomOut, 240, 268);
    EXPECT_NEAR(view.zoom, startZoom, 1e-12 * startZoom);
    const WindowPixel after = GraphicToScreen(view, s.georef, 127.004, 37.587);
    EXPECT_LE(std::abs(after.x - before.x), 6);
    EXPECT_LE(std::abs(after.y - before.y), 6);

    const GraphicView kept = view;
    RecentreGraphic(view, 120, 134, 240, 268);
    EXPECT_EQ(view.offsetX, kept.offsetX);
    EXPECT_EQ(view.offsetY, kept.offsetY);
    const WindowPixel vertex = GraphicToScreen(view, s.georef, 127.001, 37.590);
    RecentreGraphic(view, vertex.x, vertex.y, 240, 268);
    const WindowPixel moved = GraphicToScreen(view, s.georef, 127.001, 37.590);
    EXPECT_EQ(moved.x, 120);
    EXPECT_EQ(moved.y, 134);

    // A one-vertex trail keeps the map's zoom.
    GraphicView single;
    ComputeGraphicView(single, s.store, 3, 127.02, 37.57, s.georef, 2.5, 240, 268);
    EXPECT_EQ(single.zoom, 2.5);
    EXPECT_NEAR(GraphicToScreen(single, s.georef, 127.02, 37.57).x, 120, 1);
}
