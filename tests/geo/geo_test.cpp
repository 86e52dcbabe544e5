/*
 * Holds distances, elapsed hike times, sunrise and sunset hours and degree texts to fixed figures,
 * with edge cases such as antipodes, damaged months, polar days and values that are not numbers.
 * The time tests share one pattern: with useGivenTime set, SecondsSinceHikeStart stores the given
 * time in the clock's reading and measures to it; with it cleared, the call measures to the
 * reading already there. One test reads that clock from a second thread while the first keeps
 * writing it.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <thread>

#include "core/cp949.h"
#include "geo/distance.h"
#include "geo/elapsed_time.h"
#include "geo/sun.h"

TEST(GeoDistance, ReproducesTheStoredFigures) {
    struct Case {
        const char* legend;
        // Both longitudes come first, then both latitudes, in the order GeoDistance takes them,
        // not point by point.
        double lon1, lon2, lat1, lat2;
        float alt1, alt2;
        double metres;
        double tolerance;
    };
    // One degree of latitude is 6370000 * 3.141592 / 180 = 111177.45 m. The degree of longitude at
    // 37 N is slightly less than 111177.45 * cos 37 = 88790.26 m, because the great circle is
    // shorter than the way along the parallel. A tolerance of 0.0 asks for the exact value.
    static const Case cases[] = {
        // Figures of the device's own distance, to the millimetre.
        {"one degree of latitude", 127.0, 127.0, 37.0, 38.0, 0, 0, 111177.450, 0.0005},
        {"one degree of longitude at 37 N", 127.0, 128.0, 37.0, 37.0, 0, 0, 88789.860, 0.0005},
        {"same position", 127.1, 127.1, 37.5, 37.5, 0, 0, 0.0, 0.0},
        {"altitude only", 127.1, 127.1, 37.5, 37.5, 100, 130, 30.0, 0.0},
        {"argument order does not change the length", 128.0, 127.0, 37.0, 37.0, 0, 0, 88789.860, 0.0005},
        // West and south are signed degrees: the mirror images measure the same.
        {"one degree of longitude at 37 S, west", -127.0, -128.0, -37.0, -37.0, 0, 0, 88789.860, 0.0005},
        {"one degree of latitude across the equator", -121.3, -121.3, -0.5, 0.5, 0, 0, 111177.450, 0.0005},
    };
    for (const Case& c : cases) {
        EXPECT_NEAR(GeoDistance(c.lon1, c.lon2, c.lat1, c.lat2, c.alt1, c.alt2), c.metres, c.tolerance)
            << c.legend;
    }
    // Nearly opposite points round past the arc sine's domain without care.
    const double antipode = GeoDistance(0.0, 180.0, 0.0, 0.0, 0, 0);
    EXPECT_TRUE(std::isfinite(antipode));
    // The tolerance is a metre, not half a millimetre: the arc sine is so steep near 1 that small
    // rounding errors grow in the result.
    EXPECT_NEAR(antipode, 12740000.0 * (3.141592 / 2), 1.0);  // half the circumference
}

namespace {

HikeStart Start(int y, int mo, int d, int h, int mi, int s) { return {y, mo, d, h, mi, s}; }

// Measures to a given time and switches the mode off again, so the next plain call on the same
// clock uses the reading kept here. The clock is taken by reference for that reason.
std::int32_t Given(const HikeStart& start, HikeClock& clock, int y, int mo, int d, int h, int mi, int s) {
    clock.useGivenTime = 1;
    const std::int32_t seconds = SecondsSinceHikeStart(
        start, clock, static_cast<std::uint16_t>(y), static_cast<std::uint16_t>(mo),
        static_cast<std::uint16_t>(d), static_cast<std::uint16_t>(h), static_cast<std::uint16_t>(mi),
        static_cast<std::uint16_t>(s));
    clock.useGivenTime = 0;
    return seconds;
}

}  // namespace

TEST(SecondsSinceHikeStart, AcrossYearsMonthsAndFebruaries) {
    struct Case {
        HikeStart start;
        int y, mo, d, h, mi, s;
        std::int32_t seconds;
    };
    // The last row spans 80 * 365 + 20 leap days = 29220 days, or 2524608000 seconds. That is
    // beyond the signed 32-bit range and wraps to -1770359296. The fourth row ends a second before
    // the start and must give -1, not 0.
    static const Case cases[] = {
        {Start(2008, 12, 31, 23, 0, 0), 2009, 1, 1, 1, 0, 0, 7200},
        {Start(2008, 2, 28, 12, 0, 0), 2008, 3, 1, 12, 0, 0, 172800},  // leap year
        {Start(2009, 2, 28, 12, 0, 0), 2009, 3, 1, 12, 0, 0, 86400},
        {Start(2009, 3, 12, 21, 35, 0), 2009, 3, 12, 21, 34, 59, -1},
        {Start(2008, 1, 1, 0, 0, 0), 2012, 1, 1, 0, 0, 0, (366 + 365 + 365 + 365) * 86400},
        {Start(1999, 6, 1, 0, 0, 0), 2001, 6, 1, 0, 0, 0, (365 + 366) * 86400},  // 2000 is leap
        {Start(2099, 6, 1, 0, 0, 0), 2101, 6, 1, 0, 0, 0, (365 + 365) * 86400},  // 2100 is not
        // 80 years: the 32-bit sum wraps, as the figures always did.
        {Start(2000, 1, 1, 0, 0, 0), 2080, 1, 1, 0, 0, 0,
         static_cast<std::int32_t>(static_cast<std::uint32_t>(29220) * 86400u)},
    };
    for (const Case& c : cases) {
        HikeClock clock;
        EXPECT_EQ(Given(c.start, clock, c.y, c.mo, c.d, c.h, c.mi, c.s), c.seconds)
            << c.start.year << "-" << c.start.month << " to " << c.y << "-" << c.mo;
    }
    // A leap-year date measured first does not change a later common year.
    HikeClock clock;
    // Its result is not needed; the call is there to take the same clock through a February of 29
    // days first.
    Given(Start(2008, 2, 28, 12, 0, 0), clock, 2008, 3, 1, 12, 0, 0);
    EXPECT_EQ(Given(Start(2009, 2, 28, 12, 0, 0), clock, 2009, 3, 1, 12, 0, 0), 86400);
}

TEST(SecondsSinceHikeStart, GivenTimeIsKeptAndMeasuredToLater) {
    HikeClock clock;
    // The weekday stands between month and day: this is the 12th, with 4 as day of the week.
    clock.reading.Set({2009, 3, 4, 12, 8, 0, 0, 777});
    const HikeStart start = Start(2009, 3, 12, 7, 0, 0);
    // From 07:00:00 to 09:30:15 is 2.5 * 3600 + 15 = 9015 seconds.
    EXPECT_EQ(Given(start, clock, 2009, 3, 12, 9, 30, 15), 9015);
    const LocalTime kept = clock.reading.Get();
    EXPECT_EQ(kept.hour, 9);
    EXPECT_EQ(kept.minute, 30);
    EXPECT_EQ(kept.second, 15);
    EXPECT_EQ(kept.dayOfWeek, 4);       // left as it was
    EXPECT_EQ(kept.milliseconds, 777);  // left as it was
    EXPECT_EQ(SecondsSinceHikeStart(start, clock, 0, 0, 0, 0, 0, 0), 9015);  // arguments ignored
}

TEST(SecondsSinceHikeStart, DamagedMonthsStayInsideTheTable) {
    HikeClock clock;
    const HikeStart start = Start(2009, 1, 1, 0, 0, 0);
    // Month 40 counts the days of all twelve months, as if the date were 1 January of the next
    // year; stopping at December would give 334 days. Month 0 below counts as January.
    EXPECT_EQ(Given(start, clock, 2009, 40, 1, 0, 0, 0), 365 * 86400);
    EXPECT_EQ(Given(start, clock, 2009, 0, 1, 0, 0, 0), 0);
}

TEST(CaptureHikeStart, TakesTheReadingForBoth) {
    HikeClock clock;
    HikeStart start;
    CaptureHikeStart({2009, 3, 4, 12, 21, 35, 7, 0}, clock, start);
    EXPECT_EQ(start.year, 2009);
    EXPECT_EQ(start.minute, 35);
    EXPECT_EQ(clock.reading.Get().second, 7);
    // The start and the clock hold the same reading, so no time has passed until the clock is set
    // again.
    EXPECT_EQ(SecondsSinceHikeStart(start, clock, 0, 0, 0, 0, 0, 0), 0);
}

// The backup threads read the clock while the window thread measures in
// given-time mode; every reading they see is one the window thread wrote.
TEST(ClockReading, ConcurrentReadersSeeWholeReadings) {
    HikeClock clock;
    const HikeStart start = Start(2009, 3, 12, 0, 0, 0);
    std::atomic<bool> done{false};
    // Needs no atomic: only the backup thread writes it, and it is read after join.
    bool whole = true;
    std::thread backup([&] {
        while (!done) {
            const LocalTime t = clock.reading.Get();
            // The writer below gives minute and second the same value each time, so a reading
            // mixed from two writes shows up as a difference between them.
            if (t.minute != t.second) whole = false;
        }
    });
    clock.useGivenTime = 1;
    for (int i = 0; i < 2000; ++i) {
        SecondsSinceHikeStart(start, clock, 2009, 3, 12, 1, static_cast<std::uint16_t>(i % 60),
                              static_cast<std::uint16_t>(i % 60));
    }
    done = true;
    backup.join();
    EXPECT_TRUE(whole);
}

TEST(SunEventHours, ReproducesTheAlmanacFigures) {
    struct Case {
        int y, mo, d;
        double sunrise, sunset;  // hours, local
    };
    // Hours are decimal: 5.268 is about 05:16:05. The tolerance of 0.0005 hours is 1.8 seconds.
    static const Case cases[] = {
        {2008, 6, 21, 5.268, 19.866},
        {2008, 12, 21, 7.804, 17.213},
        {2009, 3, 20, 6.688, 18.653},
    };
    for (const Case& c : cases) {
        const HikeStart start{c.y, c.mo, c.d, 9, 0, 0};
        const auto rise = SunEventHours(kSunrise, 126.95, 37.55, start);
        const auto set = SunEventHours(2, 126.95, 37.55, start);
        // Stops the test here if either event is missing, since both optionals are dereferenced
        // next.
        ASSERT_TRUE(rise && set);
        EXPECT_NEAR(*rise, c.sunrise, 0.0005) << c.mo;
        EXPECT_NEAR(*set, c.sunset, 0.0005) << c.mo;
        // No fix yet: the default position, whatever the latitude holds.
        EXPECT_EQ(SunEventHours(kSunrise, 0.0, 80.0, start), rise);
        // Event 0 gives the same result as event 2: both mean sunset here. A longitude of 0.0
        // marks the missing fix, so the latitude of -12 has no effect.
        EXPECT_EQ(SunEventHours(0, 0.0, -12.0, start), set);
    }
}

TEST(SunEventHours, AlwaysInTheDayOrNothingForPolarDays) {
    // Steps of 7 from -89 end at 86, as the next would be 93. The longitude is kept away from 0.0,
    // which would select the default position and leave the latitude untested.
    for (double lat = -89.0; lat <= 89.0; lat += 7.0) {
        for (int month = 1; month <= 12; ++month) {
            for (int event : {kSunrise, 2}) {
                const auto hours = SunEventHours(event, 25.5, lat, {2009, month, 15, 0, 0, 0});
                // An empty result is accepted at any latitude in this loop; the two fixed dates
                // after it check that polar days really give one.
                if (hours) {
                    EXPECT_GE(*hours, 0.0);
                    EXPECT_LT(*hours, 24.0);
                }
            }
        }
    }
    // Oulu-like latitude far north: midsummer has no sunset, midwinter no sunrise.
    EXPECT_FALSE(SunEventHours(2, 25.5, 78.0, {2009, 6, 21, 0, 0, 0}));
    EXPECT_FALSE(SunEventHours(kSunrise, 25.5, 78.0, {2009, 12, 21, 0, 0, 0}));
}

TEST(DmsText, LayoutsAndCarries) {
    struct Case {
        double value;
        int layout;
        const char* text;  // UTF-8 of the expected CP949 text
    };
    // For 37.9999999 the seconds are 59.99964, which round to 60.00 and must carry into minutes
    // and degrees rather than be printed. The hemisphere follows the sign before rounding:
    // -0.0000001 is still south although its digits are all zero, while -0.0 is not below zero and
    // gets no prefix.
    static const Case cases[] = {
        {37.55, 2, " 37도 33분 00.00초"},
        {126.95, kLongitudeLayout, "126도 57분 00.00초"},
        {7.5, kLongitudeLayout, "007도 30분 00.00초"},
        {37.999998333333333, 2, " 37도 59분 59.99초"},          // 59.994 s: no carry
        {37.0 + 59.0 / 60 + 59.9951 / 3600, 2, " 38도 00분 00.00초"},  // carries twice
        {37.9999999, 2, " 38도 00분 00.00초"},
        {37.0 + 10.0 / 60 + 59.996 / 3600, 2, " 37도 11분 00.00초"},  // carries once
        // West and south: the hemisphere, then the magnitude in the same layout.
        {-121.31419166666667, kLongitudeLayout, "서경 121도 18분 51.09초"},
        {-7.5, kLongitudeLayout, "서경 007도 30분 00.00초"},
        {-37.784788333333333, 2, "남위  37도 47분 05.24초"},
        {-37.9999999, 2, "남위  38도 00분 00.00초"},
        {-0.0000001, 2, "남위  00도 00분 00.00초"},
        {-0.0, kLongitudeLayout, "000도 00분 00.00초"},
    };
    for (const Case& c : cases) {
        const std::string text = DmsText(c.value, c.layout);
        // Converted before comparing, because DmsText returns CP949 while the table is in UTF-8.
        // The length limit on the next line counts CP949 bytes, two for each Korean syllable.
        EXPECT_EQ(Utf8FromCp949(text), c.text) << c.value;
        EXPECT_LE(text.size(), 31u);
    }
    // Values no position can have: the digits are left open, but the text must stay within 31
    // bytes, and the negative one must not show a minus sign.
    EXPECT_LE(DmsText(-1e300, 1).size(), 31u);
    EXPECT_EQ(DmsText(-1e300, 1).find('-'), std::string::npos);
    EXPECT_LE(DmsText(std::nan(""), 2).size(), 31u);
}
