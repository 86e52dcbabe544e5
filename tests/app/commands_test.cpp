// The map commands, sent as command messages to the real window procedure
// over a fresh program state.
#include <gtest/gtest.h>

#include "app/app_state.h"
#include "app/main_window.h"
#include "resources/menu.h"
#include "support/files.h"
#include "support/map_scene.h"

namespace {

using Lines = std::vector<std::string>;

// The main window over its own state and program folder; no receiver link.
struct CommandScene {
    // Declared before the state, so that it exists when the window is created and is destroyed
    // after the state.
    RecordingBackend backend;
    AppState app;
    WindowHandle window = nullptr;

    // The folder and the link flag are set before the window is created, so its creation already
    // sees them. The last two calls drop what the creation recorded, leaving the tests with the
    // effects of their own commands.
    explicit CommandScene(const char* name) {
        app.requestedFolder = FreshBuildFolder(name);
        app.linkPending = false;
        window = CreateMainWindow(MainWindowShape(app));
        backend.ClearEvents();
        backend.TakeDrawing(window);
    }
    ~CommandScene() {
        // A window that is already gone must not be sent a second close.
        if (MainWindow()) SendMessage(window, SimpleMessage(MessageKind::Close));
    }
    void Command(int id) { SendMessage(window, CommandMessage(id)); }
    MapScreen& Screen() { return app.map.screen; }
};

}  // namespace

TEST(MapCommands, TargetIsSetAtTheCentreDrawnAtOnceAndClearedOnTheSecondPress) {
    CommandScene scene("commands-target");
    ASSERT_NE(scene.window, nullptr);
    LoadSceneMap(scene.Screen());
    Hike& hike = scene.app.hike;
    // Later counts are compared with this one, so repaints asked for while the map was loaded do
    // not matter.
    const int before = scene.backend.InvalidationCount(scene.window);
    scene.Command(kCmdTarget);
    // (120, 134) is the centre of the 240 x 268 window. The expected position comes from the same
    // conversion over the same view, which allows exact comparison of the doubles.
    const GeoPos centre = ScreenToGeo(scene.Screen().georef, scene.Screen().view, 120, 134);
    EXPECT_EQ(hike.mapTarget.isSet.load(), 1);
    EXPECT_EQ(hike.mapTarget.lon.load(), centre.lon);
    EXPECT_EQ(hike.mapTarget.lat.load(), centre.lat);
    EXPECT_EQ(hike.mapTarget.screenX.load(), 120);
    EXPECT_EQ(hike.mapTarget.screenY.load(), 134);
    // The target also arms the first alarm slot, which has to hold the same position.
    const TargetSlot& slot = hike.targets.entries[0];
    EXPECT_EQ(slot.active.load(), 1);
    EXPECT_EQ(slot.lon.load(), centre.lon);
    EXPECT_EQ(slot.lat.load(), centre.lat);
    // The mark reaches 4 px to each side of the centre: 120 - 4 = 116 to 124 across, 134 - 4 = 130
    // to 138 down.
    EXPECT_EQ(scene.backend.TakeDrawing(scene.window),
              (Lines{"Rectangle 116,130,124,138 pen=1/0x00000000 brush=0x00000000"}));
    EXPECT_EQ(scene.backend.InvalidationCount(scene.window), before) << "no repaint when set";
    EXPECT_EQ(GetCommandButtonState(kCmdTarget), kButtonEnabled | kButtonChecked);
    EXPECT_EQ(LiveDrawingObjects(), 0);

    scene.Command(kCmdTarget);
    EXPECT_EQ(hike.mapTarget.isSet.load(), 0);
    EXPECT_EQ(hike.mapTarget.lon.load(), 0.0);
    EXPECT_EQ(slot.active.load(), 0) << "the second press disarms the alarm";
    // Clearing does need a repaint, exactly one, to take the mark off the map.
    EXPECT_EQ(scene.backend.InvalidationCount(scene.window), before + 1);
    EXPECT_EQ(GetCommandButtonState(kCmdTarget), kButtonEnabled);
}

TEST(MapCommands, TargetBeforeAnyMapIsRefused) {
    CommandScene scene("commands-target-nomap");
    ASSERT_NE(scene.window, nullptr);
    // The bar flips the check before the command arrives; the command
    // flips it back.
    ASSERT_TRUE(PressCommandButton(kCmdTarget));
    EXPECT_EQ(scene.app.hike.mapTarget.isSet.load(), 0);
    EXPECT_EQ(scene.app.hike.targets.entries[0].active.load(), 0) << "no alarm for a place that is none";
    EXPECT_EQ(GetCommandButtonState(kCmdTarget), kButtonEnabled) << "the button flips back";
    const Lines events = scene.backend.Events();
    // Searched for among the events, since the press may record others around it.
    EXPECT_NE(std::find(events.begin(), events.end(), "message 확인: 지도파일이 열려있지 않습니다"), events.end());
}

TEST(MapCommands, ReferencePointChangesOnlyAfterYes) {
    CommandScene scene("commands-refpoint");
    ASSERT_NE(scene.window, nullptr);
    MapScreen& screen = scene.Screen();
    LoadSceneMap(screen);
    const MapGeoref original = screen.georef;
    screen.view.originX = -100;
    screen.view.originY = -50;
    screen.view.zoom = 2;
    // Kept equal to zoom, so that no zoom step is left over for a paint to apply.
    screen.view.previousZoom = 2;

    // The answer is queued before the command, because the question is asked and answered while
    // the command runs.
    scene.backend.AnswerNextMessageBox(ScriptedAnswer::Kind::No);
    scene.Command(kCmdReferencePoint1);
    EXPECT_EQ(screen.georef.ref1PixelX, original.ref1PixelX);

    scene.backend.ClearEvents();
    scene.backend.AnswerNextMessageBox(ScriptedAnswer::Kind::Yes);
    scene.Command(kCmdReferencePoint2);
    EXPECT_EQ(scene.backend.Events(), (Lines{"message 확인: 제2기준점을 변경하겠습니까?", "answer yes"}));
    // Origin (-100, -50) at zoom 2 in 240 x 268: the pixel (110, 92).
    EXPECT_EQ(screen.georef.ref2PixelX, 110);
    // The window centre is taken back through the view: (120 + 100) / 2 = 110 and (134 + 50) / 2 =
    // 92.
    EXPECT_EQ(screen.georef.ref2PixelY, 92);
    // The copy handed out by transform must follow the change too, not just the screen's own
    // georef.
    EXPECT_EQ(screen.transform.Get().georef.ref2PixelX, 110);

    // Moving point 1 onto point 2's column would leave no scale: refused.
    scene.backend.ClearEvents();
    scene.backend.AnswerNextMessageBox(ScriptedAnswer::Kind::Yes);
    scene.Command(kCmdReferencePoint1);
    EXPECT_EQ(scene.backend.Events(), (Lines{"message 확인: 제1기준점을 변경하겠습니까?", "answer yes",
                                             "message 에러: 기준점 좌표가 잘못되었습니다.", "answer ok"}));
    // Even after a yes, the refused change leaves the old value in place.
    EXPECT_EQ(screen.georef.ref1PixelX, original.ref1PixelX);
}

TEST(MapCommands, ZoomStepsRepaintAboutTheCentre) {
    CommandScene scene("commands-zoom");
    ASSERT_NE(scene.window, nullptr);
    LoadSceneMap(scene.Screen());
    scene.Command(kCmdZoomIn);
    EXPECT_EQ(scene.Screen().view.zoom, 1.3);
    // The origin is checked after the pending paint, whereas the zoom factor has changed with the
    // command itself.
    scene.backend.PaintPending();
    EXPECT_EQ(scene.Screen().view.originX, -35);  // trunc(-120 x 0.3 + 0.5)
    scene.Command(kCmdZoomOut);
    // The two factors are reciprocal only up to rounding, so the test expects their exact product
    // and not 1.
    EXPECT_EQ(scene.Screen().view.zoom, 1.3 * 0.7692307692307692);
}

TEST(MapCommands, MeasuringTogglesItsModeAndButton) {
    CommandScene scene("commands-measure");
    ASSERT_NE(scene.window, nullptr);
    // No map is loaded here: the measuring mode can be switched without one.
    scene.Command(kCmdMeasure);
    EXPECT_TRUE(scene.app.map.measure.on);
    EXPECT_EQ(GetCommandButtonState(kCmdMeasure), kButtonEnabled | kButtonChecked);
    scene.Command(kCmdMeasure);
    EXPECT_FALSE(scene.app.map.measure.on);
    EXPECT_EQ(GetCommandButtonState(kCmdMeasure), kButtonEnabled);
}
