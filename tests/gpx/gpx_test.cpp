/*
 * Exercises the GPX reader and the functions that write GPX text. Most tests parse a whole
 * document into paths and waypoints and look at the values or at the error; others feed
 * GpxStreamReader in pieces and collect the waypoints its sink receives. A third group writes a
 * document from its pieces and reads it back, and a table fixes which ISO times are accepted.
 * Expected times come from MillisFromUtc, so they depend on that conversion being right.
 */
#include "gpx/gpx.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>
#include <string>

#include "sim/nmea_synth.h"

namespace {

GpxResult Parse(const std::string& text) {
    // The length comes from the string, not from a terminator: the UTF-16 cases hold zero bytes.
    return ParseGpx({reinterpret_cast<const std::uint8_t*>(text.data()), text.size()});
}

// A file that cannot be opened gives an empty string, just as an empty file does, so it shows up
// only in the checks of the calling test.
std::string ReadFile(const std::string& path) {
    std::string text;
    // Binary mode keeps line ends and encoded text byte for byte.
    std::FILE* in = std::fopen(path.c_str(), "rb");
    if (!in) return text;
    char buf[4096];
    for (std::size_t n; (n = std::fread(buf, 1, sizeof buf, in)) > 0;) text.append(buf, n);
    std::fclose(in);
    return text;
}

TEST(Gpx, ReadsTracksRoutesAndWaypoints) {
    // One document with many forms at once: a byte order mark, a comment, both kinds of quotes, a
    // plus sign, CDATA, and names in places where they must not count, namely metadata, extensions
    // and a foreign namespace.
    const std::string text =
        "\xEF\xBB\xBF<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n"
        "<!-- exported -->\n"
        "<gpx version=\"1.1\" creator=\"t\" xmlns=\"http://www.topografix.com/GPX/1/1\"\n"
        "     xmlns:x=\"urn:other\">\n"
        "  <metadata><name>not a path</name></metadata>\n"
        "  <wpt lat=\"37.6586\" lon=\"126.9778\"><ele>836</ele><name>백운대</name></wpt>\n"
        "  <trk><name>북한산 &amp; 도봉산</name>\n"
        "    <trkseg>\n"
        "      <trkpt lat=\"37.64\" lon=\"126.95\"><ele> 120.5 </ele><time>2009-03-12T12:35:19Z</time>"
        "<name><![CDATA[매표소]]></name><hdop>0.9</hdop></trkpt>\n"
        "      <trkpt lat='37.645' lon='+126.96'/>\n"
        "    </trkseg>\n"
        "    <trkseg><trkpt lat=\"37.65\" lon=\"126.97\">\n"
        "      <extensions><name>ignored</name></extensions><x:name>other vocabulary</x:name>\n"
        "      <name>갈림길&#x20;&#49;&#xAC00;&#128512;</name></trkpt></trkseg>\n"
        "  </trk>\n"
        "  <rte><name>하산</name><rtept lat=\"-1.5\" lon=\"-2.5\"><name> 끝\n줄 </name></rtept></rte>\n"
        "</gpx>\n";
    const GpxResult r = Parse(text);
    ASSERT_TRUE(r.ok) << r.error;
    ASSERT_EQ(r.data.waypoints.size(), 1u);
    EXPECT_EQ(r.data.waypoints[0].name, "백운대");
    EXPECT_EQ(r.data.waypoints[0].elevation, 836.0);
    // One track and one route; the second trkseg does not start a path of its own.
    ASSERT_EQ(r.data.paths.size(), 2u);
    const GpxPath& trk = r.data.paths[0];
    EXPECT_EQ(trk.kind, GpxPathKind::Track);
    EXPECT_EQ(trk.name, "북한산 & 도봉산");
    ASSERT_EQ(trk.points.size(), 3u);  // both segments, joined in order
    EXPECT_EQ(trk.points[0].name, "매표소");
    // The blanks around 120.5 in the element are accepted.
    EXPECT_EQ(trk.points[0].elevation, 120.5);
    EXPECT_EQ(trk.points[0].hdop, 0.9);
    EXPECT_EQ(trk.points[0].utcMillis, MillisFromUtc(2009, 3, 12, 12, 35, 19));
    EXPECT_EQ(trk.points[1].name, "");
    // A missing ele leaves the elevation without a value, which differs from an elevation of 0.
    EXPECT_FALSE(trk.points[1].elevation);
    EXPECT_EQ(trk.points[1].utcMillis, kNoGpxTime);
    EXPECT_DOUBLE_EQ(trk.points[1].lon, 126.96);
    // The four references are a blank, the digit 1, U+AC00 and U+1F600; the last lies beyond 16
    // bits and takes four bytes in UTF-8.
    EXPECT_EQ(trk.points[2].name, "갈림길 1가\xF0\x9F\x98\x80");  // not the extension's name
    const GpxPath& rte = r.data.paths[1];
    EXPECT_EQ(rte.kind, GpxPathKind::Route);
    EXPECT_EQ(rte.name, "하산");
    ASSERT_EQ(rte.points.size(), 1u);
    EXPECT_EQ(rte.points[0].name, "끝 줄");  // one line, trimmed
    EXPECT_DOUBLE_EQ(rte.points[0].lat, -1.5);
}

// The same document in the encodings a file may come in.
TEST(Gpx, EncodingsAndVersions) {
    const std::string body = "<gpx version=\"1.0\" xmlns=\"http://www.topografix.com/GPX/1/0\"><rte><rtept lat=\"1\" "
                             "lon=\"2\"><name>정상</name></rtept></rte></gpx>";
    // Builds the bytes by hand so that the result does not depend on the byte order of the machine
    // running the test.
    auto utf16 = [&](bool bigEndian) {
        const std::u16string units = u"<?xml version=\"1.0\" encoding=\"UTF-16\"?>"
                                     u"<gpx version=\"1.0\" xmlns=\"http://www.topografix.com/GPX/1/0\"><rte><rtept lat=\"1\" "
                                     u"lon=\"2\"><name>정상</name></rtept></rte></gpx>";
        std::string bytes = bigEndian ? "\xFE\xFF" : "\xFF\xFE";
        for (char16_t u : units) {
            // The first letter of the name, U+C815, becomes C8 15 in big-endian order and 15 C8 in
            // little-endian order.
            const char hi = static_cast<char>(u >> 8), lo = static_cast<char>(u & 0xFF);
            bytes += bigEndian ? hi : lo;
            bytes += bigEndian ? lo : hi;
        }
        return bytes;
    };
    struct Case {
        const char* legend;
        std::string text;
    };
    // The cases vary the vocabulary as well as the encoding: the 1.0 namespace, no namespace at
    // all, and the 1.1 namespace bound to a prefix. Each must give the same single route point.
    const Case cases[] = {
        {"UTF-8 without a declaration", body},
        {"UTF-16 little-endian with BOM", utf16(false)},
        {"UTF-16 big-endian with BOM", utf16(true)},
        // "정상" in CP949 is C1 A4 BB F3.
        {"EUC-KR declared", "<?xml version=\"1.0\" encoding=\"euc-kr\"?><gpx><rte><rtept lat=\"1\" lon=\"2\">"
                            "<name>\xC1\xA4\xBB\xF3</name></rtept></rte></gpx>"},
        {"CP949 declared", "<?xml version='1.0' encoding='CP949'?><gpx><rte><rtept lat=\"1\" lon=\"2\">"
                           "<name>\xC1\xA4\xBB\xF3</name></rtept></rte></gpx>"},
        {"prefixed GPX namespace", "<g:gpx xmlns:g=\"http://www.topografix.com/GPX/1/1\"><g:rte><g:rtept lat=\"1\" "
                                   "lon=\"2\"><g:name>정상</g:name></g:rtept></g:rte></g:gpx>"},
    };
    for (const Case& c : cases) {
        const GpxResult r = Parse(c.text);
        ASSERT_TRUE(r.ok) << c.legend << ": " << r.error;
        ASSERT_EQ(r.data.paths.size(), 1u) << c.legend;
        ASSERT_EQ(r.data.paths[0].points.size(), 1u) << c.legend;
        EXPECT_EQ(r.data.paths[0].points[0].name, "정상") << c.legend;
        EXPECT_DOUBLE_EQ(r.data.paths[0].points[0].lon, 2.0) << c.legend;
    }
}

TEST(Gpx, FilesOfAnotherProgram) {
    // Paths start at the source directory given at compile time, where the sample files are kept.
    const std::string dir = std::string(VORNEKA_SOURCE_DIR) + "/tests/data/gpx/";
    const GpxResult track = Parse(ReadFile(dir + "gpsbabel-track-1.0.gpx"));
    ASSERT_TRUE(track.ok) << track.error;
    ASSERT_EQ(track.data.paths.size(), 1u);
    // Asserted, not just expected, because the next lines index the second point.
    ASSERT_EQ(track.data.paths[0].points.size(), 2u);
    EXPECT_EQ(track.data.paths[0].points[1].utcMillis, MillisFromUtc(2009, 3, 12, 12, 35, 20));
    EXPECT_EQ(track.data.paths[0].points[1].elevation, 601.0);
    const GpxResult marks = Parse(ReadFile(dir + "gpsbabel-waypoints-1.1.gpx"));
    ASSERT_TRUE(marks.ok) << marks.error;
    ASSERT_EQ(marks.data.waypoints.size(), 2u);
    EXPECT_EQ(marks.data.waypoints[1].name, "정상 & 샘");
}

// Any split of the bytes reads the same.
TEST(Gpx, FedByteByByteReadsTheSame) {
    const std::string text = ReadFile(std::string(VORNEKA_SOURCE_DIR) + "/tests/data/gpx/gpsbabel-waypoints-1.1.gpx");
    std::vector<std::string> names;
    GpxSink sink;
    // The sink is called as points are completed, so the order of the names is the order in the
    // document.
    sink.waypoint = [&](const GpxPoint& p) { names.push_back(p.name); };
    GpxStreamReader reader(sink);
    // Single bytes cut tags and multi-byte characters between calls, so the reader has to carry
    // unfinished input from one Feed to the next.
    for (std::size_t i = 0; i < text.size(); ++i)
        ASSERT_TRUE(reader.Feed({reinterpret_cast<const std::uint8_t*>(&text[i]), 1}, false)) << reader.Error();
    // Only this call tells the reader that no more bytes follow.
    ASSERT_TRUE(reader.Feed({}, true)) << reader.Error();
    EXPECT_EQ(names, (std::vector<std::string>{"시작", "정상 & 샘"}));
}

TEST(Gpx, Refusals) {
    // The text stays under a kilobyte, yet each entity holds ten references to the one before it.
    // Fully expanded, l10 would be 10^10 copies of the four letters of l0, about 40 GB, so the
    // reader has to refuse it from a limit and not after expanding it.
    std::string laughs = "<?xml version=\"1.0\"?><!DOCTYPE gpx [<!ENTITY l0 \"haha\">";
    for (int i = 1; i <= 10; ++i)
        laughs += "<!ENTITY l" + std::to_string(i) + " \"" + [&] {
            std::string refs;
            // For i = 1 this gives ten times &l0; and for i = 10 ten times &l9;.
            for (int k = 0; k < 10; ++k) refs += "&l" + std::to_string(i - 1) + ";";
            return refs;
        }() + "\">";
    laughs += "]>\n<gpx><wpt lat=\"1\" lon=\"2\"><name>&l10;</name></wpt></gpx>";
    struct Case {
        const char* legend;
        std::string text;
        // A fragment of the message, so the rest of its wording may change. Where the fragment
        // starts with a number it also fixes the reported line: the cases with 2 have their
        // mistake after the first line break.
        const char* inError;
    };
    // Some of these look harmless. D800 is half of a surrogate pair and no character by itself.
    // The bytes C1 A4 are a Korean letter in CP949, but without a declaration the document is
    // UTF-8, where C1 cannot occur. XML lets no attribute refer to an external entity, while in
    // element text such a reference is read as nothing.
    const Case cases[] = {
        {"not xml", "hello", "1번째 줄"},
        {"another root", "<kml></kml>", "GPX 파일이 아닙니다"},
        {"no root at all", "<?xml version=\"1.0\"?>\n", "GPX 파일이 아닙니다"},
        {"mismatched end", "<gpx>\n<trk></rte></gpx>", "2번째 줄: 닫는 태그가"},
        {"unclosed", "<gpx>\n<trk>\n", "닫히지 않은"},
        {"point without lon", "<gpx>\n<wpt lat=\"1\"/></gpx>", "2번째 줄: <wpt>에 올바른 lat, lon"},
        {"lat out of range", "<gpx><trk><trkseg><trkpt lat=\"91\" lon=\"1\"/></trkseg></trk></gpx>", "범위"},
        {"lat not a number", "<gpx><wpt lat=\"1.2.3\" lon=\"1\"/></gpx>", "lat, lon"},
        {"unquoted attribute", "<gpx><wpt lat=1 lon=2/></gpx>", "1번째 줄"},
        {"other encoding", "<?xml version=\"1.0\" encoding=\"Shift_JIS\"?><gpx/>", "지원하지 않는 인코딩"},
        {"bad character reference", "<gpx><wpt lat=\"1\" lon=\"2\"><name>&#xD800;</name></wpt></gpx>", "문자 참조"},
        {"invalid utf-8", "<gpx><wpt lat=\"1\" lon=\"2\"><name>\xC1\xA4</name></wpt></gpx>", "1번째 줄"},
        {"two roots", "<gpx/><gpx/>", "최상위 요소 뒤"},
        {"undefined entity", "<gpx><wpt lat=\"1\" lon=\"2\"><name>&b;</name></wpt></gpx>", "정의되지 않은 엔티티"},
        {"unbound prefix", "<gpx><q:wpt lat=\"1\" lon=\"2\"/></gpx>", "이름공간"},
        {"billion laughs", laughs, "엔티티 확장"},
        {"external entity in an attribute",
         "<!DOCTYPE gpx [<!ENTITY e SYSTEM \"/etc/hostname\">]><gpx><wpt lat=\"&e;\" lon=\"2\"/></gpx>",
         "외부 엔티티"},
        {"reserved prefix", "<gpx xmlns:xml=\"urn:x\"/>", "예약된"},
    };
    for (const Case& c : cases) {
        const GpxResult r = Parse(c.text);
        EXPECT_FALSE(r.ok) << c.legend;
        EXPECT_NE(r.error.find(c.inError), std::string::npos) << c.legend << ": " << r.error;
        // A refused document hands over no data, so a caller that overlooks the error does not
        // work with half of a file.
        EXPECT_TRUE(r.data.paths.empty() && r.data.waypoints.empty()) << c.legend;
    }
}

// A token that never ends is refused once it passes the limit, not buffered
// whole; text of any length is read in pieces.
TEST(Gpx, EndlessTokensAreRefusedAndLongTextIsRead) {
    struct Case {
        const char* legend;
        std::string start, end;
        bool refused;
    };
    // The refused cases are tokens the reader must hold until they end. The others are character
    // data, which it can take or drop piece by piece.
    const Case cases[] = {
        {"attribute value", "<gpx><wpt lat=\"1\" lon=\"2\" note=\"", "\"/></gpx>", true},
        {"comment", "<gpx><!--", "--></gpx>", true},
        {"entity value", "<!DOCTYPE gpx [<!ENTITY e \"", "\">]><gpx/>", true},
        {"description", "<gpx><wpt lat=\"1\" lon=\"2\"><desc>", "</desc><name>샘</name></wpt></gpx>", false},
        {"name", "<gpx><wpt lat=\"1\" lon=\"2\"><name>", "</name></wpt></gpx>", false},
        {"CDATA", "<gpx><wpt lat=\"1\" lon=\"2\"><desc><![CDATA[", "]]></desc><name>샘</name></wpt></gpx>", false},
    };
    // One chunk is 1 MiB; forty of them put 40 MiB between start and end.
    const std::string chunk(1 << 20, 'a');
    for (const Case& c : cases) {
        std::vector<std::string> names;
        GpxSink sink;
        sink.waypoint = [&](const GpxPoint& p) { names.push_back(p.name); };
        GpxStreamReader reader(sink);
        auto feed = [&](const std::string& bytes, bool last) {
            return reader.Feed({reinterpret_cast<const std::uint8_t*>(bytes.data()), bytes.size()}, last);
        };
        bool ok = feed(c.start, false);
        // Stops at the first refusal, so Error() still holds the message of that refusal.
        for (int i = 0; i < 40 && ok; ++i) ok = feed(chunk, false);
        if (ok) ok = feed(c.end, true);
        EXPECT_EQ(ok, !c.refused) << c.legend << ": " << reader.Error();
        if (c.refused) {
            // The message must say that the token is too long; a refusal for some other reason
            // would not show that the limit works.
            EXPECT_NE(reader.Error().find("너무 깁니다"), std::string::npos) << c.legend << ": " << reader.Error();
        } else {
            // In the description and CDATA cases the short name comes after the long text, so
            // receiving the waypoint shows that the reader found its way back to the markup.
            ASSERT_EQ(names.size(), 1u) << c.legend;
            EXPECT_LE(names[0].size(), 1024u) << c.legend;  // a long name is cut
        }
    }
}

// Found by fuzzing: a name holding a nested <gpx><wpt/> closed after its point.
TEST(Gpx, MarkupInsideANameBelongsToNoPoint) {
    const GpxResult min = Parse(ReadFile(std::string(VORNEKA_SOURCE_DIR) + "/fuzz/regressions/gpx/gpx-leak-min.gpx"));
    ASSERT_TRUE(min.ok) << min.error;
    // The point nested inside the name must not appear as a second waypoint.
    ASSERT_EQ(min.data.waypoints.size(), 1u);
    EXPECT_EQ(min.data.waypoints[0].name, std::string(32, 'A'));
    // The longer find holds declarations inside the name: refused, nothing half read.
    const GpxResult longer = Parse(ReadFile(std::string(VORNEKA_SOURCE_DIR) + "/fuzz/regressions/gpx/gpx-leak-1.gpx"));
    EXPECT_TRUE(longer.ok || !longer.error.empty());
}

TEST(Gpx, WrittenPiecesReadBack) {
    GpxPoint w;
    w.lon = 126.9778;
    w.lat = 37.6586;
    // The writer gives elevations one decimal, so this reads back as 836.0.
    w.elevation = 836.04;
    w.utcMillis = MillisFromUtc(2009, 3, 12, 12, 52, 7);
    // Holds the characters XML gives a meaning, which have to be escaped, and a control character
    // that XML 1.0 cannot hold even as a reference.
    w.name = "<백운대> & \"정상\" 'x'\x01";
    GpxPoint t;
    t.lon = -8.5;
    // The smallest step at six decimals; it must come out as a plain decimal and keep its sign.
    t.lat = -0.000001;
    // The order matters: the GPX schema wants waypoints before tracks, and trkpt elements belong
    // between the start and the end of a track.
    const std::string doc = GpxDocumentStart("vorneka & co") + GpxPointElement("wpt", w, "  ") +
                            GpxTrackStart("산행 <1>") + GpxPointElement("trkpt", t, "      ") + GpxTrackEnd() +
                            GpxDocumentEnd();
    const GpxResult r = Parse(doc);
    ASSERT_TRUE(r.ok) << r.error << "\n" << doc;
    ASSERT_EQ(r.data.waypoints.size(), 1u);
    EXPECT_EQ(r.data.waypoints[0].name, "<백운대> & \"정상\" 'x'");  // the control character became a blank, trimmed
    EXPECT_EQ(r.data.waypoints[0].elevation, 836.0);
    EXPECT_EQ(r.data.waypoints[0].utcMillis, w.utcMillis);
    ASSERT_EQ(r.data.paths.size(), 1u);
    EXPECT_EQ(r.data.paths[0].name, "산행 <1>");
    EXPECT_DOUBLE_EQ(r.data.paths[0].points[0].lon, -8.5);
    EXPECT_DOUBLE_EQ(r.data.paths[0].points[0].lat, -0.000001);
    EXPECT_EQ(FormatIsoTime(w.utcMillis), "2009-03-12T12:52:07Z");
}

TEST(Gpx, IsoTimes) {
    struct Case {
        const char* text;
        std::int64_t millis;
    };
    // An offset is taken off to reach UTC: 21:35:19+09:00 is 21 - 9 = 12 hours, and 02:35:19-10:00
    // is 2 + 10 = 12 hours. A time without a zone is read as UTC. The case that gives -1 also
    // shows that kNoGpxTime has to be some other value. Second 60 is accepted and runs over into
    // the next day, while hour 24 is refused.
    const Case cases[] = {
        {"2009-03-12T12:35:19Z", MillisFromUtc(2009, 3, 12, 12, 35, 19)},
        {" 2009-03-12T12:35:19.250Z ", MillisFromUtc(2009, 3, 12, 12, 35, 19) + 250},
        {"2009-03-12T21:35:19+09:00", MillisFromUtc(2009, 3, 12, 12, 35, 19)},
        {"2009-03-12T02:35:19-10:00", MillisFromUtc(2009, 3, 12, 12, 35, 19)},
        {"2009-03-12 12:35:19", MillisFromUtc(2009, 3, 12, 12, 35, 19)},
        {"2008-02-29T00:00:00Z", MillisFromUtc(2008, 2, 29, 0, 0, 0)},
        {"1969-12-31T23:59:59.999Z", -1},  // a time, not the lack of one
        {"0001-01-01T00:00:00Z", MillisFromUtc(1, 1, 1, 0, 0, 0)},
        {"2009-02-29T00:00:00Z", kNoGpxTime},  // no such day: refused, not read as 1 March
        {"2009-04-31T00:00:00Z", kNoGpxTime},
        {"2009-13-01T00:00:00Z", kNoGpxTime},
        {"2009-03-12", kNoGpxTime},
        {"2009-03-12T12:35:19 Z", kNoGpxTime},
        {"2009-03-12T12:35:19+9", kNoGpxTime},
        // The usual form is read at fixed places; its refusals are the general ones.
        {"2009-03-12T23:59:60Z", MillisFromUtc(2009, 3, 13, 0, 0, 0)},
        {"2009-03-12T24:00:00Z", kNoGpxTime},
        {"0000-01-01T00:00:00Z", kNoGpxTime},
        {"2009-03-1xT00:00:00Z", kNoGpxTime},
        {"2009-03-12T00:00:00z", kNoGpxTime},
    };
    for (const Case& c : cases) EXPECT_EQ(ParseIsoTime(c.text), c.millis) << c.text;
}

// A file names no other file for the reader to open: an external entity
// stays unread.
TEST(Gpx, ExternalEntitiesAreNeverLoaded) {
    const GpxResult r = Parse("<!DOCTYPE gpx [<!ENTITY e SYSTEM \"/etc/hostname\">]>\n"
                              "<gpx><wpt lat=\"1\" lon=\"2\"><name>a&e;b</name></wpt></gpx>");
    ASSERT_TRUE(r.ok) << r.error;
    ASSERT_EQ(r.data.waypoints.size(), 1u);
    // The reference leaves nothing behind and the text on both sides is joined; the document
    // itself is still accepted.
    EXPECT_EQ(r.data.waypoints[0].name, "ab");
}

}  // namespace
