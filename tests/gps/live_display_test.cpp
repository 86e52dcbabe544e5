#include "gps/live_display.h"

#include <gtest/gtest.h>

#include <chrono>
#include <thread>

#include "geo/distance.h"
#include "support/map_scene.h"

namespace {

using Lines = std::vector<std::string>;

// Degrees of latitude for `metres` due north (GeoDistance along a meridian
// is linear in the latitude difference).
double North(double metres) { return metres / GeoDistance(127.0, 127.0, 37.0, 38.0, 0, 0); }

// Makes a slot a pending alarm point. The position is stored before the active flag, so a thread
// that finds the flag set also finds the position. A test that needs slots beyond 0 sets
// armedTrailCount itself.
void Arm(TargetList& targets, std::uint32_t slot, double lon, double lat) {
    targets.entries[slot].lon.store(lon);
    targets.entries[slot].lat.store(lat);
    targets.entries[slot].active.store(1);
}

// A map scene with a started display that points into the scene's own hike, settings and
// transform, so a change made through the scene shows at the next call. Drawn() hands out the
// calls logged since it was last asked; the one in the constructor throws away those of the
// start-up.
struct LiveScene : MapScene {
    LiveDisplay display;
    LiveScene() {
        display.window = window;
        display.hike = &hike;
        display.settings = &settings;
        display.transform = &state.screen.transform;
        LiveDisplayStarted(display);
        Drawn();
    }
    ~LiveScene() { LiveDisplayEnding(display); }
};

}  // namespace

TEST(LiveDisplay, ArrowPointsForCourseZeroAndNinety) {
    // The truncation toward zero makes the arrow one pixel shorter upward and
    // leftward than downward and rightward.
    const int W = 240;
    // The disc centre is (W - 14, 38). For course 0 the tip lies 10 px up and the base 10 px down;
    // for course 90 the tip lies 11 px right and the base 9 px left.
    EXPECT_EQ(DirectionArrow(0.0f, W), (std::array<Point, 3>{{{W - 14, 28}, {W - 9, 48}, {W - 18, 48}}}));
    EXPECT_EQ(DirectionArrow(90.0f, W), (std::array<Point, 3>{{{W - 3, 38}, {W - 23, 43}, {W - 23, 34}}}));
    EXPECT_EQ(DirectionArrow(0.0f, 480)[0], (Point{466, 28}));
}

TEST(LiveDisplay, MarkerBoundsOfAFixFarOffTheMapStayInRange) {
    // Going 3 px outward from INT32_MIN or INT32_MAX would overflow, so the outer edges stop at
    // the limit while the inner ones still move by 3.
    EXPECT_EQ(MarkerBounds({INT32_MIN, INT32_MAX}), (Rect{INT32_MIN, INT32_MAX - 3, INT32_MIN + 3, INT32_MAX}));
    EXPECT_EQ(MarkerBounds({50, 60}), (Rect{47, 57, 53, 63}));
}

// With auto-move on, a recentre has two causes: the second recorded fix, even with the marker on
// the centre, and a drift of more than 30 px in x or y. The drift counts on the 9th and 19th fix
// since the last touch, but not on the 10th.
TEST(LiveDisplay, RecentreRequests) {
    struct Case {
        const char* legend;
        bool autoMove;
        std::uint32_t sinceTouch, recorded;
        WindowPixel marker;
        bool wanted;
    };
    // Window 240 x 268: centre (120, 134).
    static const Case cases[] = {
        {"second recorded fix, on the centre", true, 1, 2, {120, 134}, true},
        {"auto-move off", false, 9, 2, {0, 0}, false},
        {"9th since touch, 31 px right", true, 9, 50, {151, 134}, true},
        {"9th since touch, 30 px right", true, 9, 50, {150, 134}, false},
        {"19th since touch, 31 px up", true, 19, 50, {120, 103}, true},
        {"10th since touch, far off", true, 10, 50, {0, 0}, false},
        {"first fix, far off", true, 0, 1, {0, 0}, false},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(WantsRecentre(c.autoMove, c.sinceTouch, c.recorded, c.marker, 240, 268), c.wanted) << c.legend;
    }
}

TEST(LiveDisplay, StatusAndTargetTextsKeepTheirBlanks) {
    GpsFix fix;
    fix.rmcValid = 1;
    fix.altitude = 523.25f;
    fix.hdop = 1.04f;
    const std::u16string clock = u"14:03:09";
    std::copy(clock.begin(), clock.end(), fix.statusTimeText);
    // 523.25 is exact in binary and shows as 523.2, since the tie rounds to the even digit. The
    // text is drawn with an opaque background, so its trailing blanks paint over the rest of a
    // longer line shown before.
    EXPECT_EQ(StatusText(fix), u" GPS시각 14:03:09, 고도 523.2, HDOP 1.0" + std::u16string(23, u' '));
    fix.rmcValid = 0;
    EXPECT_EQ(StatusText(fix), u" GPS 신호가 없거나 불량" + std::u16string(35, u' '));

    EXPECT_EQ(TargetDistanceText(1234), u" 목표점 직선거리(2D) 1234m ");
    GpsFix none;  // no fix yet: 0 m
    EXPECT_EQ(TargetDistanceMetres(none, 127.0, 37.5), 0);
    GpsFix here;
    here.lon = 127.0;
    here.lat = 37.5;
    EXPECT_EQ(TargetDistanceMetres(here, 127.0, 37.5 + North(99.9)), 99);
}

// An alarm clears the slot's active flag, so the slot can't sound again, and remembers the slot in
// last, so that leaving it can be noticed later. The departure sets last back to -1.
TEST(LiveDisplay, AlarmSlotsInOrderEachOnceThenTheDeparture) {
    TargetList targets;
    std::atomic<std::int32_t> repeat{0};
    int last = -1;
    const double lon = 127.0, lat = 37.5;
    Arm(targets, 0, lon, lat + North(39.9));
    Arm(targets, 1, lon, lat + North(10.0));
    Arm(targets, 2, lon, lat + North(5.0));  // not checked: only slot 1 is a trail slot
    // The count is the highest trail slot, so slots 0 and 1 are checked. Slot 2 is armed and the
    // nearest, yet stays silent.
    targets.armedTrailCount.store(1);

    // Both 0 and 1 are within 40 m: the lower slot alarms first.
    EXPECT_EQ(CheckApproachAlarm(targets, last, repeat, lon, lat), AlarmEvent::Approach);
    EXPECT_EQ(last, 0);
    EXPECT_EQ(repeat.load(), 1);
    EXPECT_EQ(targets.entries[0].active.load(), 0);
    repeat.store(0);  // the alarm has ended
    EXPECT_EQ(CheckApproachAlarm(targets, last, repeat, lon, lat), AlarmEvent::Approach);
    EXPECT_EQ(last, 1);
    repeat.store(0);
    // Every slot has alarmed once; still within 40 m of slot 1: nothing.
    EXPECT_EQ(CheckApproachAlarm(targets, last, repeat, lon, lat), AlarmEvent::None);
    // 50 m north is 40 m from slot 1, which doesn't yet count as leaving. Slot 0, only 10.1 m
    // away, stays quiet because it has had its alarm.
    EXPECT_EQ(CheckApproachAlarm(targets, last, repeat, lon, lat + North(10.0 + 40.0)), AlarmEvent::None);
    // More than 40 m from it: the departure sound, once.
    EXPECT_EQ(CheckApproachAlarm(targets, last, repeat, lon, lat + North(10.0 + 40.5)), AlarmEvent::Departure);
    EXPECT_EQ(last, -1);
    EXPECT_EQ(CheckApproachAlarm(targets, last, repeat, lon, lat + North(10.0 + 40.5)), AlarmEvent::None);
    EXPECT_EQ(repeat.load(), 0);
}

TEST(LiveDisplay, ApproachAlarmPlaysThreeTimesOrBeepsFiveTimes) {
    for (const bool withFile : {true, false}) {
        AlarmPlayer player;
        player.soundFileExists = withFile;
        player.soundPath = "/p/Vorneka.wav";
        std::vector<std::string> heard;
        player.play = [&](const std::string& path) { heard.push_back("play " + path); };
        player.beep = [&] { heard.push_back("beep"); };
        player.pause = [&](int ms) { heard.push_back("pause " + std::to_string(ms)); };
        std::atomic<std::int32_t> repeat{1};
        // Called directly, without a new thread, so the log is complete on return. Passing the
        // current generation makes this run count as the newest alarm.
        ApproachAlarmThread(player, repeat, player.approachGeneration.load());
        Lines expected;
        for (int i = 0; i < (withFile ? 3 : 5); ++i) {
            expected.push_back(withFile ? "play /p/Vorneka.wav" : "beep");
            expected.push_back(withFile ? "pause 2000" : "pause 1000");
        }
        EXPECT_EQ(heard, expected);
        EXPECT_EQ(repeat.load(), 0);
    }
}

TEST(LiveDisplay, AStylusPressEndsTheAlarmAfterTheCurrentPause) {
    AlarmPlayer player;
    player.soundFileExists = true;
    int plays = 0;
    std::atomic<std::int32_t> repeat{1};
    player.play = [&](const std::string&) { ++plays; };
    player.pause = [&](int) { repeat.store(0); };  // pressed during the first pause
    ApproachAlarmThread(player, repeat, player.approachGeneration.load());
    EXPECT_EQ(plays, 1);
    EXPECT_EQ(repeat.load(), 0);

    // Departure: one play with the file, two beeps a second apart without.
    Lines heard;
    player.play = [&](const std::string&) { heard.push_back("play"); };
    player.beep = [&] { heard.push_back("beep"); };
    player.pause = [&](int ms) { heard.push_back("pause " + std::to_string(ms)); };
    DepartureSoundThread(player);
    player.soundFileExists = false;
    DepartureSoundThread(player);
    EXPECT_EQ(heard, (Lines{"play", "beep", "pause 1000", "beep"}));
}

// A silenced alarm may still be in its pause when the next one starts: the
// older thread ends at once and leaves the new alarm's count alone.
TEST(LiveDisplay, ConcurrentAlarmRestartAfterAStylusPress) {
    AlarmPlayer player;
    player.soundFileExists = true;
    std::atomic<int> plays{0};
    player.play = [&](const std::string&) { plays.fetch_add(1); };
    std::atomic<std::int32_t> repeat{1};
    StartApproachAlarm(player, repeat);
    while (plays.load() < 1) std::this_thread::sleep_for(std::chrono::milliseconds(1));
    repeat.store(0);  // stylus press
    // Putting the count back to 1 at once can hide the press from the older thread, which may
    // never see the 0. It has to learn from the generation that a newer alarm has taken over.
    repeat.store(1);  // the next alarm
    const auto started = std::chrono::steady_clock::now();
    StartApproachAlarm(player, repeat);
    EXPECT_LT(std::chrono::steady_clock::now() - started, std::chrono::milliseconds(1500))
        << "the older alarm's pause is cut short";
    while (plays.load() < 2) std::this_thread::sleep_for(std::chrono::milliseconds(1));
    EXPECT_GE(repeat.load(), 1);
    // The alarm threads use plays and repeat, which are declared after player and so destroyed
    // before it; the alarms have to end while both still exist.
    StopAlarms(player);
    EXPECT_LE(plays.load(), 2);
}

TEST(LiveDisplay, MarkerDiscAndArrowOnTheWindow) {
    LiveScene scene;
    GpsFix fix;
    fix.lon = 126.9 + 50.25 * 0.001;  // window (50.25, 60.25): rounds to (50, 60)
    fix.lat = 37.7 - 60.25 * 0.001;
    fix.course = 90.0f;
    // In a window 240 px wide the disc reaches 12 px around (226, 38), and the polygon is the
    // course 90 arrow with its tip at 237 and its base at 217.
    const Lines disc{"Ellipse 214,26,238,50 pen=1/0x00000000 brush=0x0000FF00",
                     "Polygon 237,38 217,43 217,34 pen=1/0x00000000 brush=0x0000FF00"};
    // Before a map is loaded the fix has no window position: no marker.
    ShowLiveFix(scene.display, fix);
    EXPECT_EQ(scene.Drawn(), disc);

    scene.LoadMap();
    ShowLiveFix(scene.display, fix);
    Lines expected{"Ellipse 47,57,53,63 pen=1/0x00000000 brush=0x0000FF00"};
    expected.insert(expected.end(), disc.begin(), disc.end());
    EXPECT_EQ(scene.Drawn(), expected);
}

TEST(LiveDisplay, RepaintAskedAtTheSecondRecordedFixOnlyWithAutoMove) {
    LiveScene scene;
    scene.LoadMap();
    GpsFix fix;
    fix.lon = MapScene::Lon(120);
    fix.lat = MapScene::Lat(134);
    // The test counts on ShowLiveFix leaving this at 9, so that the second call is still due.
    scene.hike.fixesSinceTouch.store(9);  // due for the drift test, but on the centre
    scene.settings.Update([](Settings& s) { s.autoMove = 1; });
    const int before = scene.backend.InvalidationCount(scene.window);
    ShowLiveFix(scene.display, fix);
    EXPECT_EQ(scene.backend.InvalidationCount(scene.window), before);
    fix.lon = MapScene::Lon(200);  // 80 px off the centre
    ShowLiveFix(scene.display, fix);
    EXPECT_EQ(scene.backend.InvalidationCount(scene.window), before + 1);
    scene.settings.Update([](Settings& s) { s.autoMove = 0; });
    ShowLiveFix(scene.display, fix);
    EXPECT_EQ(scene.backend.InvalidationCount(scene.window), before + 1);
}

TEST(LiveDisplay, TargetLineAndStatusLineAtTheBottom) {
    LiveScene scene;
    GpsFix fix;
    ShowTargetDistance(scene.display, fix);  // no target: nothing
    EXPECT_TRUE(scene.Drawn().empty());
    scene.hike.mapTarget.lon.store(127.0);
    scene.hike.mapTarget.lat.store(37.5);
    ShowTargetDistance(scene.display, fix);  // no fix yet: 0 m
    ShowStatusAndAlarm(scene.display, fix);  // rejected fix: the no-signal text
    EXPECT_EQ(scene.Drawn(),
              (Lines{"ExtTextOut 0,240 \" 목표점 직선거리(2D) 0m \" color=0x00000000 bk=opaque/0x00FFFFFF",
                     "ExtTextOut 0,254 \" GPS 신호가 없거나 불량" + std::string(35, ' ') +
                         "\" color=0x00000000 bk=opaque/0x00FFFFFF"}));

    // The window was made larger while the reader runs: the lines stay at its bottom.
    SetClientSize(scene.window, 480, 536);
    ShowStatusAndAlarm(scene.display, fix);
    EXPECT_EQ(CallsOf(scene.Drawn(), "ExtTextOut").front().substr(0, 16), "ExtTextOut 0,522");
}

// A silent receiver is told at once on the status line, and the window's
// later paints write it again until a fix is accepted or the port closes.
TEST(LiveDisplay, SilenceStaysOnTheStatusLineUntilAFix) {
    LiveScene scene;
    const std::string noSignal =
        "ExtTextOut 0,254 \" GPS 신호가 없거나 불량" + std::string(35, ' ') + "\" color=0x00000000 bk=opaque/0x00FFFFFF";
    PaintSilentStatus(scene.display, scene.window);
    EXPECT_TRUE(scene.Drawn().empty());
    ShowSilence(scene.display);
    EXPECT_EQ(scene.Drawn(), Lines{noSignal});
    PaintSilentStatus(scene.display, scene.window);
    EXPECT_EQ(scene.Drawn(), Lines{noSignal});
    GpsFix fix;
    fix.lon = 127.0;
    fix.lat = 37.5;
    fix.rmcValid = 1;
    ShowLiveFix(scene.display, fix);
    scene.Drawn();
    PaintSilentStatus(scene.display, scene.window);
    EXPECT_TRUE(scene.Drawn().empty());
    ShowSilence(scene.display);
    LiveDisplayEnding(scene.display);  // the port closes
    EXPECT_FALSE(scene.display.silent.load());
    LiveDisplayStarted(scene.display);
}

TEST(LiveDisplay, AlarmCheckOnlyWithTheApproachSoundAndNoAlarmSounding) {
    LiveScene scene;
    std::atomic<int> heard{0};
    scene.display.alarms.beep = [&] { heard.fetch_add(1); };
    scene.display.alarms.pause = [](int) {};
    GpsFix fix;
    fix.rmcValid = 1;
    fix.lon = 127.0;
    fix.lat = 37.5;
    // The flag tells whether the check ran: the fix lies right on the slot, so a check would clear
    // it.
    Arm(scene.hike.targets, 0, 127.0, 37.5);
    ShowStatusAndAlarm(scene.display, fix);  // approach sound off
    EXPECT_EQ(scene.hike.targets.entries[0].active.load(), 1);
    scene.settings.Update([](Settings& s) { s.approachSound = 1; });
    scene.hike.alarmRepeat.store(2);  // one is sounding
    ShowStatusAndAlarm(scene.display, fix);
    EXPECT_EQ(scene.hike.targets.entries[0].active.load(), 1);
    scene.hike.alarmRepeat.store(0);
    ShowStatusAndAlarm(scene.display, fix);
    EXPECT_EQ(scene.hike.targets.entries[0].active.load(), 0);
    while (scene.hike.alarmRepeat.load() != 0) std::this_thread::sleep_for(std::chrono::milliseconds(1));
    // The count reaching 0 means the thread has sounded to its end; stopping earlier could cut
    // beeps off. The stop also comes before heard, which the hook writes to, is destroyed.
    StopAlarms(scene.display.alarms);
    EXPECT_EQ(heard.load(), 5);
    EXPECT_EQ(scene.display.lastAlarmSlot, 0);
}
