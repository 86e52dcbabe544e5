#include "map/map_view.h"

#include <gtest/gtest.h>

#include <cmath>
#include <thread>

#include "core/cp949.h"
#include "core/text.h"
#include "geo/distance.h"
#include "support/map_scene.h"

namespace {

using Lines = std::vector<std::string>;

const std::string kBlit = "StretchBlt 0,0,400,800 <- 0,0,400,800";
const std::string kCrossH = "LineTo 0,134 -> 240,134 pen=1/0x00000000";
const std::string kCrossV = "LineTo 120,0 -> 120,268 pen=1/0x00000000";

}  // namespace

TEST(MapView, BeforeTheFirstMapOnlyTheCrossHairIsDrawn) {
    MapScene scene;
    scene.AddTrackPoint(127.0, 37.5);
    scene.hike.mapTarget.lon.store(127.0);  // a position without a scale to place it
    scene.hike.mapTarget.lat.store(37.5);
    EXPECT_EQ(scene.Paint(), (Lines{kCrossH, kCrossV}));
}

// One of everything, in the drawing order: trail, earlier track, current
// track, latest position, reference points, named squares, target and its
// line to the fix. Positions are pixel centres, so each point lands on the
// pixel it names (hand-checked against the 0.001 degree/px georeference).
TEST(MapView, FullSceneInDrawingOrderWithTheRedPenKept) {
    MapScene scene;
    scene.LoadMap();
    scene.AddTrailPoint(MapScene::Lon(20), MapScene::Lat(30), 4, "입구");
    scene.AddTrailPoint(MapScene::Lon(40), MapScene::Lat(30), 4);
    scene.AddPastTrackPoint(MapScene::Lon(50), MapScene::Lat(60));
    scene.AddPastTrackPoint(MapScene::Lon(60), MapScene::Lat(60));
    scene.AddPastTrackPoint(0, 0);
    scene.AddTrackPoint(MapScene::Lon(70), MapScene::Lat(80));
    scene.AddTrackPoint(MapScene::Lon(80), MapScene::Lat(80));
    AppendRecord(scene.hike.stores.mapMarks, [](MapMark& m) {
        CopyField(m.name, Cp949FromUtf8("정상"));
        m.lon = MapScene::Lon(90);
        m.lat = MapScene::Lat(100);
    });
    AppendRecord(scene.hike.stores.waypoints, [](Waypoint& w) {
        CopyField(w.name, std::string_view("P1"));
        w.lon = MapScene::Lon(100);
        w.lat = MapScene::Lat(110);
    });
    scene.hike.mapTarget.lon.store(MapScene::Lon(150));
    scene.hike.mapTarget.lat.store(MapScene::Lat(160));
    scene.SetFix(MapScene::Lon(80), MapScene::Lat(80));

    const Lines expected{
        kBlit, kCrossH, kCrossV,
        // trail 4: the named first vertex, the line, the end label at its last vertex
        "Ellipse 17,27,23,33 pen=2/0x0000FF00 brush=0x00FFFFFF",
        "ExtTextOut 23,24 \"입구\" color=0x00000000 bk=transparent",
        "LineTo 20,30 -> 40,30 pen=2/0x0000FF00",
        // 1 km passed on this segment; the mark shows the length there, rounded
        "Ellipse 37,27,43,33 pen=2/0x0000FF00 brush=0x00FFFFFF",
        "ExtTextOut 43,24 \"2km\" color=0x00000000 bk=transparent",
        "Ellipse 37,27,43,33 pen=2/0x0000FF00 brush=0x00FFFFFF",
        "ExtTextOut 43,24 \"1.76km\" color=0x00000000 bk=transparent",
        // earlier track in blue, the separator not visited; a square outlined
        // in the colour of its fill is filled in one call
        "FillRect 48,58,52,62 brush=0x00FF0000",
        "FillRect 58,58,62,62 brush=0x00FF0000",
        "LineTo 50,60 -> 60,60 pen=1/0x00FF0000",
        // current track in red
        "FillRect 68,78,72,82 brush=0x000000FF",
        "FillRect 78,78,82,82 brush=0x000000FF",
        "LineTo 70,80 -> 80,80 pen=1/0x000000FF",
        // latest position, outlined with the red pen from here on
        "Ellipse 76,76,84,84 pen=1/0x000000FF brush=0x00FF0000",
        "Ellipse 97,197,103,203 pen=1/0x000000FF brush=0x0000FFFF",
        "ExtTextOut 104,193 \"①\" color=0x00000000 bk=transparent",
        // reference point 2 at (300, 600) lies wholly outside: nothing is sent for it
        "Rectangle 87,97,93,103 pen=1/0x000000FF brush=0x0000FF00",
        "ExtTextOut 94,93 \"정상\" color=0x00000000 bk=transparent",
        "Rectangle 97,107,103,113 pen=1/0x000000FF brush=0x0000FF00",
        "ExtTextOut 104,103 \"P1\" color=0x00000000 bk=transparent",
        "Rectangle 146,156,154,164 pen=1/0x000000FF brush=0x00000000",
        "LineTo 150,160 -> 80,81 pen=1/0x000000FF",  // to the rounded position of the fix
    };
    const Lines drawn = scene.Paint();
    EXPECT_EQ(drawn, expected);
    EXPECT_EQ(scene.hike.mapTarget.screenX.load(), 150);
    EXPECT_EQ(scene.hike.mapTarget.screenY.load(), 160);
    EXPECT_EQ(LiveDrawingObjects(), 0) << "every pen and brush of the paint is deleted";
}

TEST(MapView, WhileTheStylusIsDownOnlyMapCrossHairTargetAndMeasuringPoint) {
    MapScene scene;
    scene.LoadMap();
    scene.AddTrailPoint(MapScene::Lon(20), MapScene::Lat(30), 4);
    scene.AddTrailPoint(MapScene::Lon(40), MapScene::Lat(30), 4);
    scene.AddTrackPoint(MapScene::Lon(70), MapScene::Lat(80));
    scene.hike.mapTarget.lon.store(MapScene::Lon(150));
    scene.hike.mapTarget.lat.store(MapScene::Lat(160));
    scene.state.stylus.penDown = true;
    scene.state.measure.on = true;
    scene.state.measure.previousLon = MapScene::Lon(30);  // rounded: (31, 41)
    scene.state.measure.previousLat = MapScene::Lat(40);

    // Default pen; the measuring circle takes the black brush the target left.
    EXPECT_EQ(scene.Paint(), (Lines{kBlit, kCrossH, kCrossV,
                                    "Rectangle 146,156,154,164 pen=1/0x00000000 brush=0x00000000",
                                    "Ellipse 26,36,36,46 pen=1/0x00000000 brush=0x00000000"}));

    // Without a target the circle has the default brush.
    scene.hike.mapTarget.lon.store(0);
    EXPECT_EQ(scene.Paint(), (Lines{kBlit, kCrossH, kCrossV, "Ellipse 26,36,36,46 pen=1/0x00000000 brush=0x00FFFFFF"}));
}

TEST(MapView, TargetWithoutAFixHasNoLine) {
    MapScene scene;
    scene.LoadMap();
    scene.hike.mapTarget.lon.store(MapScene::Lon(150));
    scene.hike.mapTarget.lat.store(MapScene::Lat(160));
    const Lines drawn = scene.Paint();
    EXPECT_EQ(CallsOf(drawn, "Rectangle"), (Lines{"Rectangle 146,156,154,164 pen=1/0x000000FF brush=0x00000000"}));
    EXPECT_EQ(CallsOf(drawn, "LineTo"), (Lines{kCrossH, kCrossV}));
}

TEST(MapView, EarlierTracksAreNotJoinedAcrossTheirSeparators) {
    MapScene scene;
    scene.LoadMap();
    // Two files read in turn, each followed by its all-zero record.
    scene.AddPastTrackPoint(MapScene::Lon(10), MapScene::Lat(10));
    scene.AddPastTrackPoint(MapScene::Lon(20), MapScene::Lat(10));
    scene.AddPastTrackPoint(0, 0);
    scene.AddPastTrackPoint(MapScene::Lon(30), MapScene::Lat(10));
    scene.AddPastTrackPoint(MapScene::Lon(40), MapScene::Lat(10));
    scene.AddPastTrackPoint(0, 0);
    const Lines lines = CallsOf(scene.Paint(), "LineTo");
    EXPECT_EQ(lines, (Lines{kCrossH, kCrossV, "LineTo 10,10 -> 20,10 pen=1/0x00FF0000",
                            "LineTo 30,10 -> 40,10 pen=1/0x00FF0000"}));
}

// Squares are kept more than 5 px apart in at least one direction, starting
// from (0, 0) and carried over from the earlier track to the current one;
// the lines still reach every point inside the window.
TEST(MapView, TrackSquaresAreThinnedButLinesReachEveryPoint) {
    MapScene scene;
    scene.LoadMap();
    scene.AddPastTrackPoint(MapScene::Lon(3), MapScene::Lat(3));    // within 5 px of (0, 0): no square
    scene.AddPastTrackPoint(MapScene::Lon(30), MapScene::Lat(30));  // square
    scene.AddPastTrackPoint(0, 0);
    scene.AddTrackPoint(MapScene::Lon(34), MapScene::Lat(34));  // 4 px from the earlier track's square: none
    scene.AddTrackPoint(MapScene::Lon(36), MapScene::Lat(30));  // 6 px in x: square
    scene.AddTrackPoint(MapScene::Lon(36), MapScene::Lat(30));  // same pixel: no square, no line
    scene.AddTrackPoint(MapScene::Lon(40), MapScene::Lat(34));  // 4 px both ways: none, but a line
    const Lines drawn = scene.Paint();
    EXPECT_EQ(CallsOf(drawn, "FillRect"), (Lines{"FillRect 28,28,32,32 brush=0x00FF0000",
                                                  "FillRect 34,28,38,32 brush=0x000000FF"}));
    EXPECT_EQ(CallsOf(drawn, "LineTo"),
              (Lines{kCrossH, kCrossV, "LineTo 3,3 -> 30,30 pen=1/0x00FF0000", "LineTo 34,34 -> 36,30 pen=1/0x000000FF",
                     "LineTo 36,30 -> 40,34 pen=1/0x000000FF"}));
}

// Points whose position is not a number or lies beyond the int range are
// outside the window, and a line from one of them into the window starts at
// its saturated pixel (NaN gives INT32_MIN).
TEST(MapView, LinesFromPointsFarOffOrNotANumberStartAtTheirSaturatedPixel) {
    MapScene scene;
    scene.LoadMap();
    scene.AddTrackPoint(MapScene::Lon(10), MapScene::Lat(10));
    scene.AddTrackPoint(NAN, NAN);
    scene.AddTrackPoint(MapScene::Lon(20), MapScene::Lat(10));
    scene.AddTrackPoint(1e300, MapScene::Lat(10));
    scene.AddTrackPoint(MapScene::Lon(30), MapScene::Lat(10));
    scene.AddTrackPoint(MapScene::Lon(40), -1e300);
    scene.AddTrackPoint(MapScene::Lon(40), MapScene::Lat(20));
    EXPECT_EQ(CallsOf(scene.Paint(), "LineTo"),
              (Lines{kCrossH, kCrossV, "LineTo -2147483648,-2147483648 -> 20,10 pen=1/0x000000FF",
                     "LineTo 2147483647,10 -> 30,10 pen=1/0x000000FF",
                     "LineTo 40,2147483647 -> 40,20 pen=1/0x000000FF"}));
}

// The tracks are walked by chunks of 64 points; a chunk wholly outside the
// window is passed over, but a line from its last point into the window is
// still drawn unless an earlier track ends there.
TEST(MapView, ChunksOutsideTheWindowStillStartLinesIntoIt) {
    MapScene scene;
    scene.LoadMap();
    for (int i = 0; i < 64; ++i) scene.AddPastTrackPoint(MapScene::Lon(300 + i), MapScene::Lat(50));
    scene.AddPastTrackPoint(0, 0);  // the first file ends with the first chunk
    scene.AddPastTrackPoint(MapScene::Lon(10), MapScene::Lat(50));
    scene.AddPastTrackPoint(MapScene::Lon(20), MapScene::Lat(50));
    for (int i = 0; i < 62 + 64; ++i) scene.AddPastTrackPoint(MapScene::Lon(400 + i), MapScene::Lat(50));
    scene.AddPastTrackPoint(MapScene::Lon(30), MapScene::Lat(60));
    scene.AddPastTrackPoint(0, 0);
    EXPECT_EQ(CallsOf(scene.Paint(), "LineTo"),
              (Lines{kCrossH, kCrossV, "LineTo 10,50 -> 20,50 pen=1/0x00FF0000",
                     "LineTo 525,50 -> 30,60 pen=1/0x00FF0000"}));
}

// A track pen or brush that could not be made leaves the context's own
// selected (here the default pen: no trail selected one): the squares are
// then drawn as rectangles with what is selected.
TEST(MapView, TrackSquaresWithAFailedPenKeepTheirOutline) {
    MapScene scene;
    scene.LoadMap();
    scene.AddPastTrackPoint(MapScene::Lon(30), MapScene::Lat(30));
    scene.AddPastTrackPoint(0, 0);
    FailNthCall(FaultKind::CreatePen, 3);  // green, black, then the blue track pen
    const Lines drawn = scene.Paint();
    ClearFaults();
    EXPECT_EQ(CallsOf(drawn, "Rectangle"), (Lines{"Rectangle 28,28,32,32 pen=1/0x00000000 brush=0x00FF0000"}));
    EXPECT_EQ(LiveDrawingObjects(), 0);
}

// Only points strictly inside the window are drawn; a line into the window
// starts at the point outside it.
TEST(MapView, OnlyPointsInsideTheWindowAreDrawn) {
    MapScene scene;
    scene.LoadMap();
    scene.AddTrackPoint(MapScene::Lon(100), MapScene::Lat(100));
    scene.AddTrackPoint(MapScene::Lon(300), MapScene::Lat(100));  // beyond W = 240
    scene.AddTrackPoint(MapScene::Lon(200), MapScene::Lat(100));
    scene.AddTrackPoint(MapScene::Lon(-1), MapScene::Lat(100));   // x = -0.5: outside
    scene.AddTrackPoint(MapScene::Lon(1), MapScene::Lat(100));
    scene.AddTrailPoint(MapScene::Lon(100), MapScene::Lat(200), 3);
    scene.AddTrailPoint(MapScene::Lon(100), MapScene::Lat(300), 3);  // beyond H = 268: no line
    scene.AddTrailPoint(MapScene::Lon(110), MapScene::Lat(250), 3);  // its line comes from the one outside
    const Lines drawn = scene.Paint();
    EXPECT_EQ(CallsOf(drawn, "LineTo"),
              (Lines{kCrossH, kCrossV, "LineTo 100,300 -> 110,250 pen=2/0x0000FF00",
                     "LineTo 300,100 -> 200,100 pen=1/0x000000FF", "LineTo 0,100 -> 1,100 pen=1/0x000000FF"}));
    EXPECT_EQ(CallsOf(drawn, "FillRect").size(), 3u);
}

// A 2.5 km trail of 96 m steps along a meridian: kilometre marks at the
// first vertices past 1000 m (step 11, 1056 m) and 2000 m (step 21, 2016 m),
// the end label at its last vertex (26 steps, 2496 m: "2.50km").
TEST(MapView, KilometreMarksAndEndLabelOfATrail) {
    const double step = 96.0 / GeoDistance(127.0, 127.0, 37.0, 38.0, 0, 0);  // degrees of latitude
    for (const bool selected : {false, true}) {
        MapScene scene;
        scene.LoadMap();
        for (int i = 0; i <= 26; ++i) scene.AddTrailPoint(MapScene::Lon(120), 37.69 - i * step, 5);
        scene.AddTrailPoint(MapScene::Lon(200), MapScene::Lat(200), 6);  // the next trail
        if (selected) scene.hike.selectedTrail.store(5);
        const Lines drawn = scene.Paint();

        auto at = [&](int i) { return GeoToScreen(scene.state.screen.georef, scene.state.screen.view, MapScene::Lon(120), 37.69 - i * step); };
        auto label = [&](int i, const char* text) {
            const ScreenPos s = at(i);
            return FormatC("ExtTextOut %d,%d \"%s\" color=0x00000000 bk=transparent", static_cast<int>(s.x + 3),
                           static_cast<int>(s.y - 6), text);
        };
        EXPECT_EQ(CallsOf(drawn, "ExtTextOut"),
                  (Lines{label(11, "1km"), label(21, "2km"), label(26, "2.50km"),
                         "ExtTextOut 203,194 \"0.00km\" color=0x00000000 bk=transparent",  // trail 6's end
                         "ExtTextOut 104,193 \"①\" color=0x00000000 bk=transparent"}));

        const std::string trailPen = selected ? "pen=2/0x00000000" : "pen=2/0x0000FF00";
        for (const std::string& line : CallsOf(drawn, "LineTo")) {
            if (line == kCrossH || line == kCrossV) continue;
            EXPECT_NE(line.find(trailPen), std::string::npos) << line;
        }
        auto ellipse = [&](int i, double r, const std::string& pen) {
            const ScreenPos s = at(i);
            return FormatC("Ellipse %d,%d,%d,%d %s brush=0x00FFFFFF", static_cast<int>(s.x - r), static_cast<int>(s.y - r),
                           static_cast<int>(s.x + r), static_cast<int>(s.y + r), pen.c_str());
        };
        Lines trailEllipses{ellipse(11, 3, trailPen), ellipse(21, 3, trailPen),
                            ellipse(26, 3, "pen=2/0x0000FF00"),  // drawn after trail 6's pen was selected
                            "Ellipse 197,197,203,203 pen=2/0x0000FF00 brush=0x00FFFFFF"};
        if (selected) trailEllipses.insert(trailEllipses.begin(), ellipse(0, 5, trailPen));  // the 10 px circle
        Lines ellipses = CallsOf(drawn, "Ellipse");
        ellipses.pop_back();  // reference point 1 (point 2 is off the window)
        EXPECT_EQ(ellipses, trailEllipses);
    }
}

// A trail just above the window: none of its vertices is inside, so no
// line is drawn, but the kilometre marks and the end label reach into the
// window and are sent, also from the vertices the walk passes over by whole
// chunks (those after the first 64). The expected marks are measured here
// as the drawing rules say, step by step in single precision.
TEST(MapView, KilometreMarksOfATrailOutsideTheWindowAreSentWhereTheyShow) {
    MapScene scene;
    scene.LoadMap();
    const double lat = MapScene::Lat(-5);  // y = -4.5: labels at y = -10 still reach in
    const double step = 96.0 / GeoDistance(127.0, 128.0, lat, lat, 0, 0);  // degrees of longitude
    constexpr int kVertices = 150;
    for (int i = 0; i < kVertices; ++i) scene.AddTrailPoint(MapScene::Lon(10) + i * step, lat, 3);
    const Lines drawn = scene.Paint();

    Lines expected;
    auto mark = [&](int i, const std::string& text) {
        const ScreenPos s = GeoToScreen(scene.state.screen.georef, scene.state.screen.view, MapScene::Lon(10) + i * step, lat);
        expected.push_back(FormatC("ExtTextOut %d,%d \"%s\" color=0x00000000 bk=transparent", static_cast<int>(s.x + 3),
                                   static_cast<int>(s.y - 6), text.c_str()));
    };
    float length = 0;
    for (int i = 1; i < kVertices; ++i) {
        const double d = std::fabs(GeoDistance(MapScene::Lon(10) + i * step, MapScene::Lon(10) + (i - 1) * step, lat, lat, 0, 0));
        const float before = length;
        length = static_cast<float>(static_cast<double>(length) + d);
        if (static_cast<int>(before * 0.001f) != static_cast<int>(length * 0.001f))
            mark(i, FormatC("%0.0fkm", static_cast<double>(length * 0.001f)));
    }
    mark(kVertices - 1, FormatC("%0.2fkm", static_cast<double>(length * 0.001f)));
    ASSERT_GE(expected.size(), 13u);  // marks in the passed-over chunks too
    expected.push_back("ExtTextOut 104,193 \"①\" color=0x00000000 bk=transparent");
    EXPECT_EQ(CallsOf(drawn, "ExtTextOut"), expected);
    EXPECT_EQ(CallsOf(drawn, "LineTo"), (Lines{kCrossH, kCrossV}));
    EXPECT_EQ(CallsOf(drawn, "Ellipse").size(), expected.size());  // a circle at each mark, and reference point 1
}

// What a paint keeps between paints (the copy of the current track, the
// lengths along the trails) must follow every change of the stores: the
// picture after a change equals the picture a first paint of the same
// stores gives.
TEST(MapView, KeptTrackAndTrailLengthsFollowTheStores) {
    auto trail = [](MapScene& s, bool reversed) {
        for (int k = 0; k < 30; ++k) {
            const int i = reversed ? 29 - k : k;
            s.AddTrailPoint(MapScene::Lon(10 + 7 * i), MapScene::Lat(40 + (i % 3)), 2, i % 10 == 0 ? "갈림길" : "");
        }
    };
    Lines firstPaint;
    {  // One recording backend at a time: the first paint of the changed stores.
        MapScene fresh;
        fresh.LoadMap();
        trail(fresh, true);
        for (int i = 0; i < 149; ++i) fresh.AddTrackPoint(MapScene::Lon(20 + i), MapScene::Lat(100 + (i % 7)));
        fresh.AddTrackPoint(MapScene::Lon(20 + 149), MapScene::Lat(200));
        for (int i = 0; i < 70; ++i) fresh.AddTrackPoint(MapScene::Lon(170 - i), MapScene::Lat(150));
        firstPaint = fresh.Paint();
    }

    MapScene scene;
    scene.LoadMap();
    trail(scene, false);
    for (int i = 0; i < 150; ++i) scene.AddTrackPoint(MapScene::Lon(20 + i), MapScene::Lat(100 + (i % 7)));
    scene.Paint();
    // The reader rewrites the newest record and appends more; a reversal
    // reorders the trail in place.
    StoreAt(scene.hike.stores.trackPoints, 150).lat = MapScene::Lat(200);
    for (int i = 0; i < 70; ++i) scene.AddTrackPoint(MapScene::Lon(170 - i), MapScene::Lat(150));
    for (std::uint32_t i = 1; i <= 15; ++i) {
        std::swap(StoreAt(scene.hike.stores.trailPoints, i), StoreAt(scene.hike.stores.trailPoints, 31 - i));
    }
    EXPECT_EQ(scene.Paint(), firstPaint);

    // A new map with fewer trail vertices.
    ResetStoreCount(scene.hike.stores.trailPoints);
    scene.AddTrailPoint(MapScene::Lon(10), MapScene::Lat(40), 8);
    // 0.005 degree of longitude at latitude 37.6595:
    // 2 x 6370000 x asin(cos 37.6595 x sin 0.0025) = 440.07 m.
    scene.AddTrailPoint(MapScene::Lon(15), MapScene::Lat(40), 8);
    const Lines shorter = CallsOf(scene.Paint(), "ExtTextOut");
    ASSERT_FALSE(shorter.empty());
    EXPECT_EQ(shorter.front(), "ExtTextOut 18,34 \"0.44km\" color=0x00000000 bk=transparent");
}

// The kept tracks hold their window positions less the view's origin for
// the scale they were drawn at: after a zoom, a pan or a new map's
// georeference a paint must equal the first paint of the same view.
TEST(MapView, KeptTracksFollowTheViewAndTheMap) {
    struct Case {
        const char* legend;
        void (*change)(MapScreen&);
    };
    static const Case cases[] = {
        {"zoomed in", [](MapScreen& s) { s.view.zoom = s.view.previousZoom = 1.3; }},
        {"panned", [](MapScreen& s) { s.view.originX -= 37, s.view.originY += 11; }},
        {"another map", [](MapScreen& s) {
             s.georef.ref2Lon = 127.25;
             s.georef.ref2Lat = 37.05;
             ComputeGeoref(s.georef);
         }},
    };
    auto fill = [](MapScene& s) {
        s.LoadMap();
        for (int i = 0; i < 200; ++i) s.AddTrackPoint(MapScene::Lon(5 + i), MapScene::Lat(100 + (i * 37) % 60));
        for (int i = 0; i < 150; ++i) s.AddPastTrackPoint(MapScene::Lon(10 + (i * 13) % 220), MapScene::Lat(20 + i));
        s.AddPastTrackPoint(0, 0);
    };
    for (const Case& c : cases) {
        Lines firstPaint;
        {
            MapScene fresh;
            fill(fresh);
            c.change(fresh.state.screen);
            firstPaint = fresh.Paint();
        }
        MapScene scene;
        fill(scene);
        scene.Paint();
        c.change(scene.state.screen);
        EXPECT_EQ(scene.Paint(), firstPaint) << c.legend;
    }
}

// The earlier tracks are read again after each removal; the kept copy must
// follow even when a new file has as many points as the one before.
TEST(MapView, KeptEarlierTrackFollowsEveryReadAndRemoval) {
    MapScene scene;
    scene.LoadMap();
    for (int file = 0; file < 3; ++file) {
        ResetStoreCount(scene.hike.stores.pastTrackPoints);
        scene.AddPastTrackPoint(MapScene::Lon(10), MapScene::Lat(20 + 10 * file));
        scene.AddPastTrackPoint(MapScene::Lon(50), MapScene::Lat(20 + 10 * file));
        scene.AddPastTrackPoint(0, 0);
        const std::string y = std::to_string(20 + 10 * file);
        EXPECT_EQ(CallsOf(scene.Paint(), "LineTo"),
                  (Lines{kCrossH, kCrossV, "LineTo 10," + y + " -> 50," + y + " pen=1/0x00FF0000"}))
            << "file " << file;
    }
}

// The reader appends fixes and moves the newest one while the window paints;
// once it stops, a paint shows exactly what a first paint of the same store
// shows.
TEST(MapView, ConcurrentPaintWhileTheReaderAppends) {
    Lines firstPaint;
    auto lon = [](int i) { return MapScene::Lon(10 + (i * 7) % 200); };
    auto lat = [](int i) { return MapScene::Lat(10 + (i * 3) % 240); };
    constexpr int kFixes = 3000;
    {
        MapScene fresh;
        fresh.LoadMap();
        for (int i = 0; i < kFixes; ++i) fresh.AddTrackPoint(lon(i), lat(i));
        firstPaint = fresh.Paint();
    }
    MapScene scene;
    scene.LoadMap();
    std::thread reader([&] {
        for (int i = 0; i < kFixes; ++i) {
            scene.AddTrackPoint(lon(i) + 0.01, lat(i));
            // The next fix moves the newest record before the following append.
            PointerStore<TrackPoint>& track = scene.hike.stores.trackPoints;
            std::lock_guard guard(track.lock);
            StoreAt(track, track.count.load()).lon = lon(i);
        }
    });
    while (StoreCount(scene.hike.stores.trackPoints) < kFixes) scene.Paint();
    reader.join();
    EXPECT_EQ(scene.Paint(), firstPaint);
}
