/*
 * Checks how GGA and RMC lines are decoded into one GpsFix, from single edited sentences up to
 * whole receiver logs. A GGA supplies the time, position, hdop and altitude; the RMC after it adds
 * the course and date and completes the fix. The two calls share the decoder state, where the GGA
 * leaves the UTC hour and the RMC turns it into local time, so an RMC is meant to follow a fresh
 * GGA. The log tests put raw bytes through line assembly, the checksum verdict, the sentence test
 * and the decoders in that order. The track is part of the input too: its kept points affect the
 * altitude extremes, and its newest slot follows the fix.
 */
#include "gps/nmea.h"

#include "core/text.h"
#include "gps/line_assembler.h"
#include "gps/reader_loop.h"
#include "support/nmea_decoding.h"

#include <gtest/gtest.h>

#include <array>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

namespace {

// Sentences as the reader hands them over: CR, LF and the two checksum
// digits already removed.
const std::string& kGga = kSampleGga;
const std::string kRmc = "$GPRMC,123519.000,A,3733.1234,N,12657.5678,E,0.13,309.62,280208,,,A*";

// 3733.1234 -> 37 + 33.1234 / 60 and 12657.5678 -> 126 + 57.5678 / 60, by hand.
constexpr double kSampleLat = 37.552056666666667;
constexpr double kSampleLon = 126.95946333333333;

// Changes the first match only, so callers pass enough context to hit one field, such as ",E,1,"
// for the fix quality. If `from` is absent, find gives npos and replace throws std::out_of_range,
// so a mistyped pattern fails the test instead of leaving the line unedited.
std::string Replace(std::string text, const std::string& from, const std::string& to) {
    text.replace(text.find(from), from.size(), to);
    return text;
}

// Builds a string from the zero-terminated array, so that comparisons look at the characters and
// not at addresses.
std::u16string StatusTime(const GpsFix& fix) { return fix.statusTimeText; }

}  // namespace

TEST(DecodeGga, AcceptsTheSampleSentence) {
    // Later cases count their padding from this length: 73 + 15 commas is the longest accepted
    // line, 88, and 73 + 16 is the first one too long, 89.
    ASSERT_EQ(kGga.size(), 73u);
    NmeaDecoding d;
    EXPECT_EQ(d.Gga(kGga), 1);
    EXPECT_NEAR(d.fix.lon, kSampleLon, 1e-12);
    EXPECT_NEAR(d.fix.lat, kSampleLat, 1e-12);
    // Exact equality, unlike the two checks above: the stored longitude must be the very double
    // the conversion returns, with no rounding through a float on the way.
    EXPECT_EQ(d.fix.lon, DegreesFromNmea(12657.5678));
    EXPECT_EQ(d.fix.hdop, 0.9f);
    EXPECT_EQ(d.fix.altitude, 545.4f);
    EXPECT_EQ(StatusTime(d.fix), u"21:35:19");
    // Still UTC at this point, although the status text already shows 12 + 9 = 21. The RMC decoder
    // relies on finding the UTC hour here.
    EXPECT_EQ(d.state.utcHour, 12);
    EXPECT_STREQ(d.state.minuteSecondText, "35:19");
}

// Each case follows an accepted sample GGA, so "kept" means the sample's
// position, hdop and altitude are still there.
TEST(DecodeGga, EdgeCases) {
    // Exactly 64 characters, one too few for a line with no matched checksum. One more comma makes
    // it 65, which is accepted.
    const std::string short64 = "$GPGGA,123519,3733.1234,N,12657.5678,E,1,08,0.9,545.4,M,46.9,M,,";
    struct Case {
        const char* legend;
        std::string line;
        int accepted;
        std::u16string statusTime;  // after the call
        double lon, lat;
        float hdop, altitude;
    };
    // The sample and the edited lines differ by one second, which shows how far a rejected line
    // got. 21:35:19 means it was stopped by its length before anything was stored; 21:35:20 means
    // its time was taken and a later test rejected it.
    const std::u16string sampleTime = u"21:35:19";
    const std::u16string thisTime = u"21:35:20";
    const std::string at1235 = Replace(kGga, "123519.000", "123520.000");
    // A rejected line may change the status time but must leave position, hdop and altitude as
    // they were, even when it runs out of fields after a readable hdop of 0.7. That line has a
    // long run of zeros in its time to reach 66 characters; otherwise the length test would stop
    // it first and the field count would not be reached.
    const Case cases[] = {
        {"fix quality 0: rejected, time taken", Replace(at1235, ",E,1,", ",E,0,"), 0, thisTime,
         kSampleLon, kSampleLat, 0.9f, 545.4f},
        {"latitude 0: rejected", Replace(at1235, "3733.1234", "0000.0000"), 0, thisTime, kSampleLon,
         kSampleLat, 0.9f, 545.4f},
        {"longitude 0: rejected", Replace(at1235, "12657.5678", "00000.0000"), 0, thisTime,
         kSampleLon, kSampleLat, 0.9f, 545.4f},
        {"latitude not a number reads as 0", Replace(at1235, "3733.1234", "N/A.xxxx"), 0, thisTime,
         kSampleLon, kSampleLat, 0.9f, 545.4f},
        {"64 characters: untouched", Replace(short64, "123519", "123520"), 0, sampleTime, kSampleLon,
         kSampleLat, 0.9f, 545.4f},
        {"89 characters: untouched", at1235 + std::string(16, ','), 0, sampleTime, kSampleLon,
         kSampleLat, 0.9f, 545.4f},
        {"65 characters: accepted", short64 + ",", 1, sampleTime, kSampleLon, kSampleLat, 0.9f, 545.4f},
        {"88 characters: accepted", at1235 + std::string(15, ','), 1, thisTime, kSampleLon, kSampleLat,
         0.9f, 545.4f},
        {"empty satellites field: hdop and altitude stay in place",
         Replace(at1235, ",1,08,", ",1,,"), 1, thisTime, kSampleLon, kSampleLat, 0.9f, 545.4f},
        {"out of fields after hdop: rejected, nothing stored",
         "$GPGGA,123520.000000000000000000,3733.1234,N,12657.5678,E,1,08,0.7", 0, thisTime, kSampleLon,
         kSampleLat, 0.9f, 545.4f},
        {"south and west negate", Replace(Replace(at1235, ",N,", ",S,"), ",E,", ",W,"), 1,
         thisTime, -kSampleLon, -kSampleLat, 0.9f, 545.4f},
        {"any quality but 0 is a fix", Replace(at1235, ",E,1,", ",E,6,"), 1, thisTime, kSampleLon,
         kSampleLat, 0.9f, 545.4f},
        {"after 15:00 UTC the hour wraps, padded with a blank",
         Replace(Replace(kGga, "123519.000", "153519.000"), "545.4", "600.5"), 1, u" 0:35:19",
         kSampleLon, kSampleLat, 0.9f, 600.5f},
        {"short time field: the text ends at the field's end", Replace(at1235, "123520.000", "0912"),
         1, u"18:12:", kSampleLon, kSampleLat, 0.9f, 545.4f},
        {"moved position", Replace(at1235, "3733.1234", "3733.7234"), 1, thisTime, kSampleLon,
         37.562056666666667, 0.9f, 545.4f},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.legend);
        // A fresh decoder for each case, so that no case sees the time, position or altitude
        // extremes left by the one before.
        NmeaDecoding d;
        ASSERT_EQ(d.Gga(kGga), 1);
        EXPECT_EQ(d.Gga(c.line), c.accepted);
        EXPECT_EQ(StatusTime(d.fix), c.statusTime);
        EXPECT_NEAR(d.fix.lon, c.lon, 1e-12);
        EXPECT_NEAR(d.fix.lat, c.lat, 1e-12);
        EXPECT_EQ(d.fix.hdop, c.hdop);
        EXPECT_EQ(d.fix.altitude, c.altitude);
    }
}

// The extremes depend on how many track points are kept. With none, they widen from 0, so a first
// altitude of 545.4 gives a maximum of 545.4 but a minimum of 0. With one point, both are set to
// the current altitude, which drops that initial 0.
TEST(DecodeGga, AltitudeExtremesRestartWhileOneTrackPointIsKept) {
    NmeaDecoding d;
    ASSERT_EQ(d.Gga(kGga), 1);  // no point yet: widened from the initial 0
    EXPECT_EQ(d.fix.altitudeMax, 545.4f);
    EXPECT_EQ(d.fix.altitudeMin, 0.0f);
    // The contents of the point do not matter here; it just takes the count of kept points from 0
    // to 1.
    AppendRecord(d.track, [](TrackPoint&) {});
    ASSERT_EQ(d.Gga(Replace(kGga, "545.4", "550.0")), 1);  // one point: both restart
    EXPECT_EQ(d.fix.altitudeMax, 550.0f);
    EXPECT_EQ(d.fix.altitudeMin, 550.0f);
    // With a second point the restart is over, so 540 and 560 widen the range that began at 550 on
    // both sides.
    AppendRecord(d.track, [](TrackPoint&) {});
    ASSERT_EQ(d.Gga(Replace(kGga, "545.4", "540.0")), 1);
    ASSERT_EQ(d.Gga(Replace(kGga, "545.4", "560.0")), 1);
    EXPECT_EQ(d.fix.altitudeMax, 560.0f);
    EXPECT_EQ(d.fix.altitudeMin, 540.0f);
}

TEST(DecodeRmc, AcceptsTheSampleAndCompletesTheFix) {
    NmeaDecoding d;
    ASSERT_EQ(d.Gga(kGga), 1);
    EXPECT_EQ(d.Rmc(kRmc), 1);
    EXPECT_EQ(d.fix.course, 309.62f);
    EXPECT_STREQ(d.fix.dateText, "2008-02-28");
    EXPECT_STREQ(d.fix.timeText, "21:35:19");
    // The hour is overwritten, so a second RMC without a GGA between them would start from 21
    // instead of 12 and add the nine hours again.
    EXPECT_EQ(d.state.utcHour, 21);  // made local in place
    EXPECT_EQ(d.fix.fixChanged, 1);
    EXPECT_EQ(d.fix.previousFix.lon, d.fix.lon);
    // The altitude is a float widened to double. The plain double 545.4 is a slightly different
    // number and would not compare equal.
    EXPECT_EQ(d.fix.previousFix.altitude, static_cast<double>(545.4f));
}

// The course is stored before the date is looked at, so a line rejected for its date or year still
// leaves 309.62 behind, while status V or a bad length leaves the course at its initial 0. The
// sample has 68 characters, so 20 extra commas give the accepted 88 and 21 give the rejected 89.
TEST(DecodeRmc, EdgeCases) {
    struct Case {
        const char* legend;
        std::string line;
        int accepted;
        float course;
    };
    const Case cases[] = {
        {"status V", Replace(kRmc, ",A,", ",V,"), 0, 0.0f},
        {"dated 2007: rejected after the course", Replace(kRmc, "280208", "280207"), 0, 309.62f},
        {"year digits 80 are 2080", Replace(kRmc, "280208", "280280"), 1, 309.62f},
        {"date of 5 characters", Replace(kRmc, "280208", "28028"), 0, 309.62f},
        {"empty course: the date is found, the course stays",
         "$GPRMC,123519.000,A,3733.1234,N,12657.5678,E,0.13,,280208,0.0,E,A*", 1, 0.0f},
        {"W longitude: the fields stay in place", Replace(kRmc, ",E,", ",W,"), 1, 309.62f},
        {"64 characters", Replace(kRmc, ",,,A*", ""), 0, 0.0f},
        {"89 characters", kRmc + std::string(21, ','), 0, 0.0f},
        {"88 characters", kRmc + std::string(20, ','), 1, 309.62f},
        {"out of fields before the date", "$GPRMC,123519.000,A,3733.1234,N,12657.5678,E,0.13,309.622222222222", 0,
         309.622222222222f},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.legend);
        NmeaDecoding d;
        ASSERT_EQ(d.Gga(kGga), 1);
        EXPECT_EQ(d.Rmc(c.line), c.accepted);
        EXPECT_EQ(d.fix.course, c.course);
        // For an accepted line both sides are the same text, so this pins rejected lines: they
        // must leave the date empty. An accepted date is checked after the loop.
        EXPECT_STREQ(d.fix.dateText, c.accepted ? d.fix.dateText : "");
        if (!c.accepted) {
            // The previous fix is what later fixes are compared with, so a rejected RMC must not
            // store one.
            EXPECT_EQ(d.fix.previousFix.lon, 0.0);
        }
    }
    NmeaDecoding d;
    ASSERT_EQ(d.Gga(kGga), 1);
    ASSERT_EQ(d.Rmc(Replace(kRmc, "280208", "280280")), 1);
    EXPECT_STREQ(d.fix.dateText, "2080-02-28");
}

// The RMC keeps its own 123519.000 in these cases and only its date is edited. The expected times
// therefore also show that the clock comes from the preceding GGA: 15:35:19 there gives 00:35:19
// on the next day, and the fraction in 235959.999 is dropped, not rounded up.
TEST(DecodeRmc, LocalDateRollsOverAtMonthAndYearEnds) {
    struct Case {
        const char* ggaTime;
        const char* date;
        const char* dateText;
        const char* timeText;
    };
    static const Case cases[] = {
        {"153519.000", "280208", "2008-02-29", "00:35:19"},  // leap February
        {"153519.000", "290208", "2008-03-01", "00:35:19"},
        {"153519.000", "280209", "2009-03-01", "00:35:19"},  // common February
        {"153519.000", "311209", "2010-01-01", "00:35:19"},  // year end
        {"145959.000", "311209", "2009-12-31", "23:59:59"},  // last UTC hour before the roll
        {"235959.999", "300409", "2009-05-01", "08:59:59"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.date);
        NmeaDecoding d;
        ASSERT_EQ(d.Gga(Replace(kGga, "123519.000", c.ggaTime)), 1);
        ASSERT_EQ(d.Rmc(Replace(kRmc, "280208", c.date)), 1);
        EXPECT_STREQ(d.fix.dateText, c.dateText);
        EXPECT_STREQ(d.fix.timeText, c.timeText);
    }
}

// Dates no receiver sends still give the texts printf would, cut to the
// field, and never run past it.
TEST(DecodeRmc, OddDateDigitsFormatLikePrintf) {
    // Two characters each for day, month and year, chosen with signs, blanks and letters in them.
    // "-1-108" reads as day -1, month -1, year 2008, while "99-9 8" gives the year text "20 8",
    // where atoi stops at the blank and returns 20.
    static const char* const dates[] = {"-1-108", "99-9 8", "00001x", "+9+908", "9999 9"};
    for (const char* date : dates) {
        SCOPED_TRACE(date);
        NmeaDecoding d;
        ASSERT_EQ(d.Gga(Replace(kGga, "123519.000", "993519.000")), 1);
        int day = std::atoi(std::string(date, 2).c_str());
        int month = std::atoi(std::string(date + 2, 2).c_str());
        int year = std::atoi((std::string("20") + std::string(date + 4, 2)).c_str());
        if (d.Rmc(Replace(kRmc, "280208", date)) == 0) {
            // A rejection is right only when the year is too early, such as 20 or 201; odd day and
            // month values alone must not reject the line.
            EXPECT_LT(year, kFirstAcceptedYear);
            continue;
        }
        int hour = 99;
        // The expected date goes through the same function as the decoder's hour shift, so this
        // test is about the text. The calendar arithmetic is checked on its own in the
        // ApplyTimeZone test.
        ApplyTimeZone(year, month, day, hour);
        char expected[64];
        std::snprintf(expected, sizeof expected, "%4d-%02d-%02d", year, month, day);
        // The expected text is cut to the size of the field less one character for the terminating
        // zero, since a negative or long number can need more room than a normal date.
        EXPECT_EQ(std::string(d.fix.dateText), std::string(expected).substr(0, sizeof d.fix.dateText - 1));
        std::snprintf(expected, sizeof expected, "%02d:%s", hour, "35:19");
        EXPECT_STREQ(d.fix.timeText, expected);
    }
}

// An accepted RMC writes the position into the newest track slot but leaves that slot's altitude
// and time text alone. It also clears fixChanged when longitude, latitude and altitude all equal
// the previous fix; the test sets the flag back to 1 itself between fixes, as RunLog does.
TEST(DecodeRmc, NewestTrackPointFollowsTheFixAndRepeatsClearFixChanged) {
    NmeaDecoding d;
    ASSERT_EQ(d.Gga(kGga), 1);
    ASSERT_EQ(d.Rmc(kRmc), 1);
    EXPECT_EQ(StoreAt(d.track, 0).lon, d.fix.lon);  // no point kept yet: slot 0
    AppendRecord(d.track, [](TrackPoint& p) {
        p.altitude = 12;
        CopyField(p.timeText, "01:02:03");
    });
    d.fix.fixChanged = 1;
    const std::string moved = Replace(kGga, "3733.1234", "3733.2234");
    ASSERT_EQ(d.Gga(moved), 1);
    ASSERT_EQ(d.Rmc(kRmc), 1);
    EXPECT_EQ(d.fix.fixChanged, 1);
    // After one append the newest point is in slot 1, not 0. Slot 0 is the one written while no
    // point is kept.
    const TrackPoint& newest = StoreAt(d.track, 1);
    EXPECT_EQ(newest.lat, d.fix.lat);
    EXPECT_EQ(newest.altitude, 12);
    EXPECT_STREQ(newest.timeText, "01:02:03");

    ASSERT_EQ(d.Gga(moved), 1);
    ASSERT_EQ(d.Rmc(kRmc), 1);
    EXPECT_EQ(d.fix.fixChanged, 0);  // same latitude, longitude and altitude
    d.fix.fixChanged = 1;
    ASSERT_EQ(d.Gga(Replace(moved, "545.4", "545.5")), 1);
    ASSERT_EQ(d.Rmc(kRmc), 1);
    EXPECT_EQ(d.fix.fixChanged, 1);  // the altitude alone differs
}

// A default-constructed store has no memory for points yet, so the write to the newest slot has to
// be skipped while both sentences are still accepted.
TEST(DecodeRmc, StoreNotCreatedIsLeftAlone) {
    GpsFix fix;
    NmeaDecoderState state;
    PointerStore<TrackPoint> track;
    ASSERT_EQ(DecodeGga(kGga, fix, state, track), 1);
    EXPECT_EQ(DecodeRmc(kRmc, fix, state, track), 1);
}

// Local time is UTC + 9 h, so the day changes from 15:00 UTC on: 14 + 9 = 23 stays on the same
// day, 15 + 9 = 24 becomes 0 on the next. The rows then follow that extra day over month ends,
// leap days and the year end.
TEST(ApplyTimeZone, MovesAtMostOneDayAcrossMonthYearAndLeapYears) {
    struct Case {
        int y, mo, d, h;     // UTC
        int ly, lmo, ld, lh; // local
    };
    static const Case cases[] = {
        {2008, 4, 30, 14, 2008, 4, 30, 23},  // same day
        {2008, 4, 30, 15, 2008, 5, 1, 0},    // 30-day month
        {2008, 1, 31, 23, 2008, 2, 1, 8},    // 31-day month
        {2008, 2, 28, 15, 2008, 2, 29, 0},   // leap year
        {2008, 2, 29, 15, 2008, 3, 1, 0},
        {2009, 2, 28, 15, 2009, 3, 1, 0},    // common year
        {2100, 2, 28, 20, 2100, 3, 1, 5},    // century, not leap
        {2000, 2, 28, 20, 2000, 2, 29, 5},   // divisible by 400: leap
        {2009, 12, 31, 15, 2010, 1, 1, 0},   // year end
        {2009, 12, 31, 0, 2009, 12, 31, 9},
    };
    for (const Case& c : cases) {
        // Copies, because ApplyTimeZone changes its arguments in place and the message below still
        // needs the UTC values.
        int y = c.y, mo = c.mo, d = c.d, h = c.h;
        ApplyTimeZone(y, mo, d, h);
        EXPECT_EQ((std::array{y, mo, d, h}), (std::array{c.ly, c.lmo, c.ld, c.lh}))
            << c.y << "-" << c.mo << "-" << c.d << " " << c.h;
    }
}

// The sentence kind must directly follow a known talker, but the pair may stand anywhere in the
// line: "$PXYZ,GPRMC" counts as an RMC, while "GGA,GGA" does not count as a GGA because no talker
// precedes either one. GL and GA are accepted as well as GP and GN.
TEST(IsSentence, RecognisesTheGpAndGnTalkersAnywhereInTheLine) {
    struct Case {
        const char* line;
        const char* kind;
        bool expected;
    };
    static const Case cases[] = {
        {"$GPGGA,123519", "GGA", true},   {"$GNGGA,123519", "GGA", true},
        {"$GNRMC,123519", "RMC", true},   {"$GPRMC,123519", "GGA", false},
        {"$GLGGA,123519", "GGA", true},   {"$GAGGA,GPGGA", "GGA", true},
        {"GGA,GGA", "GGA", false},        {"", "RMC", false},
        {"$PXYZ,GPRMC", "RMC", true},     {"$GPGSA,A,3", "GGA", false},
    };
    for (const Case& c : cases) EXPECT_EQ(IsSentence(c.line, c.kind), c.expected) << c.line;
}

namespace {

// The flag is true only for a checksum that was present and correct; an absent and a failed one
// both give false.
struct Copy {
    std::string text;
    bool checksumMatched;
};

// The working copies the reader makes of a log, with their checksum verdicts.
std::vector<Copy> WorkingCopies(const std::string& log) {
    std::vector<Copy> copies;
    LineAssembler assembler;
    for (const char byte : log) {
        // A copy is made only when the assembler reports a complete line, so an unfinished line at
        // the end of a log yields nothing.
        if (PushLineByte(assembler, static_cast<std::uint8_t>(byte))) {
            LineChecksum checksum = LineChecksum::Absent;
            const std::string_view work = CheckedWorkingCopy(FinishReceivedLine(assembler), checksum);
            // `work` is only a view, so its text is copied here before the assembler takes the
            // next byte.
            copies.push_back({std::string(work), checksum == LineChecksum::Matched});
        }
    }
    return copies;
}

// Binary mode passes CR and LF on unchanged, as a serial port would. A file that cannot be opened
// gives an empty string, which then shows up as zero counts or an empty fix list in the tests.
std::string ReadLog(const std::string& name) {
    std::ifstream in(std::string(VORNEKA_SOURCE_DIR) + "/tests/data/nmea/" + name, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

// Repeated fixes are counted in rmcAccepted and stored in `fixes` as well, so `duplicates` is a
// part of rmcAccepted and not an addition to it.
struct LogRun {
    int ggaAccepted = 0, rmcAccepted = 0, duplicates = 0;
    std::vector<TrackPoint> fixes;  // every accepted fix, as completed
};

// The reader's dispatch over one log, keeping every changed fix.
LogRun RunLog(const std::string& name) {
    LogRun run;
    NmeaDecoding d;
    for (const auto& [copy, matched] : WorkingCopies(ReadLog(name))) {
        if (IsSentence(copy, "GGA")) {
            // The result is stored even when it is 0, so a rejected GGA also blocks the RMC that
            // follows it. The decoder is called directly to pass the checksum verdict on, since a
            // matched checksum lets shorter lines through.
            d.fix.ggaValid = DecodeGga(copy, d.fix, d.state, d.track, matched);
            run.ggaAccepted += d.fix.ggaValid;
        }
        if (d.fix.ggaValid && IsSentence(copy, "RMC")) {
            d.fix.rmcValid = DecodeRmc(copy, d.fix, d.state, d.track, matched);
            if (d.fix.rmcValid) {
                ++run.rmcAccepted;
                TrackPoint p{d.fix.lon, d.fix.lat, d.fix.altitude, {}, {}};
                CopyField(p.dateText, d.fix.dateText);
                CopyField(p.timeText, d.fix.timeText);
                run.fixes.push_back(p);
                // A repeated fix is counted but not appended. In telit-he910.log 187 accepted
                // fixes with 132 duplicates leave 55 appended points.
                if (d.fix.fixChanged == 0) {
                    ++run.duplicates;
                } else {
                    AppendRecord(d.track, [&](TrackPoint& kept) { kept = p; });
                }
                // Raised again after each accepted fix; otherwise one duplicate would leave the
                // flag at 0 for the next comparison.
                d.fix.fixChanged = 1;
            }
        }
        // An RMC uses up the GGA before it, whether or not it was accepted. Two RMC lines in a row
        // thus give at most one fix, and the hour already made local is not shifted a second time.
        if (IsSentence(copy, "RMC")) d.fix.ggaValid = d.fix.rmcValid = 0;
    }
    return run;
}

}  // namespace

// Counts from an independent model of the decoders and the reader, listed in
// tests/data/nmea/README.md.
TEST(DecodeRealLogs, AcceptedAndDuplicateCountsMatchTheReferenceModel) {
    struct Case {
        const char* file;
        int gga, rmc, duplicates;
    };
    static const Case cases[] = {
        {"ch-4701.log", 27, 27, 1},
        {"nokia-ld-4w.log", 19, 19, 0},
        {"telit-he910.log", 187, 187, 132},
        {"bundg_zeus_9.log", 138, 136, 0},
        {"gp-320fw-2019-03-28.log", 20, 19, 9},
        {"ublox-lea-5h.log", 18, 18, 0},
        {"bu353s4.log", 25, 25, 6},
        {"haicom-305N.log", 68, 0, 0},
        {"mt3339.log", 30, 30, 21},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.file);
        const LogRun run = RunLog(c.file);
        EXPECT_EQ(run.ggaAccepted, c.gga);
        EXPECT_EQ(run.rmcAccepted, c.rmc);
        EXPECT_EQ(run.duplicates, c.duplicates);
    }
}

// First fixes worked out by hand from the log lines (degrees = dd + mm / 60,
// local time = UTC + 9 h, the time taken from the GGA).
TEST(DecodeRealLogs, FirstFixesMatchHandCalculations) {
    struct Case {
        const char* file;
        double lon, lat;
        float altitude;
        const char* dateText;
        const char* timeText;
    };
    static const Case cases[] = {
        // $GPGGA,123433.000,5356.21442,N,02734.85952,E,1,04,07.2,251.9 + RMC dated 290508
        {"ch-4701.log", 27.580992, 53.936907, 251.9f, "2008-05-29", "21:34:33"},
        // $GPGGA,164517.99,4808.9985,N,01135.0867,E,...,00463.0 + RMC dated 280319, after 15:00 UTC
        {"gp-320fw-2019-03-28.log", 11.584778333333333, 48.149975, 463.0f, "2019-03-29", "01:45:17"},
        // $GPGGA,030719.000,3747.0873,S,17518.8938,E,...,59.9: south is negative
        {"bu353s4.log", 175.31489666666667, -37.784788333333333, 59.9f, "2014-12-31", "12:07:19"},
        // $GPGGA,202640.000,4404.1306,N,12118.8515,W,...,1127.7 + RMC dated 130415: west is negative
        {"mt3339.log", -121.31419166666667, 44.068843333333333, 1127.7f, "2015-04-14", "05:26:40"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.file);
        const LogRun run = RunLog(c.file);
        // Stops the case here, because front() on an empty vector is undefined.
        ASSERT_FALSE(run.fixes.empty());
        const TrackPoint& first = run.fixes.front();
        EXPECT_NEAR(first.lon, c.lon, 1e-9);
        EXPECT_NEAR(first.lat, c.lat, 1e-9);
        EXPECT_EQ(first.altitude, c.altitude);
        EXPECT_STREQ(first.dateText, c.dateText);
        EXPECT_STREQ(first.timeText, c.timeText);
    }
}

// One table per decoding rule that real receivers need. Each case follows an
// accepted sample GGA (and for RMC an accepted sample RMC, course 309.62).
TEST(DecodeGga, FieldsByPositionHemispheresAndNumbersAFloatCannotHold) {
    struct Case {
        const char* legend;
        std::string line;
        bool checksumMatched;
        int accepted;
        NmeaRejection why;
        double lon, lat;
        float hdop, altitude;
    };
    const std::string at = Replace(kGga, "123519.000", "123520.000");
    const double lon = kSampleLon, lat = kSampleLat;
    // 64 characters once the checksum digits are gone (bundg_zeus_9 sends 63).
    const std::string short64 = "$GPGGA,123520,3733.1234,N,12657.5678,E,1,12,0.60,-4.0,M,46.8,M,*";
    ASSERT_EQ(short64.size(), 64u);
    // Lines without a matched checksum must be longer than 64 characters to reach the rule they
    // test. Removing the nine characters of the latitude leaves 73 - 9 = 64, so that case adds six
    // zeros for a total of 70. A matched checksum lifts the lower limit, as the 53-character
    // altitude case shows, but not the upper one: 89 is still too long. 1e39 fits a double but not
    // a float, whose largest value is about 3.4e38, so it is rejected, whereas 1e-50 becomes 0 and
    // is accepted.
    const Case cases[] = {
        // fields by position
        {"empty satellites: hdop and altitude in place", Replace(at, ",08,", ",,"), false, 1,
         NmeaRejection::None, lon, lat, 0.9f, 545.4f},
        {"empty hdop reads as 0", Replace(at, ",0.9,", ",,"), false, 1, NmeaRejection::None, lon, lat, 0.0f, 545.4f},
        {"empty latitude rejects", Replace(Replace(at, "3733.1234", ""), "0000*", "0000000000*"), false, 0, NmeaRejection::ZeroPosition, lon, lat,
         0.9f, 545.4f},
        {"empty fix quality rejects", Replace(at, ",E,1,", ",E,,"), false, 0, NmeaRejection::NoFix, lon, lat, 0.9f,
         545.4f},
        {"fix quality of other text is a fix", Replace(at, ",E,1,", ",E,x,"), false, 1, NmeaRejection::None, lon,
         lat, 0.9f, 545.4f},
        {"nine fields: rejected, nothing stored", "$GPGGA,123520,3733.1234,N,12657.5678,E,1,08,0.7" + std::string(20, ' '),
         false, 0, NmeaRejection::Fields, lon, lat, 0.9f, 545.4f},
        {"the checksum's star ends the altitude", "$GPGGA,123520,3733.1234,N,12657.5678,E,1,08,0.7,12.5*", true, 1,
         NmeaRejection::None, lon, lat, 0.7f, 12.5f},
        // hemispheres
        {"S negates the latitude", Replace(at, ",N,", ",S,"), false, 1, NmeaRejection::None, lon, -lat, 0.9f, 545.4f},
        {"W negates the longitude", Replace(at, ",E,", ",W,"), false, 1, NmeaRejection::None, -lon, lat, 0.9f, 545.4f},
        {"first character counts", Replace(at, ",N,", ",South,"), false, 1, NmeaRejection::None, lon, -lat, 0.9f,
         545.4f},
        {"small letters keep it positive", Replace(Replace(at, ",N,", ",s,"), ",E,", ",w,"), false, 1,
         NmeaRejection::None, lon, lat, 0.9f, 545.4f},
        {"empty letters keep it positive", Replace(Replace(at, ",N,", ",,"), ",E,", ",,"), false, 1,
         NmeaRejection::None, lon, lat, 0.9f, 545.4f},
        {"zero test before the sign", Replace(Replace(at, "3733.1234", "0000.0000"), ",N,", ",S,"), false, 0,
         NmeaRejection::ZeroPosition, lon, lat, 0.9f, 545.4f},
        // length gate
        {"64 characters with a checksum", short64, true, 1, NmeaRejection::None, DegreesFromNmea(12657.5678),
         DegreesFromNmea(3733.1234), 0.6f, -4.0f},
        {"64 characters without one", short64, false, 0, NmeaRejection::Length, lon, lat, 0.9f, 545.4f},
        {"89 characters with a checksum", at.substr(0, at.size() - 1) + std::string(16, ',') + "*", true, 0,
         NmeaRejection::Length, lon, lat, 0.9f, 545.4f},
        // numbers a float cannot hold
        {"altitude nan", Replace(at, "545.4", "nan"), false, 0, NmeaRejection::NotFinite, lon, lat, 0.9f, 545.4f},
        {"altitude 1e39", Replace(at, "545.4", "1e39"), false, 0, NmeaRejection::NotFinite, lon, lat, 0.9f, 545.4f},
        {"altitude -1e39", Replace(at, "545.4", "-1e39"), false, 0, NmeaRejection::NotFinite, lon, lat, 0.9f, 545.4f},
        {"altitude beyond a double", Replace(at, "545.4", "1e400"), false, 0, NmeaRejection::NotFinite, lon, lat,
         0.9f, 545.4f},
        {"hdop INF", Replace(at, ",0.9,", ",INF,"), false, 0, NmeaRejection::NotFinite, lon, lat, 0.9f, 545.4f},
        {"hdop -infinity", Replace(at, ",0.9,", ",-infinity,"), false, 0, NmeaRejection::NotFinite, lon, lat, 0.9f,
         545.4f},
        {"a tiny altitude is 0", Replace(at, "545.4", "1e-50"), false, 1, NmeaRejection::None, lon, lat, 0.9f, 0.0f},
        {"float's largest", Replace(at, "545.4", "3.4e38"), false, 1, NmeaRejection::None, lon, lat, 0.9f, 3.4e38f},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.legend);
        NmeaDecoding d;
        ASSERT_EQ(d.Gga(kGga), 1);
        EXPECT_EQ(DecodeGga(c.line, d.fix, d.state, d.track, c.checksumMatched), c.accepted);
        EXPECT_EQ(d.state.lastRejection, c.why);
        EXPECT_NEAR(d.fix.lon, c.lon, 1e-12);
        EXPECT_NEAR(d.fix.lat, c.lat, 1e-12);
        EXPECT_EQ(d.fix.hdop, c.hdop);
        EXPECT_EQ(d.fix.altitude, c.altitude);
        // An infinity taken into the maximum or minimum could not be displaced by later altitudes,
        // so the extremes must stay finite after a rejected number too.
        EXPECT_TRUE(std::isfinite(d.fix.altitudeMax) && std::isfinite(d.fix.altitudeMin));
        // A gated line is untouched; every other takes the time.
        EXPECT_EQ(StatusTime(d.fix), c.why == NmeaRejection::Length ? u"21:35:19" : u"21:35:20");
    }
}

TEST(DecodeRmc, CourseKeptWhenEmptyOrNotFiniteAndTheStarEndsTheDate) {
    struct Case {
        const char* legend;
        std::string line;
        bool checksumMatched;
        int accepted;
        NmeaRejection why;
        float course;
    };
    const std::string base = "$GPRMC,123520.000,A,3733.1234,N,12657.5678,E,0.13,";
    // The run of commas keeps the line long enough: even with an empty course, base and tail
    // together have 66 characters and pass the length test without a checksum.
    const std::string tail = ",280208,,,,,,,A*";
    // The expected course shows where decoding stopped. An empty status is rejected before the
    // course is read, so 309.62 stays; a bad date, an early year or a missing date field comes
    // after it, so the new 10 is kept although the line is rejected.
    const Case cases[] = {
        {"empty course keeps the last (u-blox at rest)", base + tail, false, 1, NmeaRejection::None, 309.62f},
        {"a number sets it", base + "12.5" + tail, false, 1, NmeaRejection::None, 12.5f},
        {"text that is no number sets 0", base + "abc" + tail, false, 1, NmeaRejection::None, 0.0f},
        {"nan keeps it", base + "nan" + tail, false, 1, NmeaRejection::None, 309.62f},
        {"1e39 keeps it", base + "1e39" + tail, false, 1, NmeaRejection::None, 309.62f},
        {"set before a rejected date", base + "10" + ",2802089,,,,,,,A*", false, 0, NmeaRejection::Date, 10.0f},
        {"empty status is void", Replace(base, ",A,", ",,") + "10" + tail, false, 0, NmeaRejection::VoidStatus, 309.62f},
        {"dated 2007", base + "10" + ",280207,,,,,,,A*", false, 0, NmeaRejection::Year, 10.0f},
        {"W does not shift the date", Replace(base, ",E,", ",W,") + "10" + tail, false, 1, NmeaRejection::None, 10.0f},
        {"with a checksum the star ends the date", "$GPRMC,123520,A,3733.1234,N,12657.5678,E,0.13,10,280208*", true, 1,
         NmeaRejection::None, 10.0f},
        {"without one the star is part of it", "$GPRMC,123520,A,3733.1234,N,12657.5678,E,0.13,10,280208*" +
                                                    std::string(10, ' '),
         false, 0, NmeaRejection::Date, 10.0f},
        {"nine fields", "$GPRMC,123520,A,3733.1234,N,12657.5678,E,0.13,10*", true, 0, NmeaRejection::Fields, 10.0f},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.legend);
        NmeaDecoding d;
        ASSERT_EQ(d.Gga(kGga), 1);
        ASSERT_EQ(d.Rmc(kRmc), 1);
        // The RMC above left the hour at local 21. Without this GGA the next one would shift it
        // again, to 6 o'clock on the following day, and the expected date 2008-02-28 would become
        // the 29th.
        ASSERT_EQ(d.Gga(kGga), 1);
        EXPECT_EQ(DecodeRmc(c.line, d.fix, d.state, d.track, c.checksumMatched), c.accepted);
        EXPECT_EQ(d.state.lastRejection, c.why);
        EXPECT_EQ(d.fix.course, c.course);
        if (c.accepted) {
            EXPECT_STREQ(d.fix.dateText, "2008-02-28");
        }
    }
}

TEST(DecodeGga, ShortTimeFieldReadsNothingPastItsEnd) {
    struct Case {
        const char* time;
        const char16_t* statusTime;
        const char* minuteSecond;
    };
    // The minute and second text is built from the characters present, and the colon comes only
    // after two minute digits: "1235" gives "35:" but "123" gives "3". An empty field reads as
    // hour 0, shown as 0 + 9 = 9 with a leading blank.
    static const Case cases[] = {{"1235", u"21:35:", "35:"}, {"123", u"21:3", "3"}, {"12", u"21:", ""}, {"", u" 9:", ""}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.time);
        NmeaDecoding d;
        // The checksum is passed as matched because these lines are far shorter than 65 characters
        // and would otherwise be rejected for their length.
        EXPECT_EQ(DecodeGga("$GPGGA," + std::string(c.time) + ",3733.1234,N,12657.5678,E,1,08,0.9,545.4*", d.fix,
                            d.state, d.track, true),
                  1);
        EXPECT_EQ(StatusTime(d.fix), c.statusTime);
        EXPECT_STREQ(d.state.minuteSecondText, c.minuteSecond);
    }
}

TEST(IsSentence, EveryGnssTalkerCounts) {
    for (const char* talker : {"GP", "GN", "GL", "GA", "GB", "BD", "GQ", "GI"}) {
        EXPECT_TRUE(IsSentence(std::string("$") + talker + "GGA,1", "GGA")) << talker;
        EXPECT_TRUE(IsSentence(std::string("$") + talker + "RMC,1", "RMC")) << talker;
    }
    // "$PGRMC,1" does contain RMC, but the two characters before it are PG, which is no accepted
    // talker. Talkers are case-sensitive, so "gp" fails as well.
    for (const char* other : {"$IIGGA,1", "$GXRMC,1", "$SDGGA,1", "$gpGGA,1", "$PGRMC,1"}) {
        EXPECT_FALSE(IsSentence(other, "GGA") || IsSentence(other, "RMC")) << other;
    }
}

// The checksum is the XOR of the bytes between the first '$' and the last '*'. For "GPXXX,1," that
// runs G^P = 17, the three X = 4F, the comma = 63, the 1 = 52 and the last comma = 7E, in hex.
// Nothing between the two marks gives 00, and earlier stars count as data. Without a leading '$'
// or two hex digits after the star the result is Absent, not Failed.
TEST(CheckLineChecksum, ChecksEveryDollarLineEndingInStarAndTwoHexDigits) {
    struct Case {
        std::string text;
        LineChecksum expected;
    };
    const Case cases[] = {
        {"$GPXXX,1,*7E", LineChecksum::Matched},     {"$GPXXX,1,*7e", LineChecksum::Matched},
        {"$GPXXX,1,*7F", LineChecksum::Failed},      {"$GPXXX,2,*7E", LineChecksum::Failed},
        {"$GPXXX,1,*7", LineChecksum::Absent},       {"$GPXXX,1,*7G", LineChecksum::Absent},
        {"$GPXXX,1,", LineChecksum::Absent},         {"GPXXX,1,*7E", LineChecksum::Absent},
        {"$*00", LineChecksum::Matched},             {"$GP*X*XX,1*52", LineChecksum::Matched},
        {"$$GPXXX,1,*5A", LineChecksum::Matched},  // the bytes after the first '$'
    };
    for (const Case& c : cases) EXPECT_EQ(CheckLineChecksum(c.text), c.expected) << c.text;
}
