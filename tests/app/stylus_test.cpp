#include "app/stylus.h"

#include <gtest/gtest.h>

#include "core/text.h"
#include "support/map_scene.h"

namespace {

using Lines = std::vector<std::string>;

std::string Opaque(int x, int y, const std::string& text) {
    return FormatC("ExtTextOut %d,%d \"%s\" color=0x00000000 bk=opaque/0x00FFFFFF", x, y, text.c_str());
}

}  // namespace

TEST(Stylus, TouchShowsTheDistanceToTheCentreAndSilencesTheAlarm) {
    MapScene scene;
    scene.LoadMap();
    scene.hike.alarmRepeat.store(2);
    scene.hike.fixesSinceTouch.store(7);
    StylusDown(scene.window, scene.state, scene.hike, 120, 134);
    EXPECT_EQ(scene.Drawn(), (Lines{Opaque(3, 226, "중심거리 0m")}));
    EXPECT_EQ(scene.hike.alarmRepeat.load(), 0);
    EXPECT_EQ(scene.hike.fixesSinceTouch.load(), 0u);
    EXPECT_TRUE(scene.state.stylus.penDown);
    StylusUp(scene.window, scene.state, scene.hike, 120, 134);

    // 100 px west of the centre on its row: 0.1 degree of longitude at the
    // latitude of row 134's top edge, 37.566: 2 x 6370000 x asin(cos 37.566 x
    // sin 0.05) = 2 x 6370000 x asin(0.7926517 x 0.000872664) = 8812.50 m,
    // cut to 8812.
    StylusDown(scene.window, scene.state, scene.hike, 20, 134);
    EXPECT_EQ(scene.Drawn(), (Lines{Opaque(3, 226, "중심거리 8812m")}));
}

TEST(Stylus, DragPansByTheLastStepAndLiftCentresTheLiftedPoint) {
    MapScene scene;
    scene.LoadMap();
    StylusDown(scene.window, scene.state, scene.hike, 100, 100);
    const int before = scene.backend.InvalidationCount(scene.window);
    StylusMove(scene.window, scene.state, scene.hike, 105, 100);
    StylusMove(scene.window, scene.state, scene.hike, 112, 103);  // supersedes the unpainted +5
    EXPECT_EQ(scene.state.screen.view.panDeltaX, 7);
    EXPECT_EQ(scene.state.screen.view.panDeltaY, 3);
    EXPECT_EQ(scene.backend.InvalidationCount(scene.window), before + 2);
    scene.hike.fixesSinceTouch.store(5);
    StylusUp(scene.window, scene.state, scene.hike, 50, 60);
    // A lift at (50, 60) in 240 x 268 moves the origin by (70, 74).
    EXPECT_EQ(scene.state.screen.view.originX, 70);
    EXPECT_EQ(scene.state.screen.view.originY, 74);
    EXPECT_FALSE(scene.state.stylus.penDown);
    EXPECT_EQ(scene.hike.fixesSinceTouch.load(), 0u);
    EXPECT_EQ(scene.state.screen.transform.Get().view.originX, 70) << "the reader sees the new origin";

    // A pointer hovering without the stylus down is no drag.
    StylusMove(scene.window, scene.state, scene.hike, 10, 10);
    EXPECT_EQ(scene.state.screen.view.panDeltaX, 7);

    // A drag out past the left edge arrives as a 16-bit word: a small
    // negative step, not a jump of 65536 px.
    StylusDown(scene.window, scene.state, scene.hike, 3, 100);
    StylusMove(scene.window, scene.state, scene.hike, 0xFFFE, 100);
    EXPECT_EQ(scene.state.screen.view.panDeltaX, -5);
}

TEST(Stylus, LongPressTimerOnlyWithTrailsAndOutsideMeasuring) {
    MapScene scene;
    scene.LoadMap();
    StylusDown(scene.window, scene.state, scene.hike, 50, 50);
    EXPECT_FALSE(scene.backend.TimerRunning(scene.window, kLongPressTimerId));
    StylusUp(scene.window, scene.state, scene.hike, 50, 50);

    scene.AddTrailPoint(127.0, 37.5, 1);
    StylusDown(scene.window, scene.state, scene.hike, 50, 50);
    EXPECT_TRUE(scene.backend.TimerRunning(scene.window, kLongPressTimerId));
    EXPECT_TRUE(scene.state.stylus.longPressArmed);
    StylusUp(scene.window, scene.state, scene.hike, 50, 50);
    EXPECT_FALSE(scene.backend.TimerRunning(scene.window, kLongPressTimerId));
    EXPECT_FALSE(scene.state.stylus.longPressArmed);

    ToggleMeasuring(scene.state, scene.settings);
    StylusDown(scene.window, scene.state, scene.hike, 50, 50);
    EXPECT_FALSE(scene.backend.TimerRunning(scene.window, kLongPressTimerId));
}

// Measuring along row 100: the first move adds nothing, a kilometre passed
// draws its square and the total there, lifting shows the total, and a new
// stroke continues the path from where the last one ended.
TEST(Stylus, MeasuringTotalsKilometreSquaresAndLabels) {
    MapScene scene;
    scene.LoadMap();
    scene.settings.Update([](Settings& s) { s.autoMove = 1; });
    ToggleMeasuring(scene.state, scene.settings);
    EXPECT_TRUE(scene.state.measure.on);
    EXPECT_EQ(scene.settings.Get().autoMove, 0) << "measuring stops auto-move";

    StylusDown(scene.window, scene.state, scene.hike, 10, 100);
    StylusUp(scene.window, scene.state, scene.hike, 10, 100);
    scene.Drawn();
    StylusUp(scene.window, scene.state, scene.hike, 10, 100);
    EXPECT_TRUE(scene.Drawn().empty()) << "a lift with a total of 0 draws nothing";
    EXPECT_EQ(scene.state.screen.view.originX, 0) << "measuring does not pan";

    StylusDown(scene.window, scene.state, scene.hike, 10, 100);
    scene.Drawn();
    StylusMove(scene.window, scene.state, scene.hike, 10, 100);
    EXPECT_EQ(scene.Drawn(), (Lines{"Ellipse 8,98,12,102 pen=1/0x00000000 brush=0x00FFFFFF", Opaque(3, 23, "0.00km")}));

    // Two 6 px steps of 0.006 degree of longitude at latitude 37.6 (row 100's
    // top edge): 2 x 6370000 x asin(cos 37.6 x sin 0.003) = 528.51 m each, so
    // the second passes 1 km.
    StylusMove(scene.window, scene.state, scene.hike, 16, 100);
    EXPECT_NEAR(scene.state.measure.totalMetres, 528.51, 0.01);
    EXPECT_EQ(scene.Drawn(), (Lines{"Ellipse 14,98,18,102 pen=1/0x00000000 brush=0x00FFFFFF", Opaque(3, 23, "0.53km")}));
    StylusMove(scene.window, scene.state, scene.hike, 22, 100);
    EXPECT_NEAR(scene.state.measure.totalMetres, 1057.02, 0.01);
    const std::string label = "1.06km";
    EXPECT_EQ(scene.Drawn(), (Lines{"Ellipse 20,98,24,102 pen=1/0x00000000 brush=0x00FFFFFF", Opaque(3, 23, label),
                                    "Rectangle 19,97,25,103 pen=1/0x00000000 brush=0x00FFFFFF",
                                    Opaque(25, 93, label)}));
    StylusUp(scene.window, scene.state, scene.hike, 22, 100);
    EXPECT_EQ(scene.Drawn(), (Lines{"Rectangle 19,97,25,103 pen=1/0x00000000 brush=0x00FFFFFF", Opaque(25, 93, label)}));

    // The next stroke's first move adds the straight distance from (22, 100):
    // 18 px, 1585.53 m.
    StylusDown(scene.window, scene.state, scene.hike, 40, 100);
    StylusMove(scene.window, scene.state, scene.hike, 40, 100);
    EXPECT_NEAR(scene.state.measure.totalMetres, 2642.54, 0.01);
    StylusUp(scene.window, scene.state, scene.hike, 40, 100);

    // The measuring point shows in the next paint; switching off resets all.
    EXPECT_EQ(CallsOf(scene.Paint(), "Ellipse").back(), "Ellipse 35,95,45,105 pen=1/0x000000FF brush=0x0000FF00");
    ToggleMeasuring(scene.state, scene.settings);
    EXPECT_FALSE(scene.state.measure.on);
    EXPECT_EQ(scene.state.measure.totalMetres, 0.0f);
    EXPECT_EQ(scene.state.measure.previousLon, 0.0);
    EXPECT_EQ(scene.settings.Get().autoMove, 1) << "leaving measuring lets the map follow again";
}

TEST(Stylus, ArrowKeysOnlyWhenEnabled) {
    MapScene scene;
    scene.LoadMap();
    Settings settings = scene.settings.Get();
    scene.hike.fixesSinceTouch.store(4);
    const int before = scene.backend.InvalidationCount(scene.window);
    MapKeyDown(scene.window, scene.state, scene.hike, settings, kKeyLeft);
    EXPECT_EQ(scene.backend.InvalidationCount(scene.window), before);
    EXPECT_EQ(scene.state.screen.view.panDeltaX, 0);
    EXPECT_EQ(scene.hike.fixesSinceTouch.load(), 4u);

    settings.arrowKeysEnabled = 1;
    struct Case {
        int key;
        int dx, dy;
    };
    static const Case cases[] = {{kKeyLeft, 45, 0}, {kKeyUp, 0, 45}, {kKeyRight, -45, 0}, {kKeyDown, 0, -45}, {'A', 0, 0}};
    for (const Case& c : cases) {
        scene.state.screen.view.panDeltaX = scene.state.screen.view.panDeltaY = 0;
        scene.hike.fixesSinceTouch.store(4);
        const int n = scene.backend.InvalidationCount(scene.window);
        MapKeyDown(scene.window, scene.state, scene.hike, settings, c.key);
        EXPECT_EQ(scene.state.screen.view.panDeltaX, c.dx) << c.key;
        EXPECT_EQ(scene.state.screen.view.panDeltaY, c.dy) << c.key;
        EXPECT_EQ(scene.backend.InvalidationCount(scene.window), n + 1) << "every key repaints";
        EXPECT_EQ(scene.hike.fixesSinceTouch.load(), 0u);
    }
}
