// Measuring mode in the real program, scripted and offscreen: the strokes
// are measured on the map's scale, a kilometre passed during a move gets its
// square where it was passed, and the lift marks the end of the path.
#include <gtest/gtest.h>

#include <QImage>

#include <filesystem>
#include <string>
#include <vector>

#include "map/maker/map_writer.h"
#include "tests/e2e/process_rig.h"

namespace {

namespace fs = std::filesystem;

constexpr QRgb kMapGrey = 0xC0C0C0;

QRgb At(const QImage& shot, int x, int y) { return shot.pixel(x, y) & 0xFFFFFF; }

// A plain grey map at 8 m a pixel north to south (a degree of latitude is
// 111177.45 m), so that 75 px of a vertical stroke measure 600 m.
std::string SaveMeasuringMap(const fs::path& dir) {
    constexpr double kDegreesPerPixel = 8.0 / 111177.45;
    MapFileContent c;
    c.ref1PixelX = 0, c.ref1PixelY = 0, c.ref1Lon = 127.0, c.ref1Lat = 37.6;
    c.ref2PixelX = 1000, c.ref2PixelY = 1000;
    c.ref2Lon = 127.0 + 1000 * kDegreesPerPixel;
    c.ref2Lat = 37.6 - 1000 * kDegreesPerPixel;
    const std::vector<std::uint8_t> bitmap =
        MakeBmp24(1000, 1000, [](std::int32_t, std::int32_t) { return kMapGrey; });
    c.bitmap = bitmap;
    const fs::path path = dir / "root" / "measure.bex";
    EXPECT_TRUE(SaveFileBytes(path.string(), WriteMapFile(c)));
    return path.string();
}

TEST(MeasureE2E, KilometreSquaresFallWhereTheTotalPassesAKilometre) {
    const fs::path dir = FreshFolder("measure");
    const std::string map = SaveMeasuringMap(dir);
    const fs::path shot = dir / "measured.png";
    // The first move only sets the starting point; -> 135: 600 m, no
    // kilometre; -> 210: 1200 m, the first kilometre passed there; -> 240:
    // 1440 m, lifted there.
    const std::string script = "resize 240 268\nanswer-file " + map +
                               "\ncommand 40009\nwait 100\ncommand 40042\n"
                               "down 80 60\nmove 80 60\nmove 80 135\nmove 80 210\nmove 80 240\nup 80 240\n"
                               "screenshot " + shot.string() + "\nquit\n";
    const ProgramRun run = RunProgram(dir, script);
    ASSERT_EQ(run.status, 0) << run.err << run.out;
    const QImage image(QString::fromStdString(shot.string()));
    ASSERT_FALSE(image.isNull());

    EXPECT_EQ(At(image, 60, 90), kMapGrey);  // the map itself
    // No square where the total was 600 m: only the small circle of the move.
    EXPECT_EQ(At(image, 77, 132), kMapGrey);
    EXPECT_EQ(At(image, 78, 133), 0x000000u);  // the circle's outline
    // The kilometre square at 1200 m and the end square at the lift, drawn
    // with the window's default black pen and white brush.
    EXPECT_EQ(At(image, 77, 207), 0x000000u);
    EXPECT_EQ(At(image, 82, 212), 0x000000u);
    EXPECT_EQ(At(image, 77, 237), 0x000000u);
    EXPECT_EQ(At(image, 79, 239), 0xFFFFFFu);  // the lift square covers the last circle
}

}  // namespace
