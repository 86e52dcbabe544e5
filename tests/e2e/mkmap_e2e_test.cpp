// The map maker and the demo generator as a user runs them: pictures of
// every common format in, map files out that the loader reads back, clear
// refusals with a non-zero status.
#include <gtest/gtest.h>

#include <QBuffer>
#include <QColor>
#include <QImage>

#include <cmath>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <unistd.h>
#include <vector>

#include "core/bmp_header.h"
#include "core/bytes.h"
#include "map/maker/map_writer.h"
#include "map/map_file.h"
#include "tests/e2e/process_rig.h"

namespace {

namespace fs = std::filesystem;

// A 40 x 30 picture: red left half, blue right half, the top-left quarter
// transparent where the format keeps transparency.
QImage Picture() {
    // The clear quarter is transparent black, so a maker that merely dropped the alpha would show
    // black at (5, 5) where the first test expects white.
    QImage image(40, 30, QImage::Format_ARGB32);
    for (int y = 0; y < 30; ++y)
        for (int x = 0; x < 40; ++x)
            image.setPixel(x, y, x < 20 ? (y < 15 ? qRgba(0, 0, 0, 0) : qRgb(255, 0, 0)) : qRgb(0, 0, 255));
    return image;
}

// Reads a map back through the loader's own parser and lets Qt decode the bitmap inside. A file
// that does not parse, or a bitmap Qt cannot read, gives a null image of size 0 x 0, so callers
// check the size before they look at pixels.
QImage MapPicture(const fs::path& bex) {
    const std::string bytes = FileText(bex);
    MapFile file;
    const std::span<const std::uint8_t> span(reinterpret_cast<const std::uint8_t*>(bytes.data()), bytes.size());
    if (ParseMapFile(span, true, file) != MapFileResult::Loaded) return {};
    QImage image;
    // Naming the format keeps Qt from trying others: a PNG stored unchanged inside the map would
    // not pass for a bitmap.
    image.loadFromData(file.bitmap.data(), static_cast<int>(file.bitmap.size()), "BMP");
    return image;
}

// Each reference is pixel x, pixel y, longitude, latitude. 40 pixels span 0.004 degrees and 30
// pixels 0.003, so both axes have 0.0001 degrees a pixel, with latitude falling as y grows.
const char kRefs[] = "--ref1 0,0,127.0,37.6 --ref2 40,30,127.004,37.597";

TEST(MapMaker, EveryPictureFormatBecomesAMapFile) {
    const fs::path dir = FreshFolder("mkmap-formats");
    const QImage picture = Picture();
    struct Format {
        const char* file;
        const char* qtFormat;
        bool keepsAlpha;
        int tolerance;  // JPEG is lossy
    };
    const Format formats[] = {
        {"scan.png", "PNG", true, 0},
        {"scan.jpg", "JPEG", false, 40},
        {"scan.tif", "TIFF", true, 0},
        {"scan.bmp", "BMP", false, 0},
    };
    for (const Format& f : formats) {
        // For formats tested without alpha the clear quarter turns opaque black first, and that
        // same source pixel becomes the expected colour below.
        QImage source = f.keepsAlpha ? picture : picture.convertToFormat(QImage::Format_RGB32);
        ASSERT_TRUE(source.save(QString::fromStdString((dir / f.file).string()), f.qtFormat, 95)) << f.file;
        // Each round writes the same out.bex, so from the second round on the maker runs with an
        // output file already in place.
        const ProgramRun run = RunTool(dir, "mkmap", std::string("--image ") + f.file + " " + kRefs + " -o out.bex");
        ASSERT_EQ(run.status, 0) << f.file << ": " << run.err;
        EXPECT_NE(run.out.find("그림 40 x 30 픽셀"), std::string::npos) << run.out;
        const QImage map = MapPicture(dir / "out.bex");
        ASSERT_EQ(map.size(), QSize(40, 30)) << f.file;
        // Compares channel by channel and leaves alpha out. A tolerance of 0 makes it an exact
        // match, so only the JPEG row is allowed to drift.
        auto near = [&](QRgb got, QRgb want) {
            return std::abs(qRed(got) - qRed(want)) <= f.tolerance && std::abs(qGreen(got) - qGreen(want)) <= f.tolerance &&
                   std::abs(qBlue(got) - qBlue(want)) <= f.tolerance;
        };
        const QRgb topLeft = f.keepsAlpha ? qRgb(255, 255, 255) : source.pixel(5, 5);  // transparency on white
        // The three probes lie well inside their areas, at least 10 pixels from the borders at x =
        // 20 and y = 15, where JPEG would blend the colours.
        EXPECT_TRUE(near(map.pixel(5, 5), topLeft)) << f.file;
        EXPECT_TRUE(near(map.pixel(5, 25), qRgb(255, 0, 0))) << f.file;
        EXPECT_TRUE(near(map.pixel(35, 5), qRgb(0, 0, 255))) << f.file;
    }
}

// A flat 2500 x 2500 PNG of a few KB becomes a 18 MB bitmap: the maker says
// so, and --colors 256 stores an 8-bit palette BMP the program reads.
TEST(MapMaker, LargeBitmapIsSaidAndColors256StoresAPaletteBmp) {
    const fs::path dir = FreshFolder("mkmap-colors");
    QImage picture(2500, 2500, QImage::Format_RGB32);
    picture.fill(qRgb(200, 220, 180));
    // The red diagonal gives the picture exactly two colours, which a palette can hold without
    // loss. The checks below read one pixel on it, (100, 100), and one off it, (100, 300).
    for (int y = 0; y < 2500; ++y) picture.setPixel(y, y, qRgb(255, 0, 0));
    ASSERT_TRUE(picture.save(QString::fromStdString((dir / "flat.png").string()), "PNG"));
    const std::string refs = " --ref1 0,0,127.0,37.6 --ref2 2500,2500,127.1,37.5";
    ProgramRun run = RunTool(dir, "mkmap", "--image flat.png" + refs + " -o full.bex");
    ASSERT_EQ(run.status, 0) << run.err;
    EXPECT_NE(run.err.find("24비트 BMP로 들어갑니다. --colors 256이면"), std::string::npos) << run.err;
    run = RunTool(dir, "mkmap", "--image flat.png --colors 256" + refs + " -o small.bex");
    ASSERT_EQ(run.status, 0) << run.err;
    // The small file must stay under two fifths of the full one. 24 bits a pixel make about 18.75
    // MB; 8 bits would make 6.25 MB, and 6.25 * 5 = 31.25 is below 18.75 * 2 = 37.5, so both 8 and
    // 4 bits pass while 24 bits fail.
    EXPECT_LT(fs::file_size(dir / "small.bex") * 5, fs::file_size(dir / "full.bex") * 2);
    const QImage map = MapPicture(dir / "small.bex");
    ASSERT_EQ(map.size(), QSize(2500, 2500));
    EXPECT_EQ(map.pixel(100, 100), qRgb(255, 0, 0));
    EXPECT_EQ(map.pixel(100, 300), qRgb(200, 220, 180));
    run = RunTool(dir, "mkmap", "--info small.bex");
    // Qt's BMP writer stores a palette of 16 colours or fewer in 4 bits.
    EXPECT_NE(run.out.find("BMP 2500 x 2500 픽셀, 4비트"), std::string::npos) << run.out;
    EXPECT_EQ(RunTool(dir, "mkmap", "--image flat.png --colors 16" + refs + " -o x.bex").status, 2);
}

TEST(MapMaker, DemoInputsMakeTheDemoMapAndInfoDescribesIt) {
    const fs::path dir = FreshFolder("mkmap-demo");
    ASSERT_EQ(RunTool(dir, "demomap", "--out a").status, 0);
    ASSERT_EQ(RunTool(dir, "demomap", "--out b").status, 0);
    // The files are compared byte for byte, so anything in the generator that varies from run to
    // run, such as a clock time or an unseeded random number, would fail here.
    for (const char* file : {"demo-map.png", "demo-map.map", "demo-marks.csv", "demo-trails.gpx", "demo-hike.gpx"})
        EXPECT_EQ(FileText(dir / "a" / file), FileText(dir / "b" / file)) << file << " differs between two runs";

    ProgramRun run = RunTool(dir, "mkmap",
                          "--ozi a/demo-map.map --marks a/demo-marks.csv --gpx a/demo-trails.gpx -o demo.bex");
    ASSERT_EQ(run.status, 0) << run.err;
    EXPECT_EQ(run.err.find("주의"), std::string::npos) << run.err;  // a clean calibration: nothing to warn about
    run = RunTool(dir, "mkmap", "--info demo.bex");
    EXPECT_EQ(run.status, 0) << run.out;
    for (const char* part : {"BMP 1200 x 1000 픽셀, 24비트", "지명 7개", "1. 보람봉", "등산로 3개",
                             "이름: 주차장, 약수터, 삼거리, 보람봉", "이상 없음"})
        EXPECT_NE(run.out.find(part), std::string::npos) << part << "\n" << run.out;
}

// Unlike MapPicture, a file that does not parse is recorded as a failure here and the header is
// returned all the same, so the failures that follow in the caller may only be consequences of
// this one.
MapFileHeader MapHeader(const fs::path& bex) {
    const std::string bytes = FileText(bex);
    MapFile file;
    const std::span<const std::uint8_t> span(reinterpret_cast<const std::uint8_t*>(bytes.data()), bytes.size());
    EXPECT_EQ(ParseMapFile(span, true, file), MapFileResult::Loaded) << bex;
    return file.header;
}

// Georeferenced inputs made with GDAL's own tools: a GeoTIFF in a Korean
// grid, points in that grid, the limit held before warping.
TEST(MapMaker, GeoreferencedPicturesAreWarpedOntoTheMapGrid) {
    // The shell returns non-zero when it does not find the command. Only gdal_translate is looked
    // for because it is the one GDAL tool this test runs itself.
    if (std::system("command -v gdal_translate >/dev/null 2>&1") != 0) GTEST_SKIP() << "GDAL's tools are not installed";
    const fs::path dir = FreshFolder("mkmap-warp");
    ASSERT_TRUE(Picture().save(QString::fromStdString((dir / "scan.png").string()), "PNG"));
    // 40 x 30 pixels of 50 m in Korea 2000 Central Belt.
    const std::string translate = "cd '" + dir.string() +
                                  "' && gdal_translate -q -of GTiff -a_srs EPSG:5186 -a_ullr 190000 560000 192000 558500 "
                                  "scan.png sheet.tif && gdal_translate -q -outsize 400 300 sheet.tif big.tif";
    // The commands are joined with &&, so a failure in any of them shows in this one status.
    // big.tif covers the same ground as sheet.tif with ten times the pixels each way.
    ASSERT_EQ(std::system(translate.c_str()), 0);

    ProgramRun run = RunTool(dir, "mkmap", "--raster sheet.tif -o sheet.bex");
    ASSERT_EQ(run.status, 0) << run.err;
    EXPECT_NE(run.out.find("EPSG:5186"), std::string::npos) << run.out;
    // The text searched for stops after the first decimal, so it accepts any error printed as 0.0
    // with more digits behind it, but not 0.1.
    EXPECT_NE(run.out.find("최대 오차 0.0"), std::string::npos) << run.out;
    const MapFileHeader h = MapHeader(dir / "sheet.bex");
    const QImage map = MapPicture(dir / "sheet.bex");
    // The grid's two corners are the reference points.
    EXPECT_EQ(h.ref1PixelX, 0);
    EXPECT_EQ(h.ref1PixelY, 0);
    // Pixel indices start at 0, so the far corner is one less than the width and the height.
    EXPECT_EQ(h.ref2PixelX, map.width() - 1);
    EXPECT_EQ(h.ref2PixelY, map.height() - 1);
    // Warping may change the width and the height a little, but the picture should keep its
    // detail: between 1080 and 1320 pixels in all, against 1200 in the sheet.
    EXPECT_NEAR(map.width() * map.height(), 40 * 30, 120);
    run = RunTool(dir, "mkmap", "--info sheet.bex --raster sheet.tif");
    EXPECT_EQ(run.status, 0) << run.err;
    EXPECT_NE(run.out.find("sheet.tif (EPSG:5186)에 대한 최대 오차: 0.0"), std::string::npos) << run.out;

    // The same sheet by three points in the grid: warped, residuals said.
    run = RunTool(dir, "mkmap",
                  "--image scan.png --crs EPSG:5186 --ref1 0,0,190025,559975 --ref2 39,29,191975,558525 "
                  "--ref3 39,0,191975,559975 -o points.bex");
    // The points name pixel centres, half a 50 m pixel in from the sheet's edge: pixel 0 lies at
    // 190000 + 25 = 190025 and pixel 39 at 190000 + 39 * 50 + 25 = 191975. They therefore describe
    // the same placement as sheet.tif, and the map must come out at the same size.
    ASSERT_EQ(run.status, 0) << run.err;
    EXPECT_NE(run.out.find("기준점 3: 0.0"), std::string::npos) << run.out;
    EXPECT_EQ(MapPicture(dir / "points.bex").size(), map.size());

    // 30 times the pixels each way would pass the map limit: refused before
    // warping, with the largest scale that fits.
    run = RunTool(dir, "mkmap", "--raster big.tif --scale 30 -o big.bex");
    // 400 x 300 is 120,000 pixels; a scale of 30 multiplies that by 900 to 108 million, over the
    // limit of 100 million. The largest scale that fits is the square root of 100,000,000 /
    // 120,000, about 28.87, hence the "28." expected in the message.
    EXPECT_EQ(run.status, 1);
    EXPECT_NE(run.err.find("최대 10000만 픽셀"), std::string::npos) << run.err;
    EXPECT_NE(run.err.find("--scale 28."), std::string::npos) << run.err;
    EXPECT_FALSE(fs::exists(dir / "big.bex"));
}

// A calibration file never makes the maker read a picture away from it,
// nor a picture whose header claims more than the map limit.
TEST(MapMaker, CalibrationPicturesAreLookedForBesideTheMapOnly) {
    const fs::path dir = FreshFolder("mkmap-ozi-paths");
    fs::create_directories(dir / "maps");
    fs::create_directories(dir / "private");
    ASSERT_TRUE(Picture().save(QString::fromStdString((dir / "private" / "secret.png").string()), "PNG"));
    // The picture beside the maps is 20 x 15 while the one in the other folder is 40 x 30, so the
    // size of a finished map tells which of the two was read.
    ASSERT_TRUE(Picture().scaled(20, 15).save(QString::fromStdString((dir / "maps" / "scan.png").string()), "PNG"));
    // Builds a calibration whose third line names the picture and whose fifth starts with the
    // datum. The points are in degrees and minutes: 37,35.82 is 37.597 and 127,0.24 is 127.004. An
    // image size of 0,0 is accepted with any picture, unlike the 400,300 in the refusals test.
    auto calibration = [](const std::string& picture, const char* datum = "WGS 84") {
        return "OziExplorer Map Data File Version 2.2\nx\n" + picture + "\n1 ,Map Code,\n" + datum +
               ",WGS 84,0,0,WGS 84\nPoint01,xy,0,0,in, deg,37,36,N,127,0,E, grid\n"
               "Point02,xy,19,14,in, deg,37,35.82,N,127,0.24,E, grid\nIWH,Map Image Width/Height,0,0\n";
    };
    // The path leads from the maps folder to a picture that does exist, so the refusal below
    // cannot come from a missing file.
    std::ofstream(dir / "maps" / "up.map") << calibration("..\\private\\secret.png");
    std::ofstream(dir / "maps" / "absolute.map") << calibration((dir / "private" / "scan.png").string());
    std::ofstream(dir / "maps" / "datum.map") << calibration("scan.png", "Bessel Somewhere");
    std::ofstream(dir / "maps" / "tokyo.map") << calibration("scan.png", "Tokyo");
    // A BMP header claiming 20,000 x 10,000 pixels in a file of 54 bytes.
    std::vector<std::uint8_t> bomb(54, 0);
    bomb[0] = 'B', bomb[1] = 'M';
    // Offset 18 holds the width and 22 the height, together 200 million pixels, twice the limit.
    // The file ends with its headers, so the size has to be refused from these numbers alone,
    // before any pixel is looked for.
    StoreLe32(&bomb[10], 54), StoreLe32(&bomb[14], 40), StoreLe32(&bomb[18], 20000), StoreLe32(&bomb[22], 10000);
    bomb[26] = 1, bomb[28] = 24;
    std::ofstream(dir / "bomb.bmp", std::ios::binary).write(reinterpret_cast<const char*>(bomb.data()), 54);

    ProgramRun run = RunTool(dir, "mkmap", "--ozi maps/up.map -o x.bex");
    EXPECT_EQ(run.status, 1);
    EXPECT_NE(run.err.find("보정 파일 옆에서 찾을 수 없습니다"), std::string::npos) << run.err;
    // The absolute path names a file that is not there; the one beside is taken.
    run = RunTool(dir, "mkmap", "--ozi maps/absolute.map -o abs.bex");
    ASSERT_EQ(run.status, 0) << run.err;
    EXPECT_EQ(MapPicture(dir / "abs.bex").size(), QSize(20, 15));
    run = RunTool(dir, "mkmap", "--ozi maps/datum.map -o x.bex");
    EXPECT_EQ(run.status, 1);
    EXPECT_NE(run.err.find("\"Bessel Somewhere\""), std::string::npos) << run.err;
    // The Tokyo datum moves the points some hundreds of metres in Korea.
    run = RunTool(dir, "mkmap", "--ozi maps/tokyo.map -o tokyo.bex");
    ASSERT_EQ(run.status, 0) << run.err;
    const MapFileHeader tokyo = MapHeader(dir / "tokyo.bex");
    // The distance is taken in degrees from the first calibration point. A datum that was ignored
    // would give 0 and fail the lower bound, while a shift applied wrongly by a large amount would
    // pass 0.01, roughly a kilometre.
    EXPECT_GT(std::hypot(tokyo.ref1Lon - 127.0, tokyo.ref1Lat - 37.6), 0.002);
    EXPECT_LT(std::hypot(tokyo.ref1Lon - 127.0, tokyo.ref1Lat - 37.6), 0.01);
    run = RunTool(dir, "mkmap", "--image bomb.bmp " + std::string(kRefs) + " -o x.bex");
    EXPECT_EQ(run.status, 1);
    EXPECT_NE(run.err.find("20000 x 10000 픽셀로 너무 큽니다 (최대 10000만 픽셀)"), std::string::npos) << run.err;
    // The three refused runs above all name x.bex as output, so this single check covers them
    // together.
    EXPECT_FALSE(fs::exists(dir / "x.bex"));
}

TEST(MapMaker, RefusalsSayWhatIsWrong) {
    const fs::path dir = FreshFolder("mkmap-refusals");
    ASSERT_TRUE(Picture().save(QString::fromStdString((dir / "scan.png").string()), "PNG"));
    std::ofstream(dir / "bad.csv") << "이름,경도,위도\n백운대,37.65,126.97\n";
    std::ofstream(dir / "bad.gpx") << "<gpx><trk><trkseg><trkpt lat=\"37.6\"/></trkseg></trk></gpx>";
    std::ofstream(dir / "other-size.map")
        << "OziExplorer Map Data File Version 2.2\nx\nscan.png\n1 ,Map Code,\nWGS 84,WGS 84,0,0,WGS 84\n"
           "Point01,xy,0,0,in, deg,37,36,N,127,0,E, grid\nPoint02,xy,40,30,in, deg,37,35.82,N,127,0.24,E, grid\n"
           "IWH,Map Image Width/Height,400,300\n";
    // A complete and valid set of arguments. Cases that start from it add one fault each, so the
    // refusal can only be about that fault.
    const std::string good = std::string("--image scan.png ") + kRefs;
    std::vector<std::uint8_t> cut = WriteMapFile({});
    cut.resize(300);
    std::ofstream(dir / "cut.bex", std::ios::binary).write(reinterpret_cast<const char*>(cut.data()), 300);
    // Two sparse files of 2 GB: a header claiming a picture of 2 GB, which
    // is garbage in one and a 4 x 3 picture in the other. Neither may be read whole.
    for (const bool withPicture : {false, true}) {
        std::vector<std::uint8_t> huge = WriteMapFile({});
        huge.resize(kMapHeaderBytes + kBmpHeadersBytes, 0);
        // The claimed bitmap length matches the length the file is given below, so a comparison of
        // header and file size finds nothing wrong and the refusal has to come from the bitmap
        // itself.
        StoreLe32(&huge[map_layout::kBitmapBytes], 2'000'000'000u);
        if (withPicture) {
            std::uint8_t* bmp = &huge[kMapHeaderBytes];
            bmp[0] = 'B', bmp[1] = 'M';
            // A 4 x 3 picture at 24 bits needs rows of 12 bytes, 36 bytes in all, against the
            // 2,000,000,000 claimed.
            StoreLe32(bmp + 14, 40), StoreLe32(bmp + 18, 4), StoreLe32(bmp + 22, 3), bmp[28] = 24;
        }
        const fs::path hugePath = dir / (withPicture ? "huge-picture.bex" : "huge.bex");
        std::ofstream(hugePath, std::ios::binary).write(reinterpret_cast<const char*>(huge.data()), huge.size());
        // Only the headers are written; extending the file fills the rest with zeros, which takes
        // hardly any disk space where sparse files are supported. The stream above is a temporary
        // and closes at the end of its statement, so the headers are written out before the file
        // is extended.
        fs::resize_file(hugePath, kMapHeaderBytes + 2'000'000'000ull);
    }

    struct Case {
        const char* legend;
        std::string args;
        int status;
        const char* inMessage;
    };
    // Status 2 is expected where options are missing, malformed or at odds with each other, and 1
    // where the options can be read but what they name or hold cannot be used.
    const Case cases[] = {
        {"no arguments", "", 2, "-o"},
        {"unknown option", good + " -o x.bex --zoom 2", 2, "--zoom"},
        {"malformed reference", "--image scan.png --ref1 0,0,127 --ref2 40,30,127.004,37.597 -o x.bex", 2, "X,Y"},
        {"one reference only", "--image scan.png --ref1 0,0,127.0,37.6 -o x.bex", 2, "기준점"},
        {"both calibrations", good + " --ozi other-size.map -o x.bex", 2, "함께"},
        {"a system without points", "--image scan.png --crs EPSG:5186 -o x.bex", 2, "--crs"},
        {"a point skipped", "--image scan.png --ref1 0,0,127,37.6 --ref3 4,4,127.1,37.5 -o x.bex", 2, "--ref3 앞의"},
        {"unknown system", "--image scan.png --crs EPSG:999999 --ref1 0,0,1,1 --ref2 5,5,9,9 -o x.bex", 1,
         "EPSG:999999"},
        {"raster without georeference", "--raster scan.png -o x.bex", 1, "지오레퍼런스"},
        {"missing picture", "--image none.png " + std::string(kRefs) + " -o x.bex", 1, "none.png"},
        {"not a picture", "--image bad.csv " + std::string(kRefs) + " -o x.bex", 1, "그림을 읽을 수 없습니다"},
        {"references share a column", "--image scan.png --ref1 5,0,127.0,37.6 --ref2 5,30,127.004,37.597 -o x.bex",
         1, "서로 달라야"},
        {"marks with swapped columns", good + " --marks bad.csv -o x.bex", 1, "2번째 줄"},
        {"gpx point without lon", good + " --gpx bad.gpx -o x.bex", 1, "lat, lon"},
        {"calibration of another size", "--ozi other-size.map -o x.bex", 1, "400 x 300"},
        {"output over the input", good + " -o scan.png", 2, "같습니다"},
        {"info of a cut file", "--info cut.bex", 1, "432바이트 중 300바이트"},
        {"info of 2 GB without a picture", "--info huge.bex", 1, "BMP 파일이 아닙니다"},
        {"info of a 4 x 3 picture claiming 2 GB", "--info huge-picture.bex", 1, "훨씬 깁니다"},
    };
    for (const Case& c : cases) {
        const ProgramRun run = RunTool(dir, "mkmap", c.args);
        EXPECT_EQ(run.status, c.status) << c.legend << "\n" << run.err;
        // Both streams are searched, so a case does not depend on which of them carries the
        // message.
        EXPECT_NE((run.err + run.out).find(c.inMessage), std::string::npos) << c.legend << "\n" << run.err << run.out;
        // Nothing removes x.bex between cases, so if one case leaves it behind the later ones fail
        // here as well; the first failure names the culprit.
        EXPECT_FALSE(fs::exists(dir / "x.bex")) << c.legend << " left a file";
    }
    // Bytes 1 to 3 of a PNG file spell its name, so a map written over scan.png by the "output
    // over the input" case would show here.
    EXPECT_EQ(FileText(dir / "scan.png").substr(1, 3), "PNG");  // the input was not overwritten
    EXPECT_EQ(RunTool(dir, "mkmap", "--help").status, 0);
}

}  // namespace
