#include "app/trail_selection.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "app/dialogs/dialogs.h"
#include "support/map_scene.h"

namespace {

// Window px (x, y) at zoom 1 and origin 0 of the scene's map (0.001 degree a pixel).
double LonAt(int x) { return 126.9 + x * 0.001; }
// Rows count downwards while latitude grows northwards, hence the minus: row 100 lies at 37.7 -
// 0.1 = 37.6.
double LatAt(int y) { return 37.7 - y * 0.001; }

struct Vertex {
    double lon, lat;
    std::uint32_t trail;
    std::string name;
    // Coordinates are compared exactly: a reversed trail must hold the very same values in another
    // order.
    bool operator==(const Vertex&) const = default;
};

// Copies the vertices out in storage order, so a snapshot taken earlier stays unchanged when the
// store is reversed later.
std::vector<Vertex> TrailOrder(const MapScene& scene) {
    std::vector<Vertex> out;
    ForEachRecord(scene.hike.stores.trailPoints, [&](std::uint32_t, const TrailPoint& p) {
        out.push_back({p.lon, p.lat, p.trailNumber, p.name});
    });
    return out;
}

// Trail 1 across the top, trail 2 down the left, trail 3 a short one; ASCII
// names are the same bytes in CP949.
void AddThreeTrails(MapScene& scene) {
    // The eight points take slots 0 to 7: trail 1 has 0 to 3, trail 2 has 4 to 6 and trail 3 has
    // 7. Trails 1 and 2 each have one vertex without a name, so they yield 3 and 2 targets.
    scene.AddTrailPoint(LonAt(20), LatAt(20), 1, "A");
    scene.AddTrailPoint(LonAt(60), LatAt(20), 1);
    scene.AddTrailPoint(LonAt(100), LatAt(20), 1, "B");
    scene.AddTrailPoint(LonAt(140), LatAt(20), 1, "C");
    scene.AddTrailPoint(LonAt(20), LatAt(60), 2, "D");
    scene.AddTrailPoint(LonAt(20), LatAt(100), 2);
    scene.AddTrailPoint(LonAt(20), LatAt(140), 2, "E");
    scene.AddTrailPoint(LonAt(200), LatAt(200), 3, "F");
}

// Plays both the stylus and the direction dialog. The answers are used up in order, and at()
// throws if the code asks more often than the test foresaw.
struct LongPress {
    MapScene& scene;
    std::vector<TrailDirection> answers;
    int asked = 0;

    void At(int x, int y, bool approachSound = true) {
        scene.state.stylus.lastX = static_cast<std::uint16_t>(x);
        scene.state.stylus.lastY = static_cast<std::uint16_t>(y);
        scene.state.stylus.longPressArmed = true;
        // A copy, so the sound switch applies to this one press and the scene's settings stay as
        // they are.
        Settings settings = scene.settings.Get();
        settings.approachSound = approachSound ? 1 : 0;
        SelectTrailByLongPress(scene.window, scene.state, scene.hike, settings, [this](WindowHandle) {
            return answers.at(static_cast<std::size_t>(asked++));
        });
    }
};

}  // namespace

TEST(TrailSelection, VertexWithinFourPixelsEachWayIsUnderTheStylus) {
    MapScene scene;
    scene.LoadMap();
    scene.AddTrailPoint(LonAt(100), LatAt(100), 7);
    struct Case {
        int dx, dy;
        std::uint32_t found;
        const char* legend;
    };
    // The range is a square, not a circle: (4, 4) is about 5.7 px away in a straight line and
    // still hits, while (5, 0) misses. A result of 0 means that no trail was found.
    static const Case kCases[] = {
        {0, 0, 7, "exactly on the vertex"},
        {4, 4, 7, "4 px right and down"},
        {-4, -4, 7, "4 px left and up"},
        {5, 0, 0, "5 px right"},
        {-5, 0, 0, "5 px left"},
        {0, 5, 0, "5 px down"},
        {0, -5, 0, "5 px up"},
        {4, 5, 0, "close across, too far down"},
    };
    for (const Case& c : kCases) {
        SCOPED_TRACE(c.legend);
        EXPECT_EQ(FindTrailAt(scene.hike.stores.trailPoints, scene.state.screen.georef, scene.state.screen.view,
                              100 + c.dx, 100 + c.dy),
                  c.found);
    }
}

TEST(TrailSelection, FirstStoredTrailWinsWhereTrailsShareAVertex) {
    MapScene scene;
    scene.LoadMap();
    scene.AddTrailPoint(LonAt(10), LatAt(10), 4);
    scene.AddTrailPoint(LonAt(50), LatAt(50), 4);
    scene.AddTrailPoint(LonAt(50), LatAt(50), 9);
    scene.AddTrailPoint(LonAt(90), LatAt(90), 9);
    const auto& g = scene.state.screen.georef;
    const auto& v = scene.state.screen.view;
    EXPECT_EQ(FindTrailAt(scene.hike.stores.trailPoints, g, v, 50, 50), 4u);
    EXPECT_EQ(FindTrailAt(scene.hike.stores.trailPoints, g, v, 90, 90), 9u);
    // The hit test follows the view: zoomed in twice, the vertex at map px
    // 50 sits at window px 100.
    MapView zoomed = v;
    // At zoom 2 the vertices at map px 10, 50 and 90 sit at window px 20, 100 and 180, so window
    // px 50 now hits nothing.
    zoomed.zoom = 2;
    EXPECT_EQ(FindTrailAt(scene.hike.stores.trailPoints, g, zoomed, 100, 100), 4u);
    EXPECT_EQ(FindTrailAt(scene.hike.stores.trailPoints, g, zoomed, 50, 50), 0u);
}

TEST(TrailSelection, ReversingTwiceGivesBackTheFileOrderAndTouchesNoOtherTrail) {
    MapScene scene;
    AddThreeTrails(scene);
    const std::vector<Vertex> file = TrailOrder(scene);
    const std::uint64_t revision = scene.hike.stores.trailPoints.revision;

    ReverseTrail(scene.hike.stores.trailPoints, 1);
    const std::vector<Vertex> reversed = TrailOrder(scene);
    // Only slots 0 to 3 turn round; slots 4 to 7 hold the other trails and must keep their places.
    const std::vector<Vertex> expected{file[3], file[2], file[1], file[0], file[4], file[5], file[6], file[7]};
    EXPECT_EQ(reversed, expected) << "names travel with their vertices";
    EXPECT_NE(scene.hike.stores.trailPoints.revision, revision) << "the painting's copies must notice";

    ReverseTrail(scene.hike.stores.trailPoints, 1);
    EXPECT_EQ(TrailOrder(scene), file);

    // Unlike trail 1, this trail has an odd number of vertices and does not begin at slot 0.
    ReverseTrail(scene.hike.stores.trailPoints, 2);
    ReverseTrail(scene.hike.stores.trailPoints, 2);
    EXPECT_EQ(TrailOrder(scene), file);
    ReverseTrail(scene.hike.stores.trailPoints, 42);  // no such trail
    EXPECT_EQ(TrailOrder(scene), file);
}

TEST(TrailSelection, TwentyFiveNamedVerticesArmTheFirstTwentyAndLeaveTheMapTarget) {
    MapScene scene;
    scene.hike.targets.entries[0].lon.store(127.5);
    scene.hike.targets.entries[0].active.store(1);
    // Named and stored before trail 2, so it would take the first target if the trail number were
    // ignored.
    scene.AddTrailPoint(LonAt(1), LatAt(1), 1, "other trail");
    for (int i = 0; i < 25; ++i) {
        scene.AddTrailPoint(LonAt(10 + i), LatAt(10), 2, "P" + std::to_string(i));
        scene.AddTrailPoint(LonAt(10 + i), LatAt(11), 2);  // unnamed: never a target
    }
    ArmTrailTargets(scene.hike.stores.trailPoints, 2, scene.hike.targets);
    ASSERT_EQ(scene.hike.targets.armedTrailCount.load(), 20u);
    // Entry 0 belongs to the map target, so the trail's targets start at 1: entry k holds named
    // vertex k - 1, and entry 20 is column 29.
    for (int k = 1; k <= 20; ++k) {
        SCOPED_TRACE(k);
        EXPECT_EQ(scene.hike.targets.entries[k].lon.load(), LonAt(10 + k - 1));
        EXPECT_EQ(scene.hike.targets.entries[k].lat.load(), LatAt(10));
        EXPECT_EQ(scene.hike.targets.entries[k].active.load(), 1);
    }
    EXPECT_EQ(scene.hike.targets.entries[0].lon.load(), 127.5);
    EXPECT_EQ(scene.hike.targets.entries[0].active.load(), 1);

    // Turned round, the targets come in the walking order.
    ReverseTrail(scene.hike.stores.trailPoints, 2);
    ArmTrailTargets(scene.hike.stores.trailPoints, 2, scene.hike.targets);
    EXPECT_EQ(scene.hike.targets.armedTrailCount.load(), 20u);
    // P24 at column 10 + 24 = 34 now comes first, and the twentieth is P5 at column 15, so P0 to
    // P4 are left out.
    EXPECT_EQ(scene.hike.targets.entries[1].lon.load(), LonAt(34));
    EXPECT_EQ(scene.hike.targets.entries[20].lon.load(), LonAt(15));
}

TEST(TrailSelection, LongPressForwardReverseAndCancel) {
    MapScene scene;
    scene.LoadMap();
    AddThreeTrails(scene);
    const std::vector<Vertex> file = TrailOrder(scene);
    LongPress press{scene, {TrailDirection::Forward, TrailDirection::Reverse, TrailDirection::Cancel}};
    int repaints = scene.backend.InvalidationCount(scene.window);

    press.At(62, 18);  // near trail 1's unnamed vertex
    EXPECT_FALSE(scene.state.stylus.longPressArmed);
    EXPECT_EQ(scene.hike.selectedTrail.load(), 1u);
    EXPECT_EQ(TrailOrder(scene), file) << "forward keeps the order";
    // The expected count goes up by one for each press, so a missing or a second repaint fails the
    // check.
    EXPECT_EQ(scene.backend.InvalidationCount(scene.window), ++repaints);
    EXPECT_EQ(scene.hike.targets.armedTrailCount.load(), 3u);
    EXPECT_EQ(scene.hike.targets.entries[1].lon.load(), LonAt(20));

    press.At(20, 140);  // trail 2, reverse
    EXPECT_EQ(scene.hike.selectedTrail.load(), 2u);
    EXPECT_EQ(TrailOrder(scene)[4], file[6]);
    EXPECT_EQ(scene.backend.InvalidationCount(scene.window), ++repaints);
    EXPECT_EQ(scene.hike.targets.armedTrailCount.load(), 2u);
    EXPECT_EQ(scene.hike.targets.entries[1].lat.load(), LatAt(140)) << "E first, walking the trail reversed";

    // Cancelled on trail 3: trail 2 stays selected and is armed again.
    scene.hike.targets.armedTrailCount.store(0);
    // The count was set to 0 just before, so the 2 checked below must come from this press.
    press.At(200, 200);
    EXPECT_EQ(scene.hike.selectedTrail.load(), 2u);
    EXPECT_EQ(scene.backend.InvalidationCount(scene.window), ++repaints);
    EXPECT_EQ(scene.hike.targets.armedTrailCount.load(), 2u);
    EXPECT_EQ(press.asked, 3);
}

TEST(TrailSelection, PressOffEveryTrailDoesNothingAndSoundOffArmsNothing) {
    MapScene scene;
    scene.LoadMap();
    AddThreeTrails(scene);
    scene.hike.selectedTrail.store(3);
    // The single answer is for the second press; the first asks nothing, as no vertex lies within
    // 4 px of (120, 120).
    LongPress press{scene, {TrailDirection::Forward}};
    const int repaints = scene.backend.InvalidationCount(scene.window);
    scene.backend.ClearEvents();

    press.At(120, 120);
    EXPECT_EQ(press.asked, 0);
    EXPECT_EQ(scene.hike.selectedTrail.load(), 3u);
    EXPECT_EQ(scene.backend.InvalidationCount(scene.window), repaints);
    EXPECT_EQ(scene.hike.targets.armedTrailCount.load(), 0u);
    EXPECT_FALSE(scene.backend.TimerRunning(scene.window, kLongPressTimerId));

    // With the sound off the trail is still selected; only the arming is left out.
    press.At(100, 20, /*approachSound=*/false);
    EXPECT_EQ(scene.hike.selectedTrail.load(), 1u);
    EXPECT_EQ(scene.hike.targets.armedTrailCount.load(), 0u) << "no alarm targets with the sound off";
}

// A right click chooses the trail under it as a long press there would;
// with measuring on, or with no trail on the map, it does nothing.
TEST(TrailSelection, RightClickChoosesTheTrailUnderIt) {
    MapScene scene;
    scene.LoadMap();
    int asked = 0;
    const auto ask = [&asked](WindowHandle) {
        ++asked;
        return TrailDirection::Forward;
    };
    SelectTrailByRightClick(scene.window, scene.state, scene.hike, scene.settings.Get(), ask, 20, 140);
    EXPECT_EQ(asked, 0) << "no trail on the map";
    AddThreeTrails(scene);
    scene.state.measure.on = true;
    SelectTrailByRightClick(scene.window, scene.state, scene.hike, scene.settings.Get(), ask, 20, 140);
    EXPECT_EQ(asked, 0) << "measuring";
    scene.state.measure.on = false;
    SelectTrailByRightClick(scene.window, scene.state, scene.hike, scene.settings.Get(), ask, 20, 140);
    EXPECT_EQ(asked, 1);
    EXPECT_EQ(scene.hike.selectedTrail.load(), 2u);
}

TEST(TrailSelection, DialogButtonsGiveTheirDirections) {
    RecordingBackend backend;
    AppState app;
    WindowShape shape;
    WindowHandle window = CreateMainWindow(shape);
    struct Case {
        int button;
        TrailDirection result;
    };
    static const Case kCases[] = {
        {kTrailForwardButton, TrailDirection::Forward},
        {kTrailReverseButton, TrailDirection::Reverse},
        {kIdCancel, TrailDirection::Cancel},
    };
    for (const Case& c : kCases) {
        SCOPED_TRACE(c.button);
        backend.SetDialogDriver([&](WindowHandle dialog, int templateId) {
            EXPECT_EQ(templateId, kTrailDirectionDialog);
            EXPECT_FALSE(backend.DialogIsFullScreen(dialog)) << "a small dialog over the map";
            backend.SendDialogCommand(dialog, c.button);
        });
        EXPECT_EQ(TrailDirectionOf(TrailDirectionDialog(app, window)), c.result);
    }
    FailNthCall(FaultKind::DialogBox, 1);
    EXPECT_EQ(TrailDirectionOf(TrailDirectionDialog(app, window)), TrailDirection::Cancel) << "a dialog that cannot be made is a cancel";
    // Cleared so that the injected fault cannot reach a later test in the same process. A failed
    // EXPECT does not leave the test, so this line still runs after one.
    ClearFaults();
    DestroyWindow(window);
}
