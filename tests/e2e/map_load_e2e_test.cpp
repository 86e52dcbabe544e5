// Loading maps in the real program, scripted and offscreen: every standard
// BMP kind reaches the screen pixel for pixel, and every damaged file is
// refused with its message while the map loaded before stays drawn.
#include <gtest/gtest.h>

#include <QImage>

#include <filesystem>
#include <string>
#include <vector>

#include "map/maker/map_writer.h"
#include "map/map_file.h"
#include "support/bmp_variants.h"
#include "support/map_fixtures.h"
#include "tests/e2e/process_rig.h"

namespace {

namespace fs = std::filesystem;

constexpr int kSide = 120;  // px of the test pictures, drawn at the window's top-left at zoom 1

// A map of `bitmap` whose reference points lie far outside the window, so
// that nothing is drawn over the picture's visible part.
std::vector<std::uint8_t> MapOf(const std::vector<std::uint8_t>& bitmap) {
    MapFileContent c;
    c.ref1PixelX = 1000, c.ref1PixelY = 1000, c.ref1Lon = 127.0, c.ref1Lat = 37.5;
    c.ref2PixelX = 2000, c.ref2PixelY = 2000, c.ref2Lon = 127.1, c.ref2Lat = 37.4;
    c.bitmap = bitmap;
    return WriteMapFile(c);
}

std::string Save(const fs::path& dir, const std::string& name, const std::vector<std::uint8_t>& bytes) {
    const fs::path path = dir / "root" / name;
    EXPECT_TRUE(SaveFileBytes(path.string(), bytes));
    return path.string();
}

// A load as the user does it: the notice (when a map is there), the file,
// and OK on whatever message follows.
std::string LoadScript(const std::string& path) {
    return "answer ok\nanswer-file " + path + "\nanswer ok\ncommand 40009\nwait 50\n";
}

QRgb Pixel(const QImage& shot, int x, int y) { return shot.pixel(x, y) & 0xFFFFFF; }

// Points of the four quadrants below the command bar and clear of the
// cross-hair at the window centre.
const int kProbes[][2] = {{30, 35}, {90, 35}, {30, 85}, {90, 85}};

TEST(MapLoadE2E, EveryBmpKindIsDrawnAsItWasStored) {
    const fs::path dir = FreshFolder("map-bmp-kinds");
    std::string script = "resize 240 268\n";
    const std::vector<BmpVariant> variants = BmpVariants(kSide, kSide);
    for (const BmpVariant& v : variants) {
        script += LoadScript(Save(dir, v.name + ".bex", MapOf(v.bytes)));
        script += "screenshot " + (dir / (v.name + ".png")).string() + "\n";
    }
    const ProgramRun run = RunProgram(dir, script + "quit\n");
    ASSERT_EQ(run.status, 0) << run.err;
    EXPECT_EQ(run.out.find("읽어오기 오류"), std::string::npos) << run.out;
    for (const BmpVariant& v : variants) {
        const QImage shot(QString::fromStdString((dir / (v.name + ".png")).string()));
        ASSERT_FALSE(shot.isNull()) << v.name;
        for (const auto& p : kProbes)
            EXPECT_EQ(Pixel(shot, p[0], p[1]), VariantColour(v.name, kSide, kSide, p[0], p[1]) & 0xFFFFFF)
                << v.name << " at " << p[0] << "," << p[1];
    }
    // One hike, one track file: only the first map starts it.
    int trackFiles = 0;
    for (const auto& entry : fs::directory_iterator(dir / "root"))
        if (entry.path().extension() == ".bxt") ++trackFiles;
    EXPECT_EQ(trackFiles, 1);
}

TEST(MapLoadE2E, DamagedFilesAreRefusedAndTheEarlierMapStaysDrawn) {
    const fs::path dir = FreshFolder("map-refusals");
    const std::vector<BmpVariant> variants = BmpVariants(kSide, kSide);
    std::vector<std::uint8_t> notBmp = MapOf(variants.front().bytes);
    notBmp[kMapHeaderBytes + 1] = 'X';

    struct Refusal {
        std::string name;
        std::vector<std::uint8_t> bytes;
        std::string message;
    };
    std::vector<Refusal> refusals = {{"not-bmp.bex", notBmp, "message 에러: 읽어오기 오류"}};
    for (const DamagedMap& d : DamagedMaps()) {
        const MapFileMessage m = MessageFor(static_cast<MapFileResult>(d.expected));
        refusals.push_back({std::string(d.legend) + ".bex", d.bytes, std::string("message ") + m.caption + ": " + m.text});
    }

    std::string script = "resize 240 268\n" + LoadScript(Save(dir, "good.bex", MapOf(variants[8].bytes))) +
                         "screenshot " + (dir / "good.png").string() + "\n";
    for (std::size_t i = 0; i < refusals.size(); ++i) {
        script += LoadScript(Save(dir, refusals[i].name, refusals[i].bytes));
        script += "screenshot " + (dir / ("refused" + std::to_string(i) + ".png")).string() + "\n";
    }
    script += "answer-file " + (dir / "root" / "missing.bex").string() + "\nanswer ok\nanswer ok\ncommand 40009\n";
    const ProgramRun run = RunProgram(dir, script + "quit\n");
    ASSERT_EQ(run.status, 0) << run.err;

    // The messages come in the order of the loads.
    std::size_t at = 0;
    for (const Refusal& r : refusals) {
        at = run.out.find(r.message, at);
        ASSERT_NE(at, std::string::npos) << r.name << " should show " << r.message << "\n" << run.out;
        ++at;
    }
    EXPECT_NE(run.out.find("message 에러: bex파일열기 실패", at), std::string::npos) << run.out;

    const QImage good(QString::fromStdString((dir / "good.png").string()));
    ASSERT_FALSE(good.isNull());
    for (std::size_t i = 0; i < refusals.size(); ++i) {
        const QImage shot(QString::fromStdString((dir / ("refused" + std::to_string(i) + ".png")).string()));
        ASSERT_FALSE(shot.isNull()) << refusals[i].name;
        for (const auto& p : kProbes)
            EXPECT_EQ(Pixel(shot, p[0], p[1]), Pixel(good, p[0], p[1])) << refusals[i].name << " lost the map";
    }
}

}  // namespace
