#include "screens/altitude_profile.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <limits>

#include "core/platform/recording_backend.h"
#include "tests/screens/screen_fixtures.h"

namespace {

using screens_test::AddPastPoint;
using screens_test::AddTrackPoint;
using screens_test::Golden;
using screens_test::kBaseLat;
using screens_test::kBaseLon;
using screens_test::LatNorth;
using screens_test::RecordedCanvas;

constexpr HikeStart kStart{2008, 6, 21, 9, 0, 0};

struct Point {
    float altitude;
    const char* date;
    const char* time;
};

// Points 200 m apart along a meridian; the last one stands for the live
// fix and is not plotted.
struct Hike6 {
    PointerStore<TrackPoint> points;
    explicit Hike6(const std::vector<Point>& list, double stepMetres = 200) {
        CreateStore(points, kTrackPointShape.capacity, kTrackPointShape.step);
        double lat = kBaseLat;
        for (const Point& p : list) {
            AddTrackPoint(points, kBaseLon, lat, p.altitude, p.date, p.time);
            lat = LatNorth(kBaseLon, lat, stepMetres);
        }
    }
};

// Sampled points at 0:10, 0:50, 1:05, 1:40 and 2:20 after a 9:00 start.
const std::vector<Point> kMorning{
    {300, "2008-06-21", "09:10:00"}, {420, "2008-06-21", "09:50:00"}, {510, "2008-06-21", "10:05:00"},
    {640, "2008-06-21", "10:40:00"}, {580, "2008-06-21", "11:20:00"}, {590, "2008-06-21", "11:30:00"},
};
constexpr ProfileFix kMorningFix{kBaseLon, kBaseLat, 590, 640, 300};

std::vector<std::string> PaintProfile(RecordedCanvas& c, const PointerStore<TrackPoint>& store, const ProfileFix& fix,
                                      HikeStart start = kStart) {
    HikeClock clock;
    auto drawn = c.Record([&](DeviceContext* dc) {
        PaintCurrentProfile(dc, 240, 268, SampleProfilePoints(store), fix, start, clock);
    });
    EXPECT_EQ(clock.useGivenTime.load(), 0);
    EXPECT_EQ(LiveDrawingObjects(), 0);
    return drawn;
}

std::vector<std::string> Matching(const std::vector<std::string>& lines, std::string_view prefix) {
    std::vector<std::string> out;
    std::copy_if(lines.begin(), lines.end(), std::back_inserter(out),
                 [&](const std::string& l) { return l.rfind(prefix, 0) == 0; });
    return out;
}

// Only the text of the ExtTextOut lines with a given y.
std::vector<std::string> TextsAt(const std::vector<std::string>& lines, int y) {
    std::vector<std::string> out;
    for (const std::string& l : Matching(lines, "ExtTextOut ")) {
        const std::size_t comma = l.find(','), blank = l.find(' ', comma);
        if (std::stoi(l.substr(comma + 1, blank - comma - 1)) != y) continue;
        const std::size_t open = l.find('"'), close = l.find('"', open + 1);
        out.push_back(l.substr(open + 1, close - open - 1));
    }
    return out;
}

}  // namespace

// H = 268: grid lines at 20, 42, 64, 86, 108, 130, 153 (the last at
// 20 + 6 * 133 / 6 with the division last), ticks from 151 to 155, and the
// hour marks 1H and 2H at the third and fifth points.
TEST(AltitudeProfile, PaintsTheHikeWithFrameAndHourMarks) {
    Hike6 hike(kMorning);
    RecordedCanvas c;
    const auto drawn = PaintProfile(c, hike.points, kMorningFix);
    EXPECT_EQ(drawn, Golden("altitude-profile-hike", drawn));

    std::vector<int> gridYs;
    for (const std::string& l : Matching(drawn, "LineTo 2,")) {
        int x0, y0, x1, y1;
        if (std::sscanf(l.c_str(), "LineTo %d,%d -> %d,%d", &x0, &y0, &x1, &y1) == 4 && y0 == y1) gridYs.push_back(y0);
    }
    EXPECT_EQ(gridYs, (std::vector<int>{20, 42, 64, 86, 108, 130, 153}));
    EXPECT_EQ(Matching(drawn, "LineTo 41,151 -> 41,155").size(), 1u);
    EXPECT_EQ(TextsAt(drawn, 268 - 97), (std::vector<std::string>{"1H", "2H"}));
    EXPECT_EQ(TextsAt(drawn, 268 - 20), (std::vector<std::string>{"수평산행거리(2D)  0.8km"}));
    EXPECT_EQ(TextsAt(drawn, 268 - 113).back(), "0.8km");
    // The last distance label and the late hour mark end at the right edge;
    // the altitude labels come after every point, readable over them.
    EXPECT_EQ(screens_test::TextsCrossingTheEdges(drawn, 240), std::vector<std::string>{});
    EXPECT_EQ(Matching(drawn, "ExtTextOut 215,155 \"0.8km\"").size(), 1u);
    const auto lastPoint = std::find_if(drawn.rbegin(), drawn.rend(), [](const std::string& l) {
        return l.rfind("Rectangle", 0) == 0;
    });
    const auto lowestLabel = std::find(drawn.begin(), drawn.end(),
                                       "ExtTextOut 3,141 \"300m\" color=0x00000000 bk=opaque/0x00FFFFFF font=10");
    ASSERT_NE(lowestLabel, drawn.end());
    EXPECT_LE(lastPoint.base(), lowestLabel);
}

// No altitude range a float can hold and no altitude in it or beyond puts a
// pixel where the drawing's offsets overflow: every coordinate stays far
// from the int limits, and the labels read the range's own figures.
TEST(AltitudeProfile, ExtremeFiniteAltitudesStayDrawable) {
    constexpr float kMax = std::numeric_limits<float>::max();
    struct Case {
        float hi, lo, a;
        const char* what;
    };
    static const Case kCases[] = {
        {kMax, -kMax, kMax, "the widest range, a point on top"},
        {kMax, -kMax, -kMax, "the widest range, a point at the bottom"},
        {1, 0, kMax, "a point far above a narrow range"},
        {1, 0, -kMax, "a point far below it"},
        {kMax, kMax / 2, 0, "a range far above the point"},
        {1e-30f, 0, 1e-30f, "a tiny range"},
    };
    for (const Case& c : kCases) {
        SCOPED_TRACE(c.what);
        const int y = ProfileY(c.a, {c.hi, c.lo}, 268);
        EXPECT_LE(std::abs(static_cast<long long>(y)), 1LL << 24);
        Hike6 hike({{c.a, "2008-06-21", "09:10:00"}, {c.lo, "2008-06-21", "09:20:00"}, {c.hi, "2008-06-21", "09:30:00"},
                    {c.a, "2008-06-21", "09:40:00"}});
        RecordedCanvas canvas;
        const auto drawn = PaintProfile(canvas, hike.points, {kBaseLon, kBaseLat, c.a, c.hi, c.lo});
        EXPECT_EQ(screens_test::CoordinatesBeyond(drawn, (1LL << 24) + 16), std::vector<std::string>{});
        for (const std::string& label : TextsAt(drawn, 20 - 12))
            EXPECT_EQ(label.find("2147483"), std::string::npos) << label;

        PointerStore<PastTrackPoint> past;
        CreateStore(past, kPastTrackPointShape.capacity, kPastTrackPointShape.step);
        AddPastPoint(past, kBaseLon, kBaseLat, c.hi);
        AddPastPoint(past, kBaseLon, kBaseLat + 0.001, c.lo);
        AddPastPoint(past, kBaseLon, kBaseLat + 0.002, c.a);
        AddPastPoint(past, 0, 0, 0);
        PastSegmentCursor cursor;
        const auto earlier = canvas.Record(
            [&](DeviceContext* dc) { DrawNextEarlierTrack(dc, 240, 268, past, cursor, {kBaseLon, kBaseLat, 0, 0, 0}); });
        EXPECT_EQ(screens_test::CoordinatesBeyond(earlier, (1LL << 24) + 16), std::vector<std::string>{});
        ReleaseStore(past);
    }
    // The widest range reads its ends in full.
    EXPECT_EQ(AltitudeLabel({kMax, -kMax}, 0), FormatC("%.0fm", static_cast<double>(kMax)));
    EXPECT_EQ(AltitudeLabel({kMax, -kMax}, 6), FormatC("%.0fm", -static_cast<double>(kMax)));
}

// A top label wider than the room left of the title pushes the title to its
// right; a narrower one leaves it at (30, 3).
TEST(AltitudeProfile, AWideTopLabelLeavesTheTitleUncovered) {
    RecordedCanvas c;
    Hike6 hike(kMorning);
    EXPECT_EQ(TextsAt(PaintProfile(c, hike.points, kMorningFix), 3).size(), 1u);
    EXPECT_EQ(Matching(PaintProfile(c, hike.points, kMorningFix), "ExtTextOut 30,3 ").size(), 1u);
    // Recorded, a digit is 5 px at the label font: "123456m" ends at 3 + 35.
    const auto drawn = PaintProfile(c, hike.points, {kBaseLon, kBaseLat, 590, 123456, 300});
    EXPECT_EQ(Matching(drawn, "ExtTextOut 40,3 \"수평거리(2D)기준\"").size(), 1u);
}

TEST(AltitudeProfile, FlatStillPastMidnightAndEmpty) {
    RecordedCanvas c;
    // One altitude and one position: no range, no length. The points sit on
    // the middle grid line at the left edge, and every label reads 500 m.
    Hike6 flat({{500, "2008-06-21", "09:10:00"}, {500, "2008-06-21", "09:20:00"}, {500, "2008-06-21", "09:30:00"}},
               0);
    auto drawn = PaintProfile(c, flat.points, {kBaseLon, kBaseLat, 500, 500, 500});
    EXPECT_EQ(Matching(drawn, "Ellipse 0,84,4,88 ").size(), 1u);
    EXPECT_EQ(Matching(drawn, "Rectangle 0,84,4,88 ").size(), 1u);
    for (const std::string& label : TextsAt(drawn, 20 - 12)) EXPECT_EQ(label, "500m");
    EXPECT_EQ(TextsAt(drawn, 268 - 113), (std::vector<std::string>{"(km)", "0.0", "0.0", "0.0", "0.0", "0.0", "0.0km"}));

    // A hike that runs on past midnight and into the next morning keeps
    // counting its hours.
    Hike6 night({{300, "2008-06-21", "22:30:00"},
                 {310, "2008-06-21", "23:59:00"},
                 {320, "2008-06-22", "00:05:00"},
                 {330, "2008-06-22", "01:01:00"},
                 {340, "2008-06-22", "21:00:00"},
                 {350, "2008-06-22", "22:00:00"},
                 {360, "2008-06-22", "22:40:00"},
                 {370, "2008-06-22", "23:00:00"},
                 {380, "2008-06-22", "23:05:00"}});
    drawn = PaintProfile(c, night.points, {kBaseLon, kBaseLat, 380, 380, 300}, {2008, 6, 21, 22, 0, 0});
    EXPECT_EQ(TextsAt(drawn, 268 - 97), (std::vector<std::string>{"1H", "2H", "3H", "23H", "24H", "25H"}));

    // Fewer than two TrackPoints: the frame, the labels and the lines only.
    Hike6 one({{500, "2008-06-21", "09:10:00"}});
    drawn = PaintProfile(c, one.points, {});
    EXPECT_TRUE(Matching(drawn, "Rectangle").empty());
    EXPECT_TRUE(Matching(drawn, "Ellipse").empty());
    EXPECT_EQ(TextsAt(drawn, 268 - 113).back(), "0.0km");
    EXPECT_EQ(TextsAt(drawn, 268 - 70), (std::vector<std::string>{"최고고도 0m, 최저고도 0m"}));
}

// Earlier points at 15, 20, 20.5, 40, 40.5 and 100 m from the fix: red r7
// up to 20 m, orange r6 to 30 m, yellow r5 to 40 m, a green dot beyond.
TEST(AltitudeProfile, EarlierTrackColouredByDistanceFromTheFix) {
    PointerStore<PastTrackPoint> past;
    CreateStore(past, kPastTrackPointShape.capacity, kPastTrackPointShape.step);
    const double metres[] = {15, 20, 20.5, 40, 40.5, 100};
    float altitude = 400;
    for (double m : metres) AddPastPoint(past, kBaseLon, LatNorth(kBaseLon, kBaseLat, m), altitude += 10);
    AddPastPoint(past, 0, 0, 0);
    AddPastPoint(past, kBaseLon + 0.01, kBaseLat, 700);
    AddPastPoint(past, kBaseLon + 0.02, kBaseLat, 750);
    AddPastPoint(past, 0, 0, 0);
    AddPastPoint(past, kBaseLon, kBaseLat, 620);  // a track of one point: no range, no length
    AddPastPoint(past, 0, 0, 0);
    const ProfileFix fix{kBaseLon, kBaseLat, 415, 0, 0};

    RecordedCanvas c;
    PastSegmentCursor cursor;
    ASSERT_TRUE(CanDrawNextEarlierTrack(past, cursor));
    const auto first = c.Record([&](DeviceContext* dc) { DrawNextEarlierTrack(dc, 240, 268, past, cursor, fix); });
    EXPECT_EQ(first, Golden("altitude-profile-earlier", first));
    EXPECT_EQ(LiveDrawingObjects(), 0);
    EXPECT_EQ(cursor.segmentEnd, 7u);
    EXPECT_EQ(cursor.segmentStart, 8u);
    std::vector<std::string> radii;
    for (const std::string& l : Matching(first, "Ellipse ")) {
        int l0, t0, r0, b0;
        unsigned brush = 0;
        std::sscanf(l.c_str(), "Ellipse %d,%d,%d,%d", &l0, &t0, &r0, &b0);
        std::sscanf(l.c_str() + l.find("brush=") + 6, "%x", &brush);
        radii.push_back(std::to_string((r0 - l0) / 2) + "/" + std::to_string(brush));
    }
    // Six points, then the legend's three circles.
    const std::string red = std::to_string(Rgb(255, 0, 0)), orange = std::to_string(Rgb(255, 128, 0)),
                      yellow = std::to_string(Rgb(255, 255, 0)), green = std::to_string(Rgb(0, 255, 0));
    EXPECT_EQ(radii, (std::vector<std::string>{"7/" + red, "7/" + red, "6/" + orange, "5/" + yellow, "1/" + green,
                                               "1/" + green, "7/" + red, "6/" + orange, "5/" + yellow}));
    EXPECT_EQ(TextsAt(first, 268 - 85).front(), "최고고도 460m");
    EXPECT_EQ(TextsAt(first, 268 - 70).front(), "최저고도 410m");

    ASSERT_TRUE(CanDrawNextEarlierTrack(past, cursor));
    const auto second = c.Record([&](DeviceContext* dc) { DrawNextEarlierTrack(dc, 240, 268, past, cursor, fix); });
    EXPECT_EQ(TextsAt(second, 268 - 85).front(), "최고고도 750m");
    EXPECT_EQ(cursor.segmentEnd, 10u);

    // The one point sits at the left edge on the middle grid line, a red
    // circle under the fix; the labels all read its altitude.
    ASSERT_TRUE(CanDrawNextEarlierTrack(past, cursor));
    const auto third = c.Record([&](DeviceContext* dc) { DrawNextEarlierTrack(dc, 240, 268, past, cursor, fix); });
    EXPECT_EQ(Matching(third, "Ellipse -5,79,9,93 ").size(), 1u);
    for (const std::string& label : TextsAt(third, 20 - 12)) EXPECT_EQ(label, "620m");
    EXPECT_EQ(TextsAt(third, 268 - 35).front(), "수평산행거리(2D)  0.0km");
    EXPECT_EQ(cursor.segmentEnd, 12u);
    EXPECT_FALSE(CanDrawNextEarlierTrack(past, cursor));  // every earlier track shown
}

// Through the dialog: taps walk the earlier tracks once per opening, Done
// resets the cursor; a tap without earlier tracks draws nothing.
TEST(AltitudeProfile, DialogWalksTheEarlierTracksOncePerOpening) {
    RecordingBackend backend;
    Hike hike;
    CreateStores(hike.stores, true);
    hike.start = kStart;
    HikeClock clock;
    PastSegmentCursor cursor;
    AltitudeProfileSources sources{hike, clock, cursor};
    auto run = [&](int taps) {
        std::vector<std::size_t> drawnPerTap;
        backend.SetDialogDriver([&](WindowHandle dialog, int) {
            backend.SendDialogMessage(dialog, SimpleMessage(MessageKind::Paint));
            backend.TakeDrawing(dialog);
            for (int i = 0; i < taps; ++i) {
                backend.SendDialogMessage(dialog, StylusMessage(MessageKind::StylusDown, 100, 100));
                drawnPerTap.push_back(backend.TakeDrawing(dialog).size());
            }
            backend.SendDialogCommand(dialog, kIdOk);
        });
        EXPECT_EQ(DialogBox(kAltitudeProfileTemplateId, nullptr,
                            [&](WindowHandle d, const Message& m) { return AltitudeProfileProc(d, m, sources); }),
                  kIdOk);
        return drawnPerTap;
    };
    EXPECT_EQ(run(1), (std::vector<std::size_t>{0}));  // no earlier track read

    for (int track = 0; track < 2; ++track) {
        AddPastPoint(hike.stores.pastTrackPoints, kBaseLon, kBaseLat + track * 0.01, 100);
        AddPastPoint(hike.stores.pastTrackPoints, kBaseLon, kBaseLat + track * 0.01 + 0.001, 150);
        AddPastPoint(hike.stores.pastTrackPoints, 0, 0, 0);
    }
    auto taps = run(3);
    ASSERT_EQ(taps.size(), 3u);
    EXPECT_GT(taps[0], 0u);
    EXPECT_GT(taps[1], 0u);
    EXPECT_EQ(taps[2], 0u);
    EXPECT_EQ(cursor.segmentStart, 1u);
    EXPECT_EQ(cursor.segmentEnd, 0u);
    EXPECT_EQ(run(1)[0], taps[0]);  // reopened: the first track again
    ReleaseStores(hike.stores);
}
