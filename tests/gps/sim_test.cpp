/*
 * Checks the simulator's output and input against the code that normally stands on the other side
 * of them. Synthesised GGA and RMC sentences go byte by byte through the line assembler, and its
 * working copy goes to the decoder, which must give back the position, date and time that were put
 * in. Routes are read from track file and GPX bytes, whole and in single bytes, and a refusal must
 * carry the same message as the export or the GPX parser gives for those bytes.
 */
#include <gtest/gtest.h>

#include <tuple>

#include "core/text.h"
#include "gps/line_assembler.h"
#include "gps/nmea.h"
#include "gpx/gpx_track.h"
#include "sim/nmea_synth.h"
#include "sim/sim_route.h"

namespace {

// What the reader makes of one synthesised sentence.
std::string Working(const std::string& sentence) {
    // Stops at the first completed line. The result owns its characters, so it outlives the local
    // assembler; it is empty when the bytes never complete a line.
    LineAssembler assembler;
    for (const char c : sentence) {
        if (PushLineByte(assembler, static_cast<std::uint8_t>(c))) return std::string(WorkingCopy(FinishLine(assembler)));
    }
    return {};
}

}  // namespace

TEST(NmeaSynth, SentencesCarryTheirChecksumAndPassTheDecoder) {
    struct Case {
        const char* legend;
        double lon, lat;
        float altitude;
        double course;
    };
    // In the third case 0.9999999 degree is 59.999994 minutes, which becomes 60.0000 at four
    // decimals. A minutes field cannot hold 60, so the longitude has to be written as 128 degrees
    // and 0 minutes.
    const Case cases[] = {
        {"Seoul", 126.959463, 37.552057, 545.4f, 309.62},
        {"small degrees pad with zeros", 8.5, 5.1, 0.0f, 0.0},
        {"minutes that round up to 60 carry into the degree", 127.9999999, 37.99999999, 1950.5f, 359.99},
        {"below sea level", 35.5, 31.5, -420.0f, 12.0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.legend);
        SynthFix fix;
        fix.lon = c.lon;
        fix.lat = c.lat;
        fix.altitude = c.altitude;
        fix.course = c.course;
        fix.utcMillis = MillisFromUtc(2009, 3, 12, 12, 35, 19);
        const std::string gga = SynthGga(fix), rmc = SynthRmc(fix);
        for (const std::string& s : {gga, rmc}) {
            // The checksum covers what stands between the leading character and the star, both
            // left out: substr(1, star - 1) ends just before the star. The expected tail includes
            // CR LF, so nothing may follow them.
            const std::size_t star = s.find('*');
            ASSERT_NE(star, std::string::npos);
            EXPECT_EQ(s.substr(star + 1), FormatC("%02X\r\n", NmeaChecksum(s.substr(1, star - 1))));
        }
        const std::string ggaWork = Working(gga), rmcWork = Working(rmc);
        // A sentence that completed no line gives size 0 and is reported here.
        EXPECT_GE(ggaWork.size(), 65u);
        EXPECT_LE(ggaWork.size(), 88u);
        EXPECT_GE(rmcWork.size(), 65u);
        EXPECT_LE(rmcWork.size(), 88u);

        // New for each case, so no value decoded earlier can hide a failure. Both sentences fill
        // the same fix: altitude comes from GGA, the date from RMC.
        GpsFix decoded;
        NmeaDecoderState state;
        PointerStore<TrackPoint> track;
        CreateStore(track, 11, 10);
        ASSERT_EQ(DecodeGga(ggaWork, decoded, state, track), 1);
        ASSERT_EQ(DecodeRmc(rmcWork, decoded, state, track), 1);
        // Written minutes have limited decimals, so positions only come close: 127.9999999 may
        // return as 128, which is 1e-7 off. Altitudes here have at most one decimal and must match
        // exactly.
        EXPECT_NEAR(decoded.lon, c.lon, 1e-5);
        EXPECT_NEAR(decoded.lat, c.lat, 1e-5);
        EXPECT_EQ(decoded.altitude, c.altitude);
        EXPECT_STREQ(decoded.dateText, "2009-03-12");
        // Decoded texts are in local time: 12:35:19 UTC plus 9 hours.
        EXPECT_STREQ(decoded.timeText, "21:35:19");
    }
}

TEST(NmeaSynth, CivilTimeRoundTrips) {
    for (const std::int64_t millis : {0LL, 951782400000LL /* 2000-02-29 */, 1236861319000LL, 4102444799999LL}) {
        const UtcTime t = UtcFromMillis(millis);
        // MillisFromUtc takes whole seconds, so the milliseconds are added apart; the last value,
        // 2099-12-31 23:59:59.999, needs them.
        EXPECT_EQ(MillisFromUtc(t.year, t.month, t.day, t.hour, t.minute, t.second) + t.millis, millis);
    }
    // A round trip alone would also pass if both conversions shared a mistake, so one date is
    // checked by itself.
    const UtcTime leap = UtcFromMillis(951782400000LL);
    EXPECT_EQ(leap.month, 2);
    EXPECT_EQ(leap.day, 29);
}

// Track lines are read as vorneka-gpx reads them for an export: a damaged
// line is skipped; a GPX document is read up to its end.
TEST(SimRoute, ReadsTrackLinesAndGpxPoints) {
    const std::string track =
        "Vorneka Version 1.0\nSafe and Joyful Climbing !! Start !!\n\n"
        "t,126.959463,37.552057,2009-03-12,21:35:19,545.4,0.9\n"
        "p,126.961230,37.553810,2009-03-12,21:52:07,601.0,name,0,0,0\n"
        "t,  8.500000,37.6,2009-03-12,21:35:20,545.4,0\r\n"
        "t,nonsense\n"
        "t,1.0,2.0\n"
        "t,1.000000,2.000000,0000-00-00,00:00:00,0.0,0.0\n"
        "\nVorneka Good-Bye 0000\n\n";
    // Starts non-empty to show that a successful read clears it.
    std::string error = "unset";
    const std::vector<RoutePoint> fromTrack = ReadRoute(track, RouteFormat::TrackFile, &error);
    EXPECT_EQ(error, "");
    // Three of the t lines count; the p line gives no route point, so index 1 is the padded
    // longitude.
    ASSERT_EQ(fromTrack.size(), 3u);
    EXPECT_DOUBLE_EQ(fromTrack[0].lon, 126.959463);
    EXPECT_EQ(fromTrack[0].altitude, 545.4f);
    EXPECT_EQ(fromTrack[0].utcMillis, MillisFromUtc(2009, 3, 12, 12, 35, 19));  // local UTC + 9 back to UTC
    EXPECT_DOUBLE_EQ(fromTrack[1].lon, 8.5);
    EXPECT_EQ(fromTrack[2].utcMillis, -1);  // a point without a time

    const std::string gpx =
        "<gpx><trk><trkseg>"
        "<trkpt lat=\"37.552057\" lon=\"126.959463\"><ele>545.4</ele><time>2009-03-12T12:35:19Z</time></trkpt>"
        "<trkpt lon='126.96' lat='37.56'/>"
        "</trkseg></trk><rte>"
        "<rtept lat=\"1\" lon=\"2\"><time>2009-03-12T21:35:19.5+09:00</time></rtept>"
        "</rte></gpx>";
    const std::vector<RoutePoint> fromGpx = ReadRoute(gpx, RouteFormat::Gpx, &error);
    EXPECT_EQ(error, "");
    ASSERT_EQ(fromGpx.size(), 3u);
    EXPECT_EQ(fromGpx[0].utcMillis, MillisFromUtc(2009, 3, 12, 12, 35, 19));
    EXPECT_DOUBLE_EQ(fromGpx[1].lat, 37.56);
    EXPECT_EQ(fromGpx[1].utcMillis, -1);
    // 21:35:19.5 at +09:00 is 12:35:19 UTC and 500 ms.
    EXPECT_EQ(fromGpx[2].utcMillis, MillisFromUtc(2009, 3, 12, 12, 35, 19) + 500);

    // Fed a byte at a time, as a file read in pieces splits it anywhere.
    for (const auto& [bytes, format, whole] : {std::tuple{track, RouteFormat::TrackFile, fromTrack},
                                               std::tuple{gpx, RouteFormat::Gpx, fromGpx}}) {
        std::vector<RoutePoint> pieces;
        RouteReader reader(format, [&](const RoutePoint& p) { pieces.push_back(p); });
        for (std::size_t i = 0; i < bytes.size(); ++i) ASSERT_TRUE(reader.Feed(bytes.substr(i, 1), false));
        // The empty last piece only marks the end of the input.
        ASSERT_TRUE(reader.Feed({}, true));
        ASSERT_EQ(pieces.size(), whole.size());
        for (std::size_t i = 0; i < whole.size(); ++i) {
            EXPECT_EQ(pieces[i].lon, whole[i].lon);
            EXPECT_EQ(pieces[i].utcMillis, whole[i].utcMillis);
        }
    }
}

// Refused as vorneka-gpx refuses them, in its words.
TEST(SimRoute, RefusesWhatTheGpxToolRefuses) {
    struct Case {
        const char* legend;
        std::string bytes;
        RouteFormat format;
        // Points handed out before the error was met stay in the result: the cut-off XML still
        // gives its one complete point.
        std::size_t pointsBefore;
    };
    const Case cases[] = {
        {"no track file mark", "t,126.959463,37.552057,2009-03-12,21:35:19,545.4,0.9\n", RouteFormat::TrackFile, 0},
        {"XML cut off", "<gpx><trk><trkseg><trkpt lat=\"1\" lon=\"2\"/><trkpt", RouteFormat::Gpx, 1},
        {"a latitude beyond 90", "<gpx><rte><rtept lat=\"95\" lon=\"1\"/></rte></gpx>", RouteFormat::Gpx, 0},
        {"another root", "<kml/>", RouteFormat::Gpx, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.legend);
        std::string error;
        EXPECT_EQ(ReadRoute(c.bytes, c.format, &error).size(), c.pointsBefore);
        if (c.format == RouteFormat::TrackFile) {
            EXPECT_EQ(error, kNotTrackFileText);
            std::string gpx;
            TrackExportCounts counts;
            EXPECT_EQ(ExportTrackBytes(c.bytes, "t", gpx, counts), error);
        } else {
            EXPECT_FALSE(error.empty());
            // Compared with the parser's own message rather than a literal, so a reworded message
            // needs no change here.
            EXPECT_EQ(ParseGpx({reinterpret_cast<const std::uint8_t*>(c.bytes.data()), c.bytes.size()}).error, error);
        }
    }
}
