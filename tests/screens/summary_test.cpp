/*
 * Checks the summary page at three levels: its text lines, the sampled walk over the track that
 * yields lengths and climbs, and the dialog that shows the lines. The line tests build a
 * SummaryInputs by hand, pass it to SummaryLines and compare the UTF-8 result by index. The
 * sampling tests fill a fresh point store and compare the statistics with sums done by hand. The
 * dialog test instead sets the process-wide battery, memory and clock state, lets a driver act as
 * the user, and puts that state back at its end.
 */
#include "screens/summary.h"

#include <gtest/gtest.h>

#include "core/cp949.h"
#include "core/platform/recording_backend.h"
#include "tests/screens/screen_fixtures.h"

namespace {

using screens_test::AddTrackPoint;
using screens_test::kBaseLat;
using screens_test::kBaseLon;

std::string U8(const std::u16string& s) { return Utf8FromUtf16(s); }

// The date is fixed at 21 June 2008, so elapsed times and sun times do not depend on the day the
// tests run.
LocalTime At(int hour, int minute, int second = 0) {
    LocalTime t;
    t.year = 2008;
    t.month = 6;
    t.day = 21;
    t.hour = hour;
    t.minute = minute;
    t.second = second;
    return t;
}

// Position, altitudes, track figures and counts keep their defaults, which stand for a hike
// without a fix; a test overwrites just the fields it is about.
SummaryInputs Inputs(LocalTime now, HikeStart start) {
    SummaryInputs in;
    in.now = now;
    in.start = start;
    in.batteryPercent = 87;
    in.freeMemoryBytes = 512ull << 20;
    return in;
}

// The clock is a throwaway here. A test that wants to see what SummaryLines stores in it must call
// SummaryLines itself.
std::vector<std::string> Lines(const SummaryInputs& in) {
    HikeClock clock;
    std::vector<std::string> out;
    for (const auto& line : SummaryLines(in, clock)) out.push_back(U8(line));
    return out;
}

struct Store {
    PointerStore<TrackPoint> points;
    Store() { CreateStore(points, kTrackPointShape.capacity, kTrackPointShape.step); }
};

}  // namespace

// Before the first fix, 3725 s after the start: every line as the page shows
// it. The sun lines are the almanac figures for the default position on
// 21 June 2008 (sunset 19:51, shown with the hour minus 12).
TEST(SummaryLines, EveryLineBeforeTheFirstFix) {
    const auto lines = Lines(Inputs(At(10, 2, 5), {2008, 6, 21, 9, 0, 0}));
    // The two empty strings are separators that occupy indices 7 and 13. The other tests pick
    // lines by number, so adding or moving a line here shifts the indices they use.
    const std::vector<std::string> expected{
        "현재시각  (오전) 10시 2분(System)",
        "출발시각  (오전) 9시 0분(System)",
        "산행시간  1시간 2분 5초",
        "일출시각  (오전) 5시 16분(사무박명)",
        "일몰시각  (오후) 7시 51분(사무박명)",
        "경      도  000도 00분 00.00초",
        "위      도   00도 00분 00.00초",
        "",
        "현재고도  0.0m",
        "최고최저  0.0m(고), 0.0m(저)",
        "승강고도  0m(↑), 0m(↓)",
        "산행거리  0.0km(3D), 0.0km(2D)",
        "행점갯수  0 / 0개(0/0개)",
        "",
        "전지잔량  87％",
        "프로그램SRAM잔량  512.0MB",
    };
    EXPECT_EQ(lines, expected);
}

TEST(SummaryLines, TwelveHourClockElapsedTimeBatteryAndPolarDay) {
    struct Case {
        const char* legend;
        LocalTime now;
        HikeStart start;
        // Index of the line in the page: 0 is the current time, 1 the start, 2 the elapsed time.
        std::size_t line;
        const char* expected;
    };
    // Hours 0 and 12 both show as 12, told apart by the morning or afternoon word. A clock behind
    // the start gives a negative time split by truncating division: 8:58:55 against 9:00:00 is -65
    // s, so 0 h, -1 min, -5 s.
    const Case cases[] = {
        {"0:05 is 12 AM", At(0, 5), {2008, 6, 21, 0, 0, 0}, 0, "현재시각  (오전) 12시 5분(System)"},
        {"noon is 12 PM", At(12, 0), {2008, 6, 21, 0, 0, 0}, 0, "현재시각  (오후) 12시 0분(System)"},
        {"13:07 is 1 PM", At(13, 7), {2008, 6, 21, 0, 0, 0}, 0, "현재시각  (오후) 1시 7분(System)"},
        {"start 12:30", At(13, 7), {2008, 6, 21, 12, 30, 0}, 1, "출발시각  (오후) 12시 30분(System)"},
        {"start 0:00", At(13, 7), {2008, 6, 21, 0, 0, 0}, 1, "출발시각  (오전) 12시 0분(System)"},
        {"26 h over a night", At(11, 0, 59), {2008, 6, 20, 9, 0, 0}, 2, "산행시간  26시간 0분 59초"},
        {"clock behind the start", At(8, 58, 55), {2008, 6, 21, 9, 0, 0}, 2, "산행시간  0시간 -1분 -5초"},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(Lines(Inputs(c.now, c.start))[c.line], c.expected) << c.legend;
    }

    SummaryInputs in = Inputs(At(9, 0), {2008, 6, 21, 9, 0, 0});
    in.batteryPercent = kBatteryUnknown;
    in.freeMemoryBytes = 3'500'000;  // 3.34 MB
    auto lines = Lines(in);
    EXPECT_EQ(lines[14], "전지잔량  알 수 없음");
    in.batteryPresent = false;
    EXPECT_EQ(Lines(in)[14], "전지잔량  전지 없음");
    in.batteryPresent = true;
    // These lines were made before batteryPresent was switched off and on again, so they still
    // belong to the unknown-charge inputs.
    EXPECT_EQ(lines[15], "프로그램SRAM잔량  3.3MB");

    // Svalbard at midsummer: the sun does not set, nor rise.
    in.fix.lon = 15.6;
    // 0.6 degree is 36 minutes, but 15.6 is stored as a double slightly below that value. Cutting
    // off degrees and minutes without allowing for it would give 35 minutes and 60.00 seconds.
    in.fix.lat = 78.2;
    lines = Lines(in);
    EXPECT_EQ(lines[3], "일출시각  없음");
    EXPECT_EQ(lines[4], "일몰시각  없음");
    EXPECT_EQ(lines[5], "경      도  015도 36분 00.00초");
    EXPECT_EQ(lines[6], "위      도   78도 12분 00.00초");

    // Oregon and New Zealand: the hemisphere instead of a minus sign, and
    // the sun computed from the signed position.
    in.fix.lon = -121.31419166666667;
    // Longitude: 0.314191667 x 60 = 18.8515 minutes, and 0.8515 x 60 = 51.09 seconds. Only west
    // and south get a word in front; this northern latitude is padded with spaces instead.
    in.fix.lat = 44.068843333333333;
    lines = Lines(in);
    EXPECT_EQ(lines[5], "경      도  서경 121도 18분 51.09초");
    EXPECT_EQ(lines[6], "위      도   44도 04분 07.84초");
    // 05:28 in Oregon is 12:28 UT, shown as 21:28 by the program's UTC + 9.
    EXPECT_EQ(lines[3].substr(0, std::string("일출시각  (오전) 21시 2").size()), "일출시각  (오전) 21시 2");
    in.fix.lon = 175.31489666666667;
    in.fix.lat = -37.784788333333333;
    lines = Lines(in);
    EXPECT_EQ(lines[5], "경      도  175도 18분 53.63초");
    EXPECT_EQ(lines[6], "위      도  남위  37도 47분 05.24초");
}

TEST(SummaryLines, AltitudesCountsAndTheClockReading) {
    SummaryInputs in = Inputs(At(9, 30), {2008, 6, 21, 9, 0, 0});
    // 812.25 is exact in binary, so it is a true tie at one decimal and comes out as the even
    // digit, 812.2.
    in.fix.altitude = 812.25f;
    in.fix.altitudeMax = 830.5f;
    in.fix.altitudeMin = 301.0f;
    // Lengths are in metres, 3D before 2D, and are shown in kilometres. Ascent and descent are
    // rounded, not cut: 401.6 shows as 402.
    in.track = {12345.0, 11111.0, 912.4f, 401.6f, 7};
    in.trackPointCount = 1500;
    in.recordedFixCount = 7500;
    in.pastTrackPointCount = 20001;
    in.trailPointCount = 3000;
    HikeClock clock;
    const auto lines = SummaryLines(in, clock);
    EXPECT_EQ(U8(lines[8]), "현재고도  812.2m");
    EXPECT_EQ(U8(lines[9]), "최고최저  830.5m(고), 301.0m(저)");
    EXPECT_EQ(U8(lines[10]), "승강고도  912m(↑), 402m(↓)");
    EXPECT_EQ(U8(lines[11]), "산행거리  12.3km(3D), 11.1km(2D)");
    EXPECT_EQ(U8(lines[12]), "행점갯수  1500 / 7500개(20001/3000개)");
    EXPECT_EQ(clock.reading.Get().minute, 30);  // the opening's clock is the shared reading
}

// The sampled walk: step 1 + count / 1000, the newest point never visited;
// ascent and descent start from 0 m.
TEST(SampleTrackStatistics, StepBoundAndAltitudes) {
    struct Case {
        const char* legend;
        std::vector<float> altitudes;  // of points 1 .. count, all at one position unless long
        std::uint32_t visited;
        float ascent, descent;
    };
    // For 300, 800, 300, 999 the last point is skipped: ascent is 300 from zero plus 500, descent
    // is 500. A first point at -5 counts as 5 m of descent.
    const Case cases[] = {
        {"empty", {}, 0, 0, 0},
        {"one point", {300}, 0, 0, 0},
        {"two points: only the first", {300, 350}, 1, 300, 0},
        {"three points", {300, 350, 320}, 2, 350, 0},
        {"down and up again", {300, 800, 300, 999}, 3, 800, 500},
        {"below sea level", {-5, 10, 0}, 2, 15, 5},
    };
    for (const Case& c : cases) {
        Store s;
        for (float a : c.altitudes) AddTrackPoint(s.points, kBaseLon, kBaseLat, a, "2008-06-21", "09:00:00");
        const TrackStatistics t = SampleTrackStatistics(s.points);
        EXPECT_EQ(t.visited, c.visited) << c.legend;
        EXPECT_EQ(t.ascent, c.ascent) << c.legend;
        EXPECT_EQ(t.descent, c.descent) << c.legend;
        EXPECT_EQ(t.length2d, 0.0) << c.legend;
    }

    struct Count {
        std::uint32_t count, visited, lastVisited;
    };
    // 999 points give step 1. 1500 and 1999 give step 2, where 1999 would be next but is the
    // newest point, so the walk ends at 1997. 5000 gives step 6: 1, 7, ... 4999, which is 834
    // points.
    for (const Count c : {Count{999, 998, 998}, Count{1500, 750, 1499}, Count{1999, 999, 1999 - 2},
                          Count{5000, 834, 4999}}) {
        Store s;
        for (std::uint32_t i = 1; i <= c.count; ++i)
            AddTrackPoint(s.points, kBaseLon, kBaseLat + i * 1e-5, static_cast<float>(i), "2008-06-21", "09:00:00");
        std::uint32_t n = 0, last = 0;
        ForEachSampledTrackPoint(s.points, [&](std::uint32_t i, const TrackPoint&) {
            ++n;
            last = i;
        });
        EXPECT_EQ(n, c.visited) << c.count;
        EXPECT_EQ(last, c.lastVisited) << c.count;
        const TrackStatistics t = SampleTrackStatistics(s.points);
        EXPECT_EQ(t.visited, c.visited);
        // Each altitude equals the point's index, so the climbs and falls from 0 m must add up to
        // the index of the last visited point.
        EXPECT_FLOAT_EQ(t.ascent - t.descent, static_cast<float>(last));
        // Along a meridian the 3D length is at least the 2D length, and the
        // 2D length is the span from the first visited point to the last.
        EXPECT_GE(t.length3d, t.length2d);
        EXPECT_NEAR(t.length2d, (last - 1) * 1e-5 * screens_test::kMetresPerDegreeLat, 1e-3);
    }
}

// The page itself: the lines go into list 1021 in order, the title is drawn
// at (1, 5), Done closes it.
TEST(SummaryPage, FillsItsListAndPaintsItsTitle) {
    RecordingBackend backend;
    SetSystemStateForTests(BatteryStatus{true, 42}, 64ull << 20);
    LocalTime now = At(10, 2, 5);
    FreezeLocalClock(now);
    Hike hike;
    CreateStores(hike.stores, true);
    hike.start = {2008, 6, 21, 9, 0, 0};
    HikeClock clock;
    SummarySources sources{hike, clock, 17};
    std::vector<std::u16string> listed;
    std::vector<std::string> drawn;
    // Set before DialogBox, because the driver does its work while that call is running. It copies
    // the list and the drawing out, so they can be checked once the dialog has closed.
    backend.SetDialogDriver([&](WindowHandle dialog, int templateId) {
        EXPECT_EQ(templateId, kListPageTemplateId);
        EXPECT_TRUE(backend.DialogIsFullScreen(dialog));
        for (int i = 0; i < ListGetCount(dialog, kListPageListId); ++i)
            listed.push_back(ListGetText(dialog, kListPageListId, i));
        backend.SendDialogMessage(dialog, SimpleMessage(MessageKind::Paint));
        drawn = backend.TakeDrawing(dialog);
        backend.SendDialogCommand(dialog, kIdOk);
    });
    EXPECT_EQ(DialogBox(kListPageTemplateId, nullptr,
                        [&](WindowHandle d, const Message& m) { return SummaryPageProc(d, m, sources); }),
              kIdOk);
    ASSERT_EQ(listed.size(), 16u);
    EXPECT_EQ(U8(listed[2]), "산행시간  1시간 2분 5초");
    // The 17 handed to the sources appears as the second count, beside an empty track store.
    EXPECT_EQ(U8(listed[12]), "행점갯수  0 / 17개(0/0개)");
    EXPECT_EQ(U8(listed[14]), "전지잔량  42％");
    EXPECT_EQ(U8(listed[15]), "프로그램SRAM잔량  64.0MB");
    ASSERT_EQ(drawn.size(), 1u);
    // rfind with position 0 can match only at the start, so this tests the prefix and leaves the
    // rest of the recorded call open.
    EXPECT_EQ(drawn[0].rfind("ExtTextOut 1,5 \"이모 저모\"", 0), 0u) << drawn[0];
    // A desktop without a battery is read as one.
    SetSystemStateForTests(BatteryStatus{}, 64ull << 20);
    EXPECT_EQ(U8(SummaryLines(ReadSummaryInputs(sources), clock)[14]), "전지잔량  전지 없음");
    // The system state and the frozen clock outlive this test, so they are reset for the tests
    // that run after it in the same process.
    SetSystemStateForTests(std::nullopt, 0);
    ResetLocalClock();
    ReleaseStores(hike.stores);
}
