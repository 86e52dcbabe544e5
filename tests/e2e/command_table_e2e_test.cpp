// Every command of the main window once, in one scripted run of the real
// program: each does what it is there for, in the order given.
#include <gtest/gtest.h>

#include <QImage>

#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "gps/track_format.h"
#include "map/maker/map_writer.h"
#include "tests/e2e/process_rig.h"

namespace {

namespace fs = std::filesystem;

std::string SaveGreyMap(const fs::path& dir) {
    MapFileContent c;
    c.ref1PixelX = 0, c.ref1PixelY = 0, c.ref1Lon = 127.0, c.ref1Lat = 37.6;
    c.ref2PixelX = 400, c.ref2PixelY = 400, c.ref2Lon = 127.04, c.ref2Lat = 37.56;
    const std::vector<std::uint8_t> bitmap =
        MakeBmp24(400, 400, [](std::int32_t x, std::int32_t y) { return (x / 20 + y / 20) % 2 ? 0xC0C0C0u : 0x808080u; });
    c.bitmap = bitmap;
    c.trail = {MapTrailVertex{127.004, 37.59, 1, ""}, MapTrailVertex{127.02, 37.58, 1, ""}};
    const fs::path path = dir / "root" / "grey.bex";
    EXPECT_TRUE(SaveFileBytes(path.string(), WriteMapFile(c)));
    return path.string();
}

QImage Shot(const fs::path& path) { return QImage(QString::fromStdString(path.string())); }

}  // namespace

TEST(CommandTableE2E, EveryCommandDoesItsJob) {
    const fs::path dir = FreshFolder("command-table");
    const std::string map = SaveGreyMap(dir);
    const fs::path screenOff = dir / "program" / "ScreenOff.exe";
    std::ofstream(screenOff) << "#!/bin/sh\n";
    fs::permissions(screenOff, fs::perms::owner_all);
    auto shot = [&](const char* name) { return (dir / name).string(); };

    // Each step, and the log lines it must give in this order.
    struct Step {
        std::string script;
        std::vector<std::string> logged;
    };
    const std::vector<Step> steps = {
        {"clock 2009-03-12 21:35:07\nresize 240 268\nwait 300\n", {}},
        {"command 40008\n", {"message 확인: 지도파일이 열려있지 않습니다"}},
        {"command 40047\n", {"message 확인: 기존궤적이 없습니다."}},
        {"command 40012\nwait 300\n", {"message 확인: 좌표값이 없어 등록불가"}},
        {"answer-file " + map + "\ncommand 40009\nwait 300\n", {"file-dialog Vorneka Map File(*.bex)"}},
        {"answer no\ncommand 40016\n", {"message 확인: 제1기준점을 변경하겠습니까?", "answer no"}},
        {"answer no\ncommand 40017\n", {"message 확인: 제2기준점을 변경하겠습니까?", "answer no"}},
        {"screenshot " + shot("before-zoom.png") + "\ncommand 40100\nwait 100\nscreenshot " + shot("zoomed-in.png") +
             "\ncommand 40110\nwait 100\n",
         {}},
        {"command 40135\nwait 100\nscreenshot " + shot("target.png") + "\ncommand 40135\nwait 100\n", {}},
        {"command 40042\ncommand 40042\n", {}},
        {"command 40130\n", {"launch " + screenOff.string()}},
        {"command 40003\npress 1\n", {"dialog-open 109", "dialog-close 109 1"}},
        {"command 40011\npress 2\n", {"dialog-open 107", "dialog-close 107 0"}},
        {"command 40048\npress 2\n", {"dialog-open 108"}},
        {"command 40036\npress 1\n", {"dialog-open 130", "dialog-close 130 1"}},
        {"command 40038\npress 1\n", {"dialog-open 131", "dialog-close 131 1"}},
        {"command 40040\npress 1\n", {"dialog-open 130", "dialog-close 130 1"}},
        {"command 40140\npress 1\n", {"dialog-open 129", "dialog-close 129 1"}},
        {"command 40007\npress 1018\n", {"dialog-open 128", "dialog-close 128 1"}},
    };
    std::string script;
    for (const Step& s : steps) script += s.script;
    const ProgramRun run = RunProgram(dir, script);
    ASSERT_EQ(run.status, 0) << run.err << run.out;

    const std::string out = WithoutPortMessages(run.out);
    std::size_t at = 0;
    for (const Step& s : steps) {
        for (const std::string& line : s.logged) {
            SCOPED_TRACE(s.script);
            const std::size_t found = out.find(line + "\n", at);
            ASSERT_NE(found, std::string::npos) << "missing, or out of order: " << line << "\n" << out;
            at = found + line.size();
        }
    }

    // 40100 changed the picture.
    const QImage before = Shot(shot("before-zoom.png")), zoomed = Shot(shot("zoomed-in.png"));
    ASSERT_FALSE(before.isNull());
    EXPECT_NE(before, zoomed);
    // 40135 drew the target's black square at the window centre.
    const QImage target = Shot(shot("target.png"));
    ASSERT_FALSE(target.isNull());
    EXPECT_EQ(target.pixel(120, 134) & 0xFFFFFF, 0x000000u);
    // 40007 and "저장후 종료": the track file ends with its end line.
    EXPECT_TRUE(FileText(dir / "root" / "Vorneka-200903122135.bxt").ends_with(kTrackEnd));
}
