/*
 * Checks how BuildMapContent turns calibration points, trail paths, waypoints and listed marks
 * into the content of a map file. The tests start from TwoPointInput, change one aspect and look
 * at the outcome: a refusal through ok and error, the numbered trail and the marks, or warnings,
 * which here leave ok true. One test carries the result on through WriteMapFile and ParseMapFile,
 * so builder and file format are checked together.
 */
#include "map/maker/map_build.h"

#include <gtest/gtest.h>

#include <string>

#include "core/cp949.h"
#include "core/text.h"
#include "map/map_file.h"
#include "support/map_fixtures.h"

namespace {

// A 400 x 800 picture, 0.001 degree per pixel both ways, west 126.9, north 37.7.
MapBuildInput TwoPointInput() {
    MapBuildInput in;
    in.imageWidth = 400;
    in.imageHeight = 800;
    // The scale follows from the two points: 0.2 degrees over 200 columns and 0.4 degrees over 400
    // rows. The picture therefore spans longitude 126.9 to 127.3 and latitude 37.7 down to 36.9,
    // which decides what counts as outside it.
    in.calibration = {{100, 200, 127.0, 37.5, "기준점 1"}, {300, 600, 127.2, 37.1, "기준점 2"}};
    return in;
}

SourcePoint Pt(double lon, double lat, std::string name) {
    SourcePoint p;
    p.lon = lon;
    p.lat = lat;
    p.name = std::move(name);
    return p;
}

SourcePath Path(SourcePathKind kind, std::vector<SourcePoint> points) { return {kind, "", std::move(points)}; }

bool HasWarning(const MapBuildResult& r, const std::string& part) {
    for (const std::string& w : r.warnings)
        if (w.find(part) != std::string::npos) return true;
    return false;
}

TEST(MapBuild, NumbersTrailsAcrossFilesAndFiltersKinds) {
    MapBuildInput in = TwoPointInput();
    in.waypointMarks = false;
    TrailSourceFile first;
    first.paths = {Path(SourcePathKind::Track, {Pt(127.0, 37.5, "입구"), Pt(127.01, 37.49, "")}),
                   Path(SourcePathKind::Track, {}),  // an empty track gets no number
                   Path(SourcePathKind::Route, {Pt(127.1, 37.3, "")})};
    first.waypoints = {Pt(127.05, 37.45, "샘터"), Pt(127.06, 37.44, "")};
    TrailSourceFile second;
    second.paths = {Path(SourcePathKind::Track, {Pt(127.15, 37.2, "정상")})};
    in.trailFiles = {first, second};

    MapBuildResult r = BuildMapContent(in);
    ASSERT_TRUE(r.ok) << r.error;
    EXPECT_EQ(r.trailCount, 3u);
    ASSERT_EQ(r.content.trail.size(), 4u);
    EXPECT_EQ(r.content.trail[0].trailNumber, 1u);
    EXPECT_EQ(r.content.trail[0].name, Cp949FromUtf8("입구"));
    EXPECT_EQ(r.content.trail[1].trailNumber, 1u);
    // The route takes 2, right after the first track, and the second file carries on with 3
    // instead of starting over.
    EXPECT_EQ(r.content.trail[2].trailNumber, 2u);
    EXPECT_EQ(r.content.trail[3].trailNumber, 3u);
    EXPECT_TRUE(r.content.marks.empty());
    EXPECT_TRUE(r.warnings.empty());

    // Without the route, the second file's track moves up from 3 to 2: numbers go to the paths
    // that are kept, not to their places in the input.
    in.useRoutes = false;
    in.waypointMarks = true;
    r = BuildMapContent(in);
    ASSERT_TRUE(r.ok);
    EXPECT_EQ(r.trailCount, 2u);
    EXPECT_EQ(r.content.trail.back().trailNumber, 2u);
    ASSERT_EQ(r.content.marks.size(), 1u);  // the unnamed waypoint is no mark
    EXPECT_EQ(FieldText(r.content.marks[0].name), Cp949FromUtf8("샘터"));
}

TEST(MapBuild, ReferencePairAndMarksReachTheFile) {
    MapBuildInput in = TwoPointInput();
    // Longitude 130.0 lies past the east edge at 127.3. That mark is warned about but kept, hence
    // the mark count of 2 in the written file.
    in.marks = {{"대피소", 127.05, 37.45, 2}, {"바깥", 130.0, 37.45, 3}};
    const MapBuildResult r = BuildMapContent(in);
    ASSERT_TRUE(r.ok) << r.error;
    EXPECT_TRUE(HasWarning(r, "지명 1개가 지도 그림 밖"));

    MapFileContent content = r.content;
    content.bitmap = SampleBitmap();
    const std::vector<std::uint8_t> bytes = WriteMapFile(content);
    MapFile file;
    ASSERT_EQ(ParseMapFile(bytes, true, file), MapFileResult::Loaded);
    EXPECT_EQ(file.header.ref1PixelX, 100);
    EXPECT_EQ(file.header.ref2PixelY, 600);
    EXPECT_DOUBLE_EQ(file.header.ref2Lon, 127.2);
    EXPECT_EQ(file.header.markCount, 2u);
    const MapMark mark = MapMarkFromRecord(file.marks.first<kMapMarkBytes>());
    EXPECT_EQ(Utf8FromCp949(FieldText(mark.name)), "대피소");
}

TEST(MapBuild, LongAndForeignNamesAreCutWithAWarning) {
    MapBuildInput in = TwoPointInput();
    std::string longName;
    for (int i = 0; i < 40; ++i) longName += "가";  // 80 CP949 bytes
    in.marks = {{longName, 127.05, 37.45, 1}};
    TrailSourceFile gpx;
    // The second name takes 32 bytes in CP949, 14 double-byte characters and 4 spaces: too long
    // for the 27 bytes shown on screen, yet short enough for the 55 bytes kept in the file.
    gpx.paths = {Path(SourcePathKind::Track, {Pt(127.0, 37.5, longName), Pt(127.0, 37.4, "아주 긴 꼭짓점 이름입니다 열다섯"),
                                           Pt(127.0, 37.3, "눈 \xF0\x9F\x98\x80")})};
    in.trailFiles = {gpx};
    const MapBuildResult r = BuildMapContent(in);
    ASSERT_TRUE(r.ok);
    EXPECT_EQ(FieldText(r.content.marks[0].name).size(), 62u);  // 31 whole characters fit in 63 bytes
    EXPECT_EQ(r.content.trail[0].name.size(), 54u);             // 27 whole characters fit in 55 bytes
    EXPECT_TRUE(HasWarning(r, "지명 \"" + longName));
    EXPECT_TRUE(HasWarning(r, "화면에 27바이트까지만"));
    EXPECT_TRUE(HasWarning(r, "'?'로 바꿉니다"));
    // One '?' stands for the whole character, not one for each of its four UTF-8 bytes.
    EXPECT_EQ(r.content.trail[2].name, Cp949FromUtf8("눈 ?"));
}

TEST(MapBuild, Refusals) {
    MapBuildInput noPixels = TwoPointInput();
    noPixels.imageWidth = 0;
    EXPECT_FALSE(BuildMapContent(noPixels).ok);

    MapBuildInput sameColumn = TwoPointInput();
    // Both reference points now sit in column 100, so 0.2 degrees of longitude would have to be
    // spread over zero pixels.
    sameColumn.calibration[1].pixelX = 100;
    const MapBuildResult r = BuildMapContent(sameColumn);
    EXPECT_FALSE(r.ok);
    EXPECT_NE(r.error.find("기준점"), std::string::npos);
}

TEST(MapBuild, WarnsWhenCalibrationIsNotNorthUp) {
    MapBuildInput in = TwoPointInput();
    in.calibration.push_back({200, 400 + 10, 127.1, 37.3, "Point03"});  // 10 px off the straight line
    in.calibration.push_back({-5, 900, 126.895, 36.8, "Point04"});       // on the line, outside the picture
    const MapBuildResult r = BuildMapContent(in);
    ASSERT_TRUE(r.ok);
    EXPECT_TRUE(HasWarning(r, "Point03"));
    // The widest pair now includes Point04, which lies beyond the picture.
    EXPECT_TRUE(HasWarning(r, "그림(400 x 800) 밖"));
}

}  // namespace

namespace {

TEST(MapBuild, MirroredAndOffPictureReferencesAreSaidOnce) {
    struct Case {
        const char* legend;
        CalibrationPoint second;
        const char* warning;  // nullptr: none of the three
    };
    // Each row replaces the second reference point; the first stays at pixel (100, 200). Latitude
    // 37.9 at row 600 makes latitude grow downwards, longitude 126.8 at column 300 makes it shrink
    // to the right, and 127.4 at column 500 keeps the 0.001 scale but passes the width of 400.
    const Case cases[] = {
        {"north up, east right", {300, 600, 127.2, 37.1, "기준점 2"}, nullptr},
        {"upper point with the lower latitude", {300, 600, 127.2, 37.9, "기준점 2"}, "위아래로 뒤집힙니다"},
        {"longitudes swapped", {300, 600, 126.8, 37.1, "기준점 2"}, "좌우로 뒤집힙니다"},
        {"beyond the picture", {500, 600, 127.4, 37.1, "기준점 2"}, "기준점 2의 픽셀 (500, 600)"},
    };
    for (const Case& c : cases) {
        MapBuildInput in = TwoPointInput();
        in.calibration[1] = c.second;
        const MapBuildResult r = BuildMapContent(in);
        ASSERT_TRUE(r.ok) << c.legend;
        // The point's name already begins with 기준점, so a message that put the word in front again
        // would say it twice.
        for (const std::string& w : r.warnings) EXPECT_EQ(w.find("기준점 기준점"), std::string::npos) << w;
        if (!c.warning) {
            // front() is evaluated only when the expectation fails, and then the list has at least
            // one entry.
            EXPECT_TRUE(r.warnings.empty()) << c.legend << ": " << r.warnings.front();
        } else {
            EXPECT_TRUE(HasWarning(r, c.warning)) << c.legend;
        }
    }
}

}  // namespace
