/*
 * Covers the conversion between track files and GPX in both directions. Export turns t lines into
 * track points and p lines into waypoints, and its output is parsed again to look at the values.
 * Import runs GPX through a stream reader whose sink emits track file lines, which are compared
 * byte for byte and then read by the reader of earlier tracks. Track files hold local time, UTC +
 * 9, and names in CP949, while GPX holds UTC and UTF-8, so both are converted on the way.
 */
#include "gpx/gpx_track.h"

#include <gtest/gtest.h>

#include <string>

#include "core/cp949.h"
#include "gps/past_track.h"
#include "gps/track_format.h"
#include "sim/nmea_synth.h"
#include "support/past_stores.h"

namespace {

GpxResult Parse(const std::string& text) {
    return ParseGpx({reinterpret_cast<const std::uint8_t*>(text.data()), text.size()});
}

// Export refuses bytes that do not begin as a track file, and the import sink emits only t and p
// lines, so the tests put this in front themselves.
const std::string kHeader = "Vorneka Version 1.0\nSafe and Joyful Climbing !! Start !!\n\n";

TEST(GpxExport, TrackAndPointLinesBecomeTrackPointsAndWaypoints) {
    // The first line runs more than 300 characters past its last field. It must still count as one
    // point, its tail must not be taken for a line, and the next line must be read as usual.
    const std::string longLine = "t,1.000000,2.000000,2009-03-12,21:35:19,1.0,0" + std::string(300, '0') +
                                 "\nt,3.000000,4.000000,2009-03-12,21:35:19,1.0,0\n";
    const std::string track = kHeader +
        "t,126.959463,37.552057,2009-03-12,21:35:19,545.4,0.9\n"
        "p,126.961230,37.553810,2009-03-12,21:52:07,601.0," + Cp949FromUtf8("샘터 & <쉼터>") + ",0,0,0\n"
        "t,  8.500000,-37.600000,2009-01-01,08:59:59,-2.0,0\r\n"   // backup line, CR LF: the day before in UTC
        "t,nonsense,37.5,2009-03-12,21:35:19,1.0,0\n"              // damaged: longitude
        "t,126.9,37.5,2009-02-29,21:35:19,1.0,0\n"                 // damaged: no such day
        "t,126.9,37.5,2009-03-12,21:35:19\n"                       // damaged: no altitude
        "p,126.9,37.5,2009-03-12,21:35:19,1.0\n"                   // damaged: no name
        "t,126.9,37.5,0000-00-00,00:00:00,0.0,0.0\n"               // an imported point without time
        "x,1,2\n" + longLine +                                     // skipped; the rest of a long line is none
        "\nVorneka Good-Bye 0000\n\n";
    std::string gpx;
    TrackExportCounts counts;
    ASSERT_EQ(ExportTrackBytes(track, "산행", gpx, counts), "");
    // The five are longitudes 126.959463, 8.5, 126.9 with the zero date, 1.0 and 3.0. The x line
    // counts neither as a point nor as damage.
    EXPECT_EQ(counts.trackPoints, 5u);
    EXPECT_EQ(counts.waypoints, 1u);
    EXPECT_EQ(counts.damagedLines, 4u);
    const GpxResult r = Parse(gpx);
    ASSERT_TRUE(r.ok) << r.error << "\n" << gpx;
    ASSERT_EQ(r.data.waypoints.size(), 1u);
    EXPECT_EQ(r.data.waypoints[0].name, "샘터 & <쉼터>");
    // 21:52:07 local time less 9 hours.
    EXPECT_EQ(r.data.waypoints[0].utcMillis, MillisFromUtc(2009, 3, 12, 12, 52, 7));
    ASSERT_EQ(r.data.paths.size(), 1u);
    EXPECT_EQ(r.data.paths[0].name, "산행");
    const std::vector<GpxPoint>& p = r.data.paths[0].points;
    ASSERT_EQ(p.size(), 5u);
    EXPECT_DOUBLE_EQ(p[0].lon, 126.959463);
    EXPECT_DOUBLE_EQ(p[0].lat, 37.552057);
    EXPECT_EQ(p[0].elevation, 545.4);
    EXPECT_EQ(p[0].utcMillis, MillisFromUtc(2009, 3, 12, 12, 35, 19));  // local time is UTC + 9
    EXPECT_DOUBLE_EQ(p[1].lon, 8.5);
    EXPECT_EQ(p[1].utcMillis, MillisFromUtc(2008, 12, 31, 23, 59, 59));
    EXPECT_EQ(p[2].utcMillis, kNoGpxTime);
    EXPECT_DOUBLE_EQ(p[3].lon, 1.0);
    EXPECT_DOUBLE_EQ(p[4].lon, 3.0);
    // Looks at the text itself, since parsing would accept the same moment written with an offset.
    EXPECT_NE(gpx.find("<time>2009-03-12T12:35:19Z</time>"), std::string::npos);
}

TEST(GpxExport, RefusesWhatIsNoTrackFile) {
    std::string gpx;
    TrackExportCounts counts;
    // The t line is sound, so the refusal comes from the first line alone.
    EXPECT_NE(ExportTrackBytes("<gpx/>\nt,1,2,2009-03-12,21:35:19,1.0,0\n", "x", gpx, counts).find("Vorneka 파일이"),
              std::string::npos);
    EXPECT_TRUE(gpx.empty());
    // An empty file passes, as for the reader of earlier tracks.
    EXPECT_EQ(ExportTrackBytes("", "x", gpx, counts), "");
    // The result for an empty track file is still a complete GPX document.
    EXPECT_TRUE(Parse(gpx).ok);
}

TEST(GpxImport, NamesBecomeCp949FieldsTheReaderKeepsWhole) {
    struct Case {
        const char* legend;
        std::string utf8;
        std::string cp949;
    };
    std::string longName;
    for (int i = 0; i < 40; ++i) longName += "가";  // 80 CP949 bytes: 31 whole characters fit
    std::string cut;
    for (int i = 0; i < 31; ++i) cut += "가";
    // A comma separates fields in a p line, so it becomes a semicolon. A character without a CP949
    // form becomes a question mark. The long name keeps 31 letters of two bytes, 62 in all, so no
    // half letter is left at its end. Names that are empty or blank get a fixed one.
    const Case cases[] = {
        {"Korean", "백운대", Cp949FromUtf8("백운대")},
        {"commas would split the field", "갈림길, 왼쪽", Cp949FromUtf8("갈림길; 왼쪽")},
        {"what CP949 cannot hold", "눈 \xF0\x9F\x98\x80", Cp949FromUtf8("눈 ?")},
        {"cut between characters", longName, Cp949FromUtf8(cut)},
        {"nameless", "", Cp949FromUtf8("이름없음")},
        {"blanks only", "   ", Cp949FromUtf8("이름없음")},
    };
    for (const Case& c : cases) EXPECT_EQ(ImportedPointName(c.utf8), c.cp949) << c.legend;
}

TEST(GpxImport, EveryPointGivesALineTheReaderReadsBack) {
    const std::string gpx =
        "<gpx xmlns=\"http://www.topografix.com/GPX/1/1\">"
        "<wpt lat=\"37.553810\" lon=\"126.961230\"><ele>601.0</ele><time>2009-03-12T12:52:07Z</time>"
        "<name>샘터, 약수</name></wpt>"
        "<wpt lat=\"1.5\" lon=\"2.5\"/>"
        "<trk><trkseg><trkpt lat=\"37.552057\" lon=\"126.959463\"><ele>545.4</ele>"
        "<time>2009-03-12T15:35:19.750Z</time><hdop>1.2</hdop></trkpt></trkseg>"
        "<trkseg><trkpt lat=\"-0.5\" lon=\"-170.25\"/></trkseg></trk>"
        "<trk><trkseg><trkpt lat=\"10\" lon=\"20\"><time>2009-12-31T20:00:00Z</time></trkpt></trkseg></trk>"
        "<rte><rtept lat=\"3\" lon=\"4\"><ele>12.25</ele></rtept></rte></gpx>";
    std::string track = kHeader;
    TrackImportCounts counts;
    // The sink writes to track and counts while the reader runs, so both have to outlive it.
    GpxStreamReader reader(TrackFileSink([&](std::string_view line) { track += line; }, counts));
    ASSERT_TRUE(reader.Feed({reinterpret_cast<const std::uint8_t*>(gpx.data()), gpx.size()}, true)) << reader.Error();
    // The route point is counted here too: 2 and 1 from the tracks, 1 from the route.
    EXPECT_EQ(counts.trackPoints, 4u);
    EXPECT_EQ(counts.waypoints, 2u);
    EXPECT_EQ(counts.tracks, 2u);
    EXPECT_EQ(counts.routes, 1u);
    // Adding 9 hours moves 15:35:19.750 to 00:35:19 on the next day, without the fraction, and
    // 20:00:00 on 31 December into 2010. The t lines pad longitude to ten characters and latitude
    // to nine; the p lines do not pad. The tie 12.25 is written as 12.2.
    EXPECT_EQ(track, kHeader +
                         "p,126.961230,37.553810,2009-03-12,21:52:07,601.0," + Cp949FromUtf8("샘터; 약수") + ",0,0,0\n"
                         "p,2.500000,1.500000,0000-00-00,00:00:00,0.0," + Cp949FromUtf8("이름없음") + ",0,0,0\n"
                         "t,126.959463,37.552057,2009-03-13,00:35:19,545.4,1.2\n"
                         "t,-170.250000,-0.500000,0000-00-00,00:00:00,0.0,0.0\n"
                         "t, 20.000000,10.000000,2010-01-01,05:00:00,0.0,0.0\n"
                         "t,  4.000000, 3.000000,0000-00-00,00:00:00,12.2,0.0\n");

    PastStores stores;
    const PastTrackResult read = ReadPastTrackBytes(track, {}, stores.points, stores.waypoints);
    EXPECT_EQ(read.outcome, PastTrackOutcome::Read);
    ASSERT_EQ(stores.points.count.load(), 5u);  // four points and the separator
    EXPECT_DOUBLE_EQ(StoreAt(stores.points, 2).lon, -170.25);
    EXPECT_DOUBLE_EQ(StoreAt(stores.points, 2).lat, -0.5);
    ASSERT_EQ(stores.waypoints.count.load(), 2u);
    EXPECT_EQ(std::string(StoreAt(stores.waypoints, 1).name), Cp949FromUtf8("샘터; 약수"));
}

// The import writes its lines without printf: they must be the recorder's bytes.
TEST(GpxImport, LinesAreTheFormattersBytes) {
    // Chosen for rounding and signs: 179.9999995 lies at the edge of 180 in six decimals, -1e-7
    // rounds to zero but keeps its minus sign, and 0.25 is an exact tie at one decimal. The two
    // loops try 361 pairs.
    const double values[] = {0.0, -0.0, 8.5, -8.5, 126.9594635, 37.5520575, 179.9999995, -179.9999996,
                             89.9999999, 1e-7, -1e-7, 0.05, 0.25, 0.35, 12.25, 545.4, -2.05, 8848.86, 123456.75};
    for (const double lon : values)
        for (const double alt : values) {
            GpxPoint p;
            p.lon = lon;
            // Derived from alt so that two loops vary four fields. The expected call repeats the
            // same divisions, which keeps the doubles identical.
            p.lat = alt / 1000;
            p.elevation = alt;
            p.hdop = alt / 100;
            // With 9 hours added this is midnight of 2010-01-01, so day, month and year all
            // change.
            p.utcMillis = MillisFromUtc(2009, 12, 31, 15, 0, 0);
            EXPECT_EQ(TrackLineOfGpxPoint(p), FormatTrackLine(lon, alt / 1000, "2010-01-01", "00:00:00",
                                                              static_cast<float>(alt), static_cast<float>(alt / 100)))
                << lon << " " << alt;
            p.name.assign(1, 'x');  // not = "x": GCC 12 warns falsely of an overlap there
            std::string point = FormatPointLine(lon, alt / 1000, "2010-01-01", "00:00:00", static_cast<float>(alt), "x");
            // FormatPointLine leaves out the line end that the import's line includes.
            EXPECT_EQ(PointLineOfGpxWaypoint(p), point + "\n") << lon << " " << alt;
        }
    // Local time past year 9999 has no four-digit date: the point keeps its
    // position without time rather than get a wrong year.
    GpxPoint late;
    late.lon = 20;
    late.lat = 10;
    // With 9 hours added this falls on 1 January of the year 10000.
    late.utcMillis = ParseIsoTime("9999-12-31T20:00:00Z");
    EXPECT_EQ(TrackLineOfGpxPoint(late), "t, 20.000000,10.000000,0000-00-00,00:00:00,0.0,0.0\n");
}

// Export, then import: positions to 6 decimals, times and altitudes stay.
TEST(GpxRoundTrip, ExportThenImportKeepsTheLines) {
    // The p line stands first because waypoints come before the track in GPX, and import keeps the
    // document's order. The 1970 line is one second before the epoch in UTC, a negative time that
    // must not be taken for a missing one. The last field is 0.0 throughout, so other values of it
    // are not tested here.
    const std::string lines =
        "p,126.961230,37.553810,2009-03-12,21:52:07,601.0," + Cp949FromUtf8("정상") + ",0,0,0\n"
        "t,126.959463,37.552057,2009-03-12,21:35:19,545.4,0.0\n"
        "t,  8.500000,-37.600000,2009-01-01,08:59:59,-2.0,0.0\n"
        "t,-179.999999,89.999999,2024-02-29,23:59:59,8848.9,0.0\n"
        "t,  1.000000, 2.000000,1970-01-01,08:59:59,1.0,0.0\n"   // before 1970 in UTC: a time all the same
        "t,  1.000000, 2.000000,0000-00-00,00:00:00,1.0,0.0\n";
    std::string gpx;
    TrackExportCounts exported;
    ASSERT_EQ(ExportTrackBytes(kHeader + lines, "x", gpx, exported), "");
    std::string back;
    TrackImportCounts counts;
    GpxStreamReader reader(TrackFileSink([&](std::string_view line) { back += line; }, counts));
    ASSERT_TRUE(reader.Feed({reinterpret_cast<const std::uint8_t*>(gpx.data()), gpx.size()}, true)) << reader.Error();
    EXPECT_EQ(back, lines);
}

}  // namespace
