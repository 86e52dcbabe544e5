/*
 * Pins the exact bytes of the track lines, point lines, header and end text of a hike file. A
 * table of lines worked out by hand covers the layout, and some 40000 generated numbers are
 * compared with what FormatC gives for the matching printf format. The same table is then written
 * out as a whole file and read back through ReadPastTrackBytes, so formatter and reader are held
 * to each other.
 */
#include "gps/track_format.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <limits>
#include <vector>

#include "core/text.h"

#include "gps/past_track.h"

namespace {

// The rows serve both the exact comparison and the round trip, so a new row must also read back
// within the tolerances used there.
struct TrackLineCase {
    const char* legend;
    double lon, lat;
    const char* date;
    const char* time;
    float altitude, hdop;
    const char* line;  // expected bytes, worked out by hand from the format
};

// Row order matters: the round trip expects the second row to have longitude 8.5. The altitude
// -12.25 is an exact tie in binary and goes to the even digit, giving -12.2. Widths are minimums,
// so -179.123457 takes 11 characters in a 10-wide column.
const TrackLineCase kTrackLines[] = {
    {"typical line", 126.959463, 37.552057, "2009-03-12", "21:35:19", 545.4f, 0.9f,
     "t,126.959463,37.552057,2009-03-12,21:35:19,545.4,0.9\n"},
    {"short longitude padded to 10", 8.5, 47.25, "2009-03-12", "00:00:00", 0.0f, 1.0f,
     "t,  8.500000,47.250000,2009-03-12,00:00:00,0.0,1.0\n"},
    {"short latitude padded to 9", 126.5, 1.5, "2010-01-02", "03:04:05", -12.25f, 12.5f,
     "t,126.500000, 1.500000,2010-01-02,03:04:05,-12.2,12.5\n"},
    {"wide negative values overflow the width", -179.1234567, -89.9999996, "2010-01-02",
     "03:04:05", 8848.86f, 99.9f, "t,-179.123457,-90.000000,2010-01-02,03:04:05,8848.9,99.9\n"},
    {"empty texts stay empty", 0.0, 0.0, "", "", 0.0f, 0.0f,
     "t,  0.000000, 0.000000,,,0.0,0.0\n"},
};

TEST(TrackFormat, TrackLinesAreExact) {
    for (const TrackLineCase& c : kTrackLines) {
        EXPECT_EQ(FormatTrackLine(c.lon, c.lat, c.date, c.time, c.altitude, c.hdop), c.line)
            << c.legend;
    }
}

TEST(TrackFormat, FixAndRecordFormsUseTheirFields) {
    GpsFix fix;
    fix.lon = 126.959463;
    fix.lat = 37.552057;
    fix.altitude = 545.4f;
    fix.hdop = 0.9f;
    std::strcpy(fix.dateText, "2009-03-12");
    std::strcpy(fix.timeText, "21:35:19");
    EXPECT_EQ(FormatTrackLine(fix), "t,126.959463,37.552057,2009-03-12,21:35:19,545.4,0.9\n");

    TrackPoint point;
    point.lon = 8.5;
    point.lat = 37.552057;
    point.altitude = 545.4f;
    std::strcpy(point.dateText, "2009-03-12");
    std::strcpy(point.timeText, "21:35:19");
    // The backup form ends in a bare 0 where the fix form writes hdop with one decimal.
    EXPECT_EQ(FormatBackupTrackLine(point), "t,  8.500000,37.552057,2009-03-12,21:35:19,545.4,0\n");

    // A text that fills its whole field without a NUL stops at the field end.
    std::memset(point.dateText, '9', sizeof point.dateText);
    // The twelve nines match the size of the date field, so resizing the field changes this
    // expected line.
    EXPECT_EQ(FormatBackupTrackLine(point),
              "t,  8.500000,37.552057,999999999999,21:35:19,545.4,0\n");
}

// The lines are built without printf; they must carry printf's bytes for
// every number, rounding ties, signs, huge values and non-numbers included.
TEST(TrackFormat, NumbersComeOutAsPrintfWritesThem) {
    // At one decimal, 0.25 is an exact tie and gives 0.2, while 0.35 as a float lies just below
    // 0.35 and gives 0.3. Rounding has to follow the stored binary value, not the decimal one in
    // the source.
    std::vector<double> values = {0.0, -0.0, 0.5, 1.5, 2.5, -2.5, 0.05, 0.15, 0.25, 0.35, 0.0000005, 0.0000015,
                                  126.9594635, 37.5520575, -179.9999995, 1e15, 123456789012.3456, 1e300, 1.7e308,
                                  -1.7e308, std::numeric_limits<double>::denorm_min(), std::nan(""), -std::nan(""),
                                  HUGE_VAL, -HUGE_VAL};
    // A fixed seed makes each run test the same numbers. It must not be zero, since the shifts and
    // xors below would then stay at zero.
    std::uint64_t seed = 88172645463325252ull;
    for (int k = 0; k < 20000; ++k) {
        seed ^= seed << 13, seed ^= seed >> 7, seed ^= seed << 17;
        // The shift leaves 53 bits and the divisor is 2 to the 53rd, so unit is exact and lies
        // from 0 up to but not including 1. Odd k spreads it over -180 to 180, even k over -3000
        // to 7000.
        const double unit = static_cast<double>(seed >> 11) / 9007199254740992.0;
        // Degrees with a few digits more than the file keeps, and metres.
        values.push_back(k % 2 ? (unit - 0.5) * 360.0 : (unit - 0.3) * 10000.0);
        // A value such as 0.1234560 becomes 0.1234565, halfway between two six-decimal results.
        values.push_back(std::round(unit * 1e7) / 1e7 + 5e-7);  // near a rounding tie of the sixth decimal
    }
    for (const double value : values) {
        SCOPED_TRACE(value);
        const float single = static_cast<float>(value);
        TrackPoint point;
        point.lon = value;
        // Negating the value puts both signs through each column, including -0.0 when the value is
        // 0.0.
        point.lat = -value;
        point.altitude = single;
        CopyField(point.dateText, "2009-03-12");
        CopyField(point.timeText, "21:35:19");
        EXPECT_EQ(FormatBackupTrackLine(point), FormatC("t,%10.6f,%9.6f,2009-03-12,21:35:19,%0.1f,0\n", value,
                                                        -value, static_cast<double>(single)));
        // The date and time are left unset here, and the expected line has nothing between their
        // commas.
        GpsFix fix;
        fix.lon = value;
        fix.lat = value / 3;
        fix.altitude = single;
        fix.hdop = -single;
        EXPECT_EQ(FormatTrackLine(fix), FormatC("t,%10.6f,%9.6f,,,%0.1f,%0.1f\n", value, value / 3,
                                                static_cast<double>(single), static_cast<double>(-single)));
        Waypoint waypoint;
        waypoint.lon = value;
        // Multiplying 1.7e308 by 7 overflows to infinity, so a non-finite latitude is reached from
        // a finite longitude as well.
        waypoint.lat = value * 7;
        waypoint.altitude = single;
        CopyField(waypoint.name, "P01");
        EXPECT_EQ(FormatBackupPointLine(waypoint),
                  FormatC("p,%f,%f,,,%0.1f,P01,0,0,0\n", value, value * 7, static_cast<double>(single)));
    }
}

TEST(TrackFormat, PointLines) {
    // "산정" in CP949: a Korean name goes through byte for byte.
    const std::string name = "\xBB\xEA\xC1\xA4";
    EXPECT_EQ(FormatPointLine(126.96123, 37.55381, "2009-03-12", "21:52:07", 601.0f, name),
              "p,126.961230,37.553810,2009-03-12,21:52:07,601.0," + name + ",0,0,0");
    // Point lines do not pad, unlike track lines. As a float 0.05 lies slightly above 0.05, so it
    // rounds up to 0.1.
    EXPECT_EQ(FormatPointLine(8.5, -1.25, "2009-03-12", "21:52:07", 0.05f, "P01"),
              "p,8.500000,-1.250000,2009-03-12,21:52:07,0.1,P01,0,0,0");

    Waypoint point;
    point.lon = 126.96123;
    point.lat = 37.55381;
    point.altitude = 601.0f;
    std::strcpy(point.name, "P01");
    std::strcpy(point.dateText, "2009-03-12");
    std::strcpy(point.timeText, "21:52:07");
    // The backup form ends in a newline; FormatPointLine does not, which is why the round trip
    // below adds one itself.
    EXPECT_EQ(FormatBackupPointLine(point),
              "p,126.961230,37.553810,2009-03-12,21:52:07,601.0,P01,0,0,0\n");
}

TEST(TrackFormat, HeaderAndEndTexts) {
    EXPECT_EQ(std::string(kTrackHeaderFirst) + std::string(kTrackHeaderSecond), kTrackHeader);
    EXPECT_EQ(kTrackHeader, "Vorneka Version 1.0\nSafe and Joyful Climbing !! Start !!\n\n");
    EXPECT_EQ(kTrackEnd, "\nVorneka Good-Bye 0000\n\n");
}

// A hike file written by the formatters reads back to the values it carries,
// to the six decimals it was written with.
TEST(TrackFormat, HikeFileRoundTrip) {
    std::string file(kTrackHeader);
    for (const TrackLineCase& c : kTrackLines) {
        file += FormatTrackLine(c.lon, c.lat, c.date, c.time, c.altitude, c.hdop);
    }
    file += FormatPointLine(126.96123, 37.55381, "2009-03-12", "21:52:07", 601.0f, "P01") + "\n";
    file += kTrackEnd;

    PointerStore<PastTrackPoint> points;
    PointerStore<PastWaypoint> waypoints;
    CreateStore(points, kPastTrackPointShape.capacity, kPastTrackPointShape.step);
    CreateStore(waypoints, kPastWaypointShape.capacity, kPastWaypointShape.step);
    const PastTrackResult result = ReadPastTrackBytes(file, {}, points, waypoints);
    ASSERT_EQ(result.outcome, PastTrackOutcome::Read);
    constexpr std::uint32_t n = std::size(kTrackLines);
    // The reader leaves one record more than there are track lines. The lines take numbers 1 to n,
    // so the extra record is the last.
    ASSERT_EQ(StoreCount(points), n + 1);
    for (std::uint32_t i = 0; i < n; ++i) {
        const TrackLineCase& c = kTrackLines[i];
        // Records are numbered from 1, hence i + 1. The tolerance is half a unit of the sixth
        // decimal; the altitude's is just over half of 0.1, as -12.25 comes back as -12.2.
        EXPECT_NEAR(StoreAt(points, i + 1).lon, c.lon, 5e-7) << c.legend;
        EXPECT_NEAR(StoreAt(points, i + 1).lat, c.lat, 5e-7) << c.legend;
        EXPECT_NEAR(StoreAt(points, i + 1).altitude, c.altitude, 0.051f) << c.legend;
    }
    EXPECT_EQ(StoreAt(points, 2).lon, 8.5);  // "  8.500000" reads back as 8.5
    ASSERT_EQ(StoreCount(waypoints), 1u);
    EXPECT_STREQ(StoreAt(waypoints, 1).name, "P01");
    // Exact equality holds because 126.96123 has only five decimals, so the six written lose
    // nothing.
    EXPECT_EQ(StoreAt(waypoints, 1).lon, 126.96123);
}

}  // namespace
