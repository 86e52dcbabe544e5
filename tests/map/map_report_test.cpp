/*
 * Checks the readable description of a map file that DescribeMapFile produces, and the small
 * helpers ReadBmpInfo and OddMapName. The report keeps two lists apart: problems, which go with ok
 * being false, and lines, which describe the file and may carry notes that do not spoil it. The
 * tests damage the sample at offsets counted from its end, then search the joined text for the
 * sentence they expect.
 */
#include "map/maker/map_report.h"

#include <gtest/gtest.h>

#include <cstring>
#include <functional>
#include <string>

#include "map/map_file.h"
#include "support/map_fixtures.h"

namespace {

// Each line ends in a newline, so a search text without one can match only inside a single line.
std::string Joined(const std::vector<std::string>& lines) {
    std::string all;
    for (const std::string& l : lines) all += l + "\n";
    return all;
}

TEST(MapReport, DescribesAGoodFile) {
    const std::vector<std::uint8_t> bytes = SampleMapBytes();
    const MapReport r = DescribeMapFile(bytes);
    EXPECT_TRUE(r.ok) << Joined(r.problems);
    const std::string text = Joined(r.lines);
    EXPECT_NE(text.find("BMP 4 x 3 픽셀, 24비트, 압축 없음"), std::string::npos) << text;
    EXPECT_NE(text.find("기준점 2: 픽셀 (300, 600) = 경도 127.200000, 위도 37.100000"), std::string::npos);
    // Here the edges come from the real 4 x 3 picture: 126.9 + 4 x 0.001 = 126.904 in the east and
    // 37.7 - 3 x 0.001 = 37.697 in the south.
    EXPECT_NE(text.find("서 126.900000, 동 126.904000, 북 37.700000, 남 37.697000"), std::string::npos) << text;
    EXPECT_NE(text.find("3. 약수터"), std::string::npos);
    EXPECT_NE(text.find("등산로 2개, 꼭짓점 5개"), std::string::npos);
    EXPECT_NE(text.find("등산로 7: 꼭짓점 3개, 이름: 입구"), std::string::npos);
    EXPECT_EQ(r.bitmap.size(), SampleBitmap().size());
}

TEST(MapReport, EveryDamagedFileNamesItsProblem) {
    for (const DamagedMap& d : DamagedMaps()) {
        const MapReport r = DescribeMapFile(d.bytes);
        EXPECT_FALSE(r.ok) << d.legend;
        EXPECT_FALSE(r.problems.empty()) << d.legend;
    }
    struct Case {
        const char* legend;  // of DamagedMaps()
        const char* problem;
    };
    // A legend must equal the fixture's letter for letter for its row to be checked. The size
    // 4294967280 must be printed unsigned; it is so near the 32-bit limit that adding the 432-byte
    // header in 32 bits would wrap round to 416.
    const Case cases[] = {
        {"one magic character differs", "Vorneka 지도 파일이 아닙니다"},
        {"header cut short", "432바이트 중 431바이트"},
        {"bitmapBytes beyond the end", "그림이 잘렸습니다: 머리부는 그림이 4294967280바이트"},
        {"cut inside the marks", "지명이 잘렸습니다: 머리부는 3개"},
        {"cut inside the trails", "꼭짓점 5개라고 하는데 파일에는 4개뿐"},
        {"reference points share pixel y", "기준점이 잘못되었습니다"},
    };
    const std::vector<DamagedMap> maps = DamagedMaps();
    for (const Case& c : cases) {
        for (const DamagedMap& d : maps) {
            if (std::string(d.legend) != c.legend) continue;
            const std::string problems = Joined(DescribeMapFile(d.bytes).problems);
            EXPECT_NE(problems.find(c.problem), std::string::npos) << c.legend << ": " << problems;
        }
    }
}

TEST(MapReport, ZeroTrailNumberAndTrailingBytes) {
    std::vector<std::uint8_t> bytes = SampleMapBytes();
    // The trail number is at byte 16 of a record, and this is the last record. The patch has to
    // come before the extra byte is appended, because its offset is counted from the end.
    PatchU32(bytes, bytes.size() - kTrailRecordBytes + 16, 0);
    bytes.push_back(0);
    const MapReport r = DescribeMapFile(bytes);
    EXPECT_FALSE(r.ok);
    EXPECT_NE(Joined(r.problems).find("번호가 0인"), std::string::npos);
    // Unread bytes at the end are mentioned among the lines; it is the zero trail number that is
    // listed as a problem.
    EXPECT_NE(Joined(r.lines).find("끝에 읽지 않는 1바이트"), std::string::npos);
}

TEST(BmpInfo, ReadsHeaderKinds) {
    std::vector<std::uint8_t> bmp = SampleBitmap();
    BmpInfo info = ReadBmpInfo(bmp);
    EXPECT_TRUE(info.valid);
    EXPECT_EQ(info.width, 4);
    EXPECT_EQ(info.height, 3);
    EXPECT_FALSE(info.topDown);
    // A negative height in a BMP means that the rows run from top to bottom. The direction goes
    // into topDown and the height is given as a positive number.
    PatchU32(bmp, 22, static_cast<std::uint32_t>(-3));
    info = ReadBmpInfo(bmp);
    EXPECT_TRUE(info.topDown);
    EXPECT_EQ(info.height, 3);
    bmp[0] = 'X';
    EXPECT_FALSE(ReadBmpInfo(bmp).valid);
    EXPECT_FALSE(ReadBmpInfo({}).valid);
}

}  // namespace

namespace {

// What overwritten trail records show: each kind of damage on its own, and
// all at once from random bytes.
TEST(MapReport, DamagedTrailAndMarkRecordsAreReported) {
    // The sample ends with three marks followed by five trail records, so both starts can be found
    // by counting back from its end.
    const std::size_t trails = SampleMapBytes().size() - 5 * kTrailRecordBytes;
    const std::size_t marks = trails - 3 * kMapMarkBytes;
    auto patchDouble = [](std::vector<std::uint8_t>& b, std::size_t at, double v) {
        std::memcpy(&b[at], &v, sizeof v);
    };
    struct Case {
        const char* legend;
        std::function<void(std::vector<std::uint8_t>&)> damage;
        const char* problem;
    };
    // Offsets count records from 0 and messages from 1, so a patch at 2 * kTrailRecordBytes is
    // reported as vertex 3. In the last row the trail numbers 7, 7, 7, 9, 9 become 7, 7, 9, 9, 7:
    // trail 7 returns after trail 9, which makes one break.
    const Case cases[] = {
        {"an absurd trail number", [&](auto& b) { PatchU32(b, trails + 3 * kTrailRecordBytes + 16, 818794469u); },
         "터무니없이 큰 꼭짓점이 1개 있습니다 (처음: 818794469)"},
        {"a vertex beyond the world", [&](auto& b) { patchDouble(b, trails + 2 * kTrailRecordBytes, 1e200); },
         "멀리 벗어난 등산로 꼭짓점이 1개 있습니다 (처음: 3번)"},
        {"a vertex near 0, 0", [&](auto& b) { patchDouble(b, trails + 8, 1e-300); patchDouble(b, trails, 3.5e-310); },
         "멀리 벗어난 등산로 꼭짓점이 1개 있습니다 (처음: 1번)"},
        {"a mark far away", [&](auto& b) { patchDouble(b, marks + 2 * kMapMarkBytes + 72, -45.0); },
         "멀리 벗어난 지명이 1개 있습니다 (처음: 3번)"},
        {"a trail in two pieces", [&](auto& b) { PatchU32(b, trails + 4 * kTrailRecordBytes + 16, 7); PatchU32(b, trails + 2 * kTrailRecordBytes + 16, 9); },
         "이어지지 않고 떨어진 곳에 또 나오는 등산로가 있습니다 (1번 끊김, 등산로 7)"},
    };
    for (const Case& c : cases) {
        std::vector<std::uint8_t> bytes = SampleMapBytes();
        c.damage(bytes);
        const MapReport r = DescribeMapFile(bytes);
        EXPECT_FALSE(r.ok) << c.legend;
        EXPECT_NE(Joined(r.problems).find(c.problem), std::string::npos) << c.legend << ": " << Joined(r.problems);
    }

    std::vector<std::uint8_t> bytes = SampleMapBytes();
    // The fixed start gives the same bytes on every run, and unsigned arithmetic wraps by
    // definition.
    std::uint32_t state = 12345;  // a fixed linear congruential sequence
    for (std::size_t i = trails; i < bytes.size(); ++i) {
        state = state * 1103515245u + 12345u;
        // The low bits of such a sequence repeat after a few steps, so the byte is taken from
        // higher up.
        bytes[i] = static_cast<std::uint8_t>(state >> 16);
    }
    const MapReport r = DescribeMapFile(bytes);
    EXPECT_FALSE(r.ok);
    EXPECT_GE(r.problems.size(), 2u) << Joined(r.problems);
}

// The program loads a name whatever its bytes, so the description does not
// call such a map damaged: names ending in the pair A2 E8, which the code
// page lacks, and a control byte are a note.
TEST(MapReport, NamesTheProgramLoadsAreANoteNotDamage) {
    const std::size_t trails = SampleMapBytes().size() - 5 * kTrailRecordBytes;
    const std::size_t marks = trails - 3 * kMapMarkBytes;
    struct Case {
        const char* legend;
        std::function<void(std::vector<std::uint8_t>&)> damage;
        const char* note;
    };
    const Case cases[] = {
        {"mark and vertex names ending in A2 E8",
         [&](auto& b) {
             // The 0 ends the name early, whatever is left of the old one behind it. The marks are
             // reported before the vertices, so the note counts two names and gives mark 2 as the
             // first.
             const std::uint8_t name[] = {'x', 0xA2, 0xE8, 0};
             std::memcpy(&b[marks + kMapMarkBytes], name, sizeof name);
             std::memcpy(&b[trails + kTrailRecordBytes + 24], name, sizeof name);
         },
         "이름이 2개 있습니다 (처음: 지명 2)"},
        {"a pair that is no character", [&](auto& b) { b[trails + 24] = 0x80, b[trails + 25] = 0x41, b[trails + 26] = 0; },
         "이름이 1개 있습니다 (처음: 꼭짓점 1)"},
        {"a control byte in a mark name", [&](auto& b) { b[marks] = 0x07; }, "이름이 1개 있습니다 (처음: 지명 1)"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.legend);
        std::vector<std::uint8_t> bytes = SampleMapBytes();
        c.damage(bytes);
        MapFile file;
        // This proves the premise of the test: the loader takes the file despite the name.
        ASSERT_EQ(ParseMapFile(bytes, true, file), MapFileResult::Loaded);
        const MapReport r = DescribeMapFile(bytes);
        EXPECT_TRUE(r.ok) << Joined(r.problems);
        EXPECT_NE(Joined(r.lines).find(c.note), std::string::npos) << Joined(r.lines);
    }
    // B0 A1 is a valid pair, and the space and plain letters after it are not odd either.
    EXPECT_FALSE(OddMapName("\xB0\xA1 ok"));  // 가
    EXPECT_TRUE(OddMapName("x\xA2\xE8"));
}

}  // namespace
