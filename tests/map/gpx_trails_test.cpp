/*
 * Checks ParseGpx on whole documents: ok and error tell whether a text was accepted, and data
 * holds its waypoints and paths. One test follows a good document field by field, others cover a
 * Korean code page, entity references and a table of refusals, and the last reads stored
 * regression files from disk. Each test prepares its own text and shares no state with the others.
 */
#include "map/gpx_trails.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <string>

namespace {

// The cast makes the bytes unsigned, so C1 arrives as 193 even where plain char is signed.
GpxResult Parse(const std::string& text) {
    return ParseGpx({reinterpret_cast<const std::uint8_t*>(text.data()), text.size()});
}

TEST(Gpx, ReadsTracksRoutesAndWaypoints) {
    // Names stand at several levels here: metadata, waypoint, track, route, point, and an
    // extension inside a point. The one in the metadata and the one in the extension must not
    // reach any path or point.
    const std::string text =
        "\xEF\xBB\xBF<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n"
        "<!-- exported -->\n"
        "<gpx version=\"1.1\" creator=\"t\" xmlns=\"http://www.topografix.com/GPX/1/1\">\n"
        "  <metadata><name>not a path</name></metadata>\n"
        "  <wpt lat=\"37.6586\" lon=\"126.9778\"><ele>836</ele><name>백운대</name></wpt>\n"
        "  <trk><name>북한산 &amp; 도봉산</name>\n"
        "    <trkseg>\n"
        "      <trkpt lat=\"37.64\" lon=\"126.95\"><name><![CDATA[매표소]]></name></trkpt>\n"
        "      <trkpt lat='37.645' lon='+126.96'/>\n"
        "    </trkseg>\n"
        "    <trkseg><trkpt lat=\"37.65\" lon=\"126.97\">\n"
        "      <extensions><x:name xmlns:x=\"u\">ignored</x:name></extensions>\n"
        "      <name>갈림길&#x20;&#49;&#xAC00;&#128512;</name></trkpt></trkseg>\n"
        "  </trk>\n"
        "  <rte><name>하산</name><rtept lat=\"-1.5\" lon=\"-2.5\"><name> 끝 </name></rtept></rte>\n"
        "</gpx>\n";
    const GpxResult r = Parse(text);
    ASSERT_TRUE(r.ok) << r.error;
    ASSERT_EQ(r.data.waypoints.size(), 1u);
    EXPECT_EQ(r.data.waypoints[0].name, "백운대");
    ASSERT_EQ(r.data.paths.size(), 2u);
    const GpxPath& trk = r.data.paths[0];
    EXPECT_EQ(trk.kind, GpxPathKind::Track);
    EXPECT_EQ(trk.name, "북한산 & 도봉산");
    ASSERT_EQ(trk.points.size(), 3u);  // both segments, joined in order
    EXPECT_EQ(trk.points[0].name, "매표소");
    // A point without a <name> gets an empty one rather than that of the point before it.
    EXPECT_EQ(trk.points[1].name, "");
    // Single quotes enclose a value as well as double ones do, and a leading plus sign is part of
    // a valid number.
    EXPECT_DOUBLE_EQ(trk.points[1].lon, 126.96);
    // Hexadecimal and decimal references may be mixed: x20 is the blank, 49 the digit 1, xAC00 the
    // syllable 가 and 128512 the emoji U+1F600.
    EXPECT_EQ(trk.points[2].name, "갈림길 1가\xF0\x9F\x98\x80");  // not the extension's name
    const GpxPath& rte = r.data.paths[1];
    EXPECT_EQ(rte.kind, GpxPathKind::Route);
    ASSERT_EQ(rte.points.size(), 1u);
    // Blanks at both ends of the name are dropped.
    EXPECT_EQ(rte.points[0].name, "끝");
    EXPECT_DOUBLE_EQ(rte.points[0].lat, -1.5);
}

TEST(Gpx, KoreanCodePageDeclarationIsConverted) {
    // "정상" in CP949 is C1 A4 BB F3.
    const std::string text =
        "<?xml version=\"1.0\" encoding=\"euc-kr\"?><gpx><rte><rtept lat=\"1\" lon=\"2\">"
        "<name>\xC1\xA4\xBB\xF3</name></rtept></rte></gpx>";
    // Only the declaration tells how to read the four name bytes; taken as UTF-8 they would be
    // invalid, since C1 cannot begin a character there.
    const GpxResult r = Parse(text);
    ASSERT_TRUE(r.ok) << r.error;
    EXPECT_EQ(r.data.paths[0].points[0].name, "정상");
}

TEST(Gpx, DoctypeEntitiesAreNeverExpanded) {
    const std::string text =
        "<?xml version=\"1.0\"?><!DOCTYPE gpx [<!ENTITY a \"aaaaaaaa\"><!ENTITY b \"&a;&a;&a;\">]>"
        "<gpx><wpt lat=\"1\" lon=\"2\"><name>&b;</name></wpt></gpx>";
    const GpxResult r = Parse(text);
    // The declaration alone is not what the message is about: it has to quote the reference as it
    // stands in the name, &b;. Expanded, b would be three times a, 24 characters.
    EXPECT_FALSE(r.ok);
    EXPECT_NE(r.error.find("&b;"), std::string::npos) << r.error;
}

TEST(Gpx, Refusals) {
    struct Case {
        const char* legend;
        std::string text;
        const char* inError;
    };
    const Case cases[] = {
        {"not xml", "hello", "요소 밖"},
        {"another root", "<kml></kml>", "GPX 파일이 아닙니다"},
        {"no root at all", "<?xml version=\"1.0\"?>\n", "GPX 파일이 아닙니다"},
        {"mismatched end", "<gpx><trk></rte></gpx>", "1번째 줄"},
        {"unclosed", "<gpx>\n<trk>\n", "닫히지 않은"},
        {"point without lon", "<gpx>\n<wpt lat=\"1\"/></gpx>", "2번째 줄"},
        {"lat out of range", "<gpx><trk><trkseg><trkpt lat=\"91\" lon=\"1\"/></trkseg></trk></gpx>", "범위"},
        {"lat not a number", "<gpx><wpt lat=\"1.2.3\" lon=\"1\"/></gpx>", "lat, lon"},
        {"unquoted attribute", "<gpx><wpt lat=1 lon=2/></gpx>", "따옴표"},
        {"utf-16", "\xFF\xFE<\0g\0", "UTF-16"},
        {"other encoding", "<?xml version=\"1.0\" encoding=\"ISO-8859-1\"?><gpx/>", "ISO-8859-1"},
        {"bad character reference", "<gpx><wpt lat=\"1\" lon=\"2\"><name>&#xD800;</name></wpt></gpx>", "문자 참조"},
        {"invalid utf-8 name", "<gpx><wpt lat=\"1\" lon=\"2\"><name>\xC1\xA4</name></wpt></gpx>", "UTF-8"},
        {"two roots", "<gpx/><gpx/>", "둘 이상"},
        {"unclosed comment", "<gpx><!-- x </gpx>", "주석"},
    };
    for (const Case& c : cases) {
        const GpxResult r = Parse(c.text);
        // EXPECT lets the remaining rows run after one has failed, and the legend tells which row
        // it was.
        EXPECT_FALSE(r.ok) << c.legend;
        EXPECT_NE(r.error.find(c.inError), std::string::npos) << c.legend << ": " << r.error;
    }
}

}  // namespace

namespace {

// Found by fuzzing: a name holding a nested <gpx><wpt/> closed after its point.
TEST(Gpx, MarkupInsideANameBelongsToNoPoint) {
    for (const char* file : {"gpx-leak-min.gpx", "gpx-leak-1.gpx"}) {
        std::FILE* in = std::fopen((std::string(VORNEKA_SOURCE_DIR) + "/fuzz/regressions/gpx/" + file).c_str(), "rb");
        // ASSERT_NE leaves the test here when the file is missing, before fread would be given a
        // null stream.
        ASSERT_NE(in, nullptr) << file;
        std::string text;
        char buf[4096];
        for (std::size_t n; (n = std::fread(buf, 1, sizeof buf, in)) > 0;) text.append(buf, n);
        std::fclose(in);
        const GpxResult r = Parse(text);
        if (!r.ok) continue;  // a refusal is sound too; what matters is no lost point
        // An accepted file must still have a waypoint. The check asks for at least one and no
        // exact number, as it serves both files.
        EXPECT_GE(r.data.waypoints.size(), 1u) << file;
    }
}

}  // namespace
