/*
 * Checks how OziExplorer map text is turned into calibration points and how two of those points
 * are picked as the reference pair. Text goes through Parse into an OziResult, whose ok flag is
 * tested before the calibration is read; the ReferencePair tests pass the resulting points, or
 * hand-made ones, to ChooseReferencePair. Several cases are copies of kThreePointMap edited by
 * searching for an exact piece of text. Its padding, numbers and line order therefore matter to
 * them: a search that finds nothing yields npos, and replace then throws std::out_of_range.
 */
#include "map/maker/ozi_calibration.h"

#include <gtest/gtest.h>

#include <string>

#include "map/maker/calibration.h"

namespace {

// Passes the bytes with an explicit length, so the parser needs no terminating zero and an empty
// string arrives as a length of 0.
OziResult Parse(const std::string& text) {
    return ParseOziMap({reinterpret_cast<const std::uint8_t*>(text.data()), text.size()});
}

// A file as OziExplorer writes it (CRLF, padded fields, unused slots); the
// three used points lie exactly on a linear north-up model:
// lon = 126.9 + x * 0.0005, lat = 37.7 - y * 0.0004.
const std::string kThreePointMap =
    "OziExplorer Map Data File Version 2.2\r\n"
    "Bukhansan\r\n"
    "C:\\maps\\bukhansan.png\r\n"
    "1 ,Map Code,\r\n"
    "WGS 84,WGS 84,   0.0000,   0.0000,WGS 84\r\n"
    "Reserved 1\r\n"
    "Reserved 2\r\n"
    "Magnetic Variation,,,E\r\n"
    "Map Projection,Latitude/Longitude,PolyCal,No,AutoCalOnly,No,BSBUseWPX,No\r\n"
    "Point01,xy,  100,  250,in, deg,  37, 36.0000,N, 126, 57.0000,E, grid,   ,           ,           ,N\r\n"
    "Point02,xy,     ,     ,in, deg,    ,        ,N,    ,        ,E, grid,   ,           ,           ,N\r\n"
    "Point03,xy,  900,  750,in, deg,  37, 24.0000,N, 127,  21.000,E, grid,   ,           ,           ,N\r\n"
    "Point04,xy,  500,  250,in, deg,  37, 36.0000,N, 127,  9.0000,E, grid,   ,           ,           ,N\r\n"
    "Projection Setup,,,,,,,,,,\r\n"
    "MMPNUM,4\r\n"
    "MMPXY,1,0,0\r\n"
    "MMPLL,1, 126.900000,  37.700000\r\n"
    "IWH,Map Image Width/Height,1000,800\r\n";

// Degrees and minutes come in separate fields: Point01 is 37 + 36/60 = 37.6 and 126 + 57/60 =
// 126.95. Since the unused slot leaves no gap, points[1] is Point03, at 127 + 21/60 = 127.35.
TEST(OziCalibration, ReadsPointsImageAndSize) {
    const OziResult r = Parse(kThreePointMap);
    ASSERT_TRUE(r.ok) << r.error;
    const OziCalibration& c = r.calibration;
    EXPECT_EQ(c.imageFile, "C:\\maps\\bukhansan.png");
    EXPECT_EQ(c.datum, "WGS 84");
    EXPECT_EQ(c.projection, "Latitude/Longitude");
    EXPECT_EQ(c.imageWidth, 1000);
    EXPECT_EQ(c.imageHeight, 800);
    ASSERT_EQ(c.points.size(), 3u);  // the unused Point02 is skipped
    EXPECT_EQ(c.points[0].label, "Point01");
    EXPECT_EQ(c.points[0].pixelX, 100);
    EXPECT_EQ(c.points[0].pixelY, 250);
    EXPECT_DOUBLE_EQ(c.points[0].lat, 37.6);
    EXPECT_DOUBLE_EQ(c.points[0].lon, 126.95);
    EXPECT_DOUBLE_EQ(c.points[1].lon, 127.35);
    EXPECT_TRUE(c.warnings.empty());
}

TEST(OziCalibration, SouthAndWestAreNegative) {
    std::string text = kThreePointMap;
    // The first match is Point01's. The hemisphere letter must negate the sum of degrees and
    // minutes, -(33 + 30/60) = -33.5; negating the degrees alone would give -32.5.
    text.replace(text.find("37, 36.0000,N, 126, 57.0000,E"), 29, "33, 30.0000,S,  70, 15.0000,W");
    const OziResult r = Parse(text);
    ASSERT_TRUE(r.ok) << r.error;
    EXPECT_DOUBLE_EQ(r.calibration.points[0].lat, -33.5);
    EXPECT_DOUBLE_EQ(r.calibration.points[0].lon, -70.25);
}

// Point01 has a pixel and a grid position but no degrees, so it goes to gridPoints and leaves
// points empty. The corners then fill points, MMPXY and MMPLL being matched by their number:
// corner 3 joins pixel (999, 799) to 127.4, 37.38. The text also uses bare LF and has its point
// line seventh instead of tenth, so neither CRLF nor a fixed line number may be relied on.
TEST(OziCalibration, FallsBackToCornersAndKeepsGridPointsApart) {
    const std::string text =
        "OziExplorer Map Data File Version 2.2\n"
        "x\nx.jpg\n1 ,Map Code,\nWGS 84,WGS 84,0,0,WGS 84\n"
        "Map Projection,UTM,PolyCal,No\n"
        "Point01,xy,  10,  20,in, deg,    ,        ,N,    ,        ,E, grid, 52, 300000, 4100000,N\n"
        "MMPXY,1,0,0\nMMPXY,2,999,0\nMMPXY,3,999,799\n"
        "MMPLL,1, 126.9, 37.7\nMMPLL,2, 127.4, 37.7\nMMPLL,3, 127.4, 37.38\n";
    const OziResult r = Parse(text);
    ASSERT_TRUE(r.ok) << r.error;
    ASSERT_EQ(r.calibration.points.size(), 3u);
    EXPECT_EQ(r.calibration.points[2].pixelX, 999);
    EXPECT_DOUBLE_EQ(r.calibration.points[2].lat, 37.38);
    ASSERT_EQ(r.calibration.gridPoints.size(), 1u);
    EXPECT_EQ(r.calibration.gridPoints[0].zone, "52");
    EXPECT_DOUBLE_EQ(r.calibration.gridPoints[0].northing, 4100000);
    EXPECT_FALSE(r.calibration.gridPoints[0].south);
    EXPECT_EQ(r.calibration.warnings.size(), 1u);  // the corner fallback says so
}

TEST(OziCalibration, ProjectionSetupAndASizeLeftToThePicture) {
    std::string text = kThreePointMap;
    // Replaces the key and two of its commas, which puts 38.0 at index 0, 127.0 at index 1 and
    // 600000 at index 4. The fields are kept as text with the padding removed.
    text.replace(text.find("Projection Setup,,"), 18, "Projection Setup, 38.0, 127.0, 1.0, 200000, 600000,");
    // A size of 0,0 is accepted and kept as 0, not refused.
    text.replace(text.find("1000,800"), 8, "0,0");
    const OziResult r = Parse(text);
    ASSERT_TRUE(r.ok) << r.error;
    EXPECT_EQ(r.calibration.imageWidth, 0);
    ASSERT_GE(r.calibration.projectionSetup.size(), 5u);
    EXPECT_EQ(r.calibration.projectionSetup[1], "127.0");
    EXPECT_EQ(r.calibration.projectionSetup[4], "600000");
}

TEST(OziCalibration, Refusals) {
    struct Case {
        const char* legend;
        std::string text;
        const char* inError;
    };
    std::string badMinutes = kThreePointMap;
    // The first "36.0000" belongs to Point01 on the tenth line, and the expected message names
    // that line, counting from 1.
    badMinutes.replace(badMinutes.find("36.0000"), 7, "61.0000");
    std::string badPixel = kThreePointMap;
    // The letter o inside the number must refuse the file; reading just the leading digit would
    // quietly place the point at pixel 1.
    badPixel.replace(badPixel.find("  100,"), 6, "  1o0,");
    std::string onePoint = kThreePointMap;
    // Removes Point03 and Point04, leaving Point01 and the empty slot. The single MMPXY/MMPLL
    // corner cannot make up a second point either.
    onePoint.erase(onePoint.find("Point03"), onePoint.find("Projection Setup") - onePoint.find("Point03"));
    std::string shortLine = kThreePointMap;
    // A replace of length 0 inserts the line before Point04. The three complete points remain, yet
    // one cut line refuses the whole file.
    shortLine.replace(shortLine.find("Point04"), 0, "Point09,xy,  5,  6,in\r\n");
    const Case cases[] = {
        {"not a calibration file", "<gpx/>", "OziExplorer"},
        {"empty file", "", "OziExplorer"},
        {"minutes of 60 or more", badMinutes, "10번째 줄"},
        {"typing error in a pixel", badPixel, "픽셀"},
        {"only one usable point", onePoint, "두 개"},
        {"a point line cut short", shortLine, "모자랍니다"},
    };
    for (const Case& c : cases) {
        const OziResult r = Parse(c.text);
        EXPECT_FALSE(r.ok) << c.legend;
        EXPECT_NE(r.error.find(c.inError), std::string::npos) << c.legend << ": " << r.error;
    }
}

TEST(ReferencePair, KeepsTheWidestPairAndMeasuresTheRest) {
    const OziResult r = Parse(kThreePointMap);
    ASSERT_TRUE(r.ok);
    ReferencePair pair;
    // Point01-Point03 spans 800 by 500 px, against 400 by 500 for Point03-Point04 and 400 by 0 for
    // Point01-Point04. The point left over is measured against the scale of the chosen pair; the
    // points fit one linear model exactly, so just rounding error remains.
    ASSERT_TRUE(ChooseReferencePair(r.calibration.points, pair));
    // Point04 shares Point01's row, so only Point01-Point03 spans both ways.
    EXPECT_EQ(pair.first.label, "Point01");
    EXPECT_EQ(pair.second.label, "Point03");
    EXPECT_EQ(pair.worstLabel, "Point04");
    EXPECT_LT(pair.worstErrorPx, 1e-6);

    // A scan that is not north-up shows as a large error of the third point.
    std::vector<CalibrationPoint> skewed = r.calibration.points;
    // Moves Point04 from row 250 to 290. Point01-Point03 is still the widest pair and puts
    // latitude 37.6 at row 250, hence an error of 40 px.
    skewed[2].pixelY += 40;
    ASSERT_TRUE(ChooseReferencePair(skewed, pair));
    EXPECT_NEAR(pair.worstErrorPx, 40.0, 1e-6);
}

TEST(ReferencePair, ManyPointsStillGiveTheCornerPair) {
    // A 400 x 250 lattice of points (100,000): the widest pair is two
    // opposite corners, found without trying every pair.
    std::vector<CalibrationPoint> lattice;
    // Filled row by row, so lattice[0] is the corner at pixel (0, 0) and the far corner is (3990,
    // 2490). Trying every pair would take about 5 billion comparisons.
    for (int j = 0; j < 250; ++j)
        for (int i = 0; i < 400; ++i)
            lattice.push_back({i * 10, j * 10, 126.9 + i * 0.001, 37.7 - j * 0.001, "p"});
    lattice[0].pixelY = 5;  // the very corner leans: the pair may not trust its row
    ReferencePair pair;
    ASSERT_TRUE(ChooseReferencePair(lattice, pair));
    // The smaller of the two spans is compared. A pair using the moved corner reaches at most 2490
    // - 5 = 2485 rows, so 2490 shows that the pair came from other points, such as the opposite
    // diagonal.
    EXPECT_EQ(std::min(std::abs(pair.first.pixelX - pair.second.pixelX), std::abs(pair.first.pixelY - pair.second.pixelY)),
              2490);
    // The moved corner lies at row 5 where the pair predicts row 0.
    EXPECT_NEAR(pair.worstErrorPx, 5.0, 0.1);
}

TEST(ReferencePair, RefusesPairsWithoutAScale) {
    // Equal pixelX leaves no width to divide the longitude difference by; in the next list the
    // rows differ but the latitudes do not, so there is no vertical scale.
    const std::vector<CalibrationPoint> sameColumn = {{10, 20, 127.0, 37.5, "a"}, {10, 80, 127.1, 37.4, "b"}};
    const std::vector<CalibrationPoint> sameLatitude = {{10, 20, 127.0, 37.5, "a"}, {50, 80, 127.1, 37.5, "b"}};
    ReferencePair pair;
    EXPECT_FALSE(ChooseReferencePair(sameColumn, pair));
    EXPECT_FALSE(ChooseReferencePair(sameLatitude, pair));
    // An empty list must give false as well, without reading a first point.
    EXPECT_FALSE(ChooseReferencePair({}, pair));
}

}  // namespace
