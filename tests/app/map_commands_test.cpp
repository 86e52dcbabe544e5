/*
 * Sends map commands straight to HandleMapCommand and checks the map target, the alarm slot, the
 * reference points and the zoom. MapScene holds the window, backend, screen state, hike and
 * settings that one command after another works on, so a later step in a test builds on what the
 * earlier ones left. Where a command asks a question, its answer is scripted first, because the
 * message box is answered while the command runs.
 */
#include "app/map_commands.h"

#include <gtest/gtest.h>

#include "resources/command_bar.h"
#include "support/map_scene.h"

namespace {

using Lines = std::vector<std::string>;

}  // namespace

TEST(MapCommands, TargetIsSetAtTheCentreDrawnAtOnceAndClearedOnTheSecondPress) {
    MapScene scene;
    scene.LoadMap();
    // Loading the scene may already have caused repaints, so only the difference from this count
    // means something.
    const int before = scene.backend.InvalidationCount(scene.window);
    EXPECT_TRUE(HandleMapCommand(scene.window, kCommandTarget, scene.state, scene.hike, scene.settings));
    // The client area is 240 x 268, so its centre is (120, 134). The same conversion with the same
    // view gives the same doubles, which allows the exact comparisons below.
    const GeoPos centre = ScreenToGeo(scene.state.screen.georef, scene.state.screen.view, 120, 134);
    EXPECT_EQ(scene.hike.mapTarget.isSet.load(), 1);
    EXPECT_EQ(scene.hike.mapTarget.lon.load(), centre.lon);
    EXPECT_EQ(scene.hike.mapTarget.lat.load(), centre.lat);
    EXPECT_EQ(scene.hike.mapTarget.screenX.load(), 120);
    EXPECT_EQ(scene.hike.mapTarget.screenY.load(), 134);
    // A reference, not a copy: the check after the second press reads the slot's new state through
    // it.
    const TargetSlot& slot = scene.hike.targets.slots[0];
    EXPECT_EQ(slot.active.load(), 1);
    EXPECT_EQ(slot.lon.load(), centre.lon);
    EXPECT_EQ(slot.lat.load(), centre.lat);
    // The mark reaches 4 pixels to each side of the centre: 120 - 4 = 116 to 124, and 134 - 4 =
    // 130 to 138. It is drawn directly, which is why setting a target needs no repaint, while
    // removing the mark does.
    EXPECT_EQ(scene.Drawn(), (Lines{"Rectangle 116,130,124,138 pen=1/0x00000000 brush=0x00000000"}));
    EXPECT_EQ(scene.backend.InvalidationCount(scene.window), before) << "no repaint when set";
    EXPECT_EQ(LiveDrawingObjects(), 0);

    HandleMapCommand(scene.window, kCommandTarget, scene.state, scene.hike, scene.settings);
    EXPECT_EQ(scene.hike.mapTarget.isSet.load(), 0);
    EXPECT_EQ(scene.hike.mapTarget.lon.load(), 0.0);
    EXPECT_EQ(slot.active.load(), 0) << "the second press disarms the alarm";
    EXPECT_EQ(scene.backend.InvalidationCount(scene.window), before + 1);
}

TEST(MapCommands, TargetBeforeAnyMapIsRefused) {
    MapScene scene;
    // A real bar is needed here, because the refusal has to undo the check on its button.
    ASSERT_TRUE(CreateCommandBar(scene.window, {CommandBarImages(), CommandBarPalette(), CommandBarButtons()}));
    ASSERT_TRUE(PressCommandButton(kCommandTarget));  // the bar flips the check before the command arrives
    EXPECT_EQ(GetCommandButtonState(kCommandTarget), kButtonEnabled | kButtonChecked);
    scene.backend.ClearEvents();
    // A refused target still counts as handled, so the result is true; false is kept for commands
    // that are not the map's.
    EXPECT_TRUE(HandleMapCommand(scene.window, kCommandTarget, scene.state, scene.hike, scene.settings));
    EXPECT_EQ(scene.hike.mapTarget.isSet.load(), 0);
    EXPECT_EQ(scene.hike.targets.slots[0].active.load(), 0) << "no alarm for a place that is none";
    EXPECT_EQ(GetCommandButtonState(kCommandTarget), kButtonEnabled) << "the button flips back";
    const Lines events = scene.backend.Events();
    EXPECT_NE(std::find(events.begin(), events.end(), "message 확인: 지도파일이 열려있지 않습니다"), events.end());
    DestroyCommandBar(scene.window);
}

TEST(MapCommands, ReferencePointChangesOnlyAfterYes) {
    MapScene scene;
    scene.LoadMap();
    const MapGeoref original = scene.state.screen.georef;
    scene.state.screen.view.originX = -100;
    scene.state.screen.view.originY = -50;
    scene.state.screen.view.zoom = 2;
    scene.state.screen.view.previousZoom = 2;

    scene.backend.AnswerNextMessageBox(ScriptedAnswer::Kind::No);
    HandleMapCommand(scene.window, kCommandReferencePoint1, scene.state, scene.hike, scene.settings);
    EXPECT_EQ(scene.state.screen.georef.ref1PixelX, original.ref1PixelX);

    scene.backend.ClearEvents();
    scene.backend.AnswerNextMessageBox(ScriptedAnswer::Kind::Yes);
    HandleMapCommand(scene.window, kCommandReferencePoint2, scene.state, scene.hike, scene.settings);
    // The centre is turned into a map pixel by taking off the origin and dividing by the zoom:
    // (120 + 100) / 2 = 110 and (134 + 50) / 2 = 92.
    EXPECT_EQ(scene.backend.Events(), (Lines{"message 확인: 제2기준점을 변경하겠습니까?", "answer yes"}));
    // Origin (-100, -50) at zoom 2 in 240 x 268: the pixel (110, 92).
    EXPECT_EQ(scene.state.screen.georef.ref2PixelX, 110);
    EXPECT_EQ(scene.state.screen.georef.ref2PixelY, 92);
    // The transform holds its own georef, so a change has to reach both or the two would disagree
    // about positions.
    EXPECT_EQ(scene.state.screen.transform.Snapshot().georef.ref2PixelX, 110);

    // Moving point 1 onto point 2's column would leave no scale: refused.
    scene.backend.ClearEvents();
    scene.backend.AnswerNextMessageBox(ScriptedAnswer::Kind::Yes);
    // The view has not moved, so point 1 would also get column 110. The distance between the
    // columns would be 110 - 110 = 0, and the old point must stay.
    HandleMapCommand(scene.window, kCommandReferencePoint1, scene.state, scene.hike, scene.settings);
    EXPECT_EQ(scene.backend.Events(), (Lines{"message 확인: 제1기준점을 변경하겠습니까?", "answer yes",
                                             "message 에러: 기준점 좌표가 잘못되었습니다.", "answer ok"}));
    EXPECT_EQ(scene.state.screen.georef.ref1PixelX, original.ref1PixelX);
}

TEST(MapCommands, ZoomStepsRepaintAboutTheCentre) {
    MapScene scene;
    scene.LoadMap();
    HandleMapCommand(scene.window, kCommandZoomIn, scene.state, scene.hike, scene.settings);
    EXPECT_EQ(scene.state.screen.view.zoom, 1.3);
    // The origin is read only after a paint, which is when the zoom step has been worked into it.
    scene.Paint();
    EXPECT_EQ(scene.state.screen.view.originX, -35);  // trunc(-120 x 0.3 + 0.5)
    HandleMapCommand(scene.window, kCommandZoomOut, scene.state, scene.hike, scene.settings);
    // The factor is about 1 / 1.3. Writing the product out gives the same rounding as the code, so
    // the check does not depend on the result being exactly 1.
    EXPECT_EQ(scene.state.screen.view.zoom, 1.3 * 0.7692307692307692);
    EXPECT_FALSE(HandleMapCommand(scene.window, 40003, scene.state, scene.hike, scene.settings));
}
