// Every command of the main window once, in one scripted run of the real
// program: each does what it is there for, in the order given.
#include <gtest/gtest.h>

#include <QImage>

#include <filesystem>
#include <fstream>
#include <regex>
#include <sstream>
#include <string>
#include <vector>

#include "core/cp949.h"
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

// The log lines from "dialog-open ID" to its "dialog-close", both included.
std::vector<std::string> DialogBlock(const std::string& out, int id) {
    std::vector<std::string> block;
    std::istringstream lines(out);
    bool in = false;
    for (std::string line; std::getline(lines, line);) {
        if (line == "dialog-open " + std::to_string(id)) in = true;
        if (!in) continue;
        block.push_back(line);
        if (line.rfind("dialog-close " + std::to_string(id) + " ", 0) == 0) break;
    }
    return block;
}

// Whether a device of the built-in table or gpsd is there depends on the
// machine: its mark is left open.
std::string WithoutPresence(std::string line) {
    if (line.find("링크") != std::string::npos) return line;
    static const std::regex mark(" \\((있음|없음)\\)$");
    return std::regex_replace(line, mark, " (?)");
}

}  // namespace

TEST(CommandTableE2E, EveryCommandDoesItsJob) {
    const fs::path dir = FreshFolder("command-table");
    const std::string map = SaveGreyMap(dir);
    const fs::path screenOff = dir / "program" / "ScreenOff.exe";
    std::ofstream(screenOff) << "#!/bin/sh\n";
    fs::permissions(screenOff, fs::perms::owner_all);
    // Settings unlike the built-in ones, so that dialog 107 shows the file: an
    // interval of 7 shows 5, 2 shows 3, the folder is matched ignoring case.
    const fs::path config = dir / "program" / "VornekaA.cfg";
    const std::string configLine = "COM3:,19200,0,1,0,1,0,7,2,maps,E";
    std::ofstream(config, std::ios::binary) << configLine;
    fs::create_directory(dir / "root" / "Maps");
    const fs::path receiver = dir / "no-receiver";
    fs::create_symlink(receiver, dir / "program" / "COM3:");
    // Preset names at the first and last entry of each group of dialog 108.
    const fs::path names = dir / "program" / "VornekaApost.txt";
    {
        std::string lines;
        for (int i = 0; i < 58; ++i) {
            const bool named = i == 0 || i == 12 || i == 13 || i == 27 || i == 28 || i == 42 || i == 43 || i == 57;
            lines += (named ? Cp949FromUtf8("봉" + std::to_string(i)) : std::string()) + "\n";
        }
        std::ofstream(names, std::ios::binary) << lines;
    }
    const std::string namesBefore = FileText(names);
    const fs::file_time_type namesWritten = fs::last_write_time(names);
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
        {"command 40011\ncontrols\npress 2\n", {"dialog-open 107", "dialog-close 107 0"}},
        {"command 40048\ncontrols\npress 2\n", {"dialog-open 108", "dialog-close 108 0"}},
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

    // 40011: every control of dialog 107 with the values of the file; Cancel
    // leaves the file byte for byte.
    std::vector<std::string> settings = {
        "dialog-open 107",
        "control -1 static - Port",
        "control -1 static - Baud Rate",
        "control 1003 combo - COM3:",
    };
    const char* const devices[] = {"/dev/ttyUSB0", "/dev/ttyACM0", "", "/dev/ttyS0", "/dev/ttyUSB1",
                                   "/dev/ttyACM1", "/dev/rfcomm1", "/dev/ttyS1", "/dev/serial0"};
    for (int i = 0; i < 9; ++i) {
        const std::string port = "COM" + std::to_string(i + 1) + ":  ";
        settings.push_back("item 1003 " + std::to_string(i) + (i == 2 ? " * " : " - ") + port +
                           (i == 2 ? "링크 → " + receiver.string() + " (없음)" : std::string(devices[i]) + " (?)"));
    }
    settings.push_back("item 1003 9 - GPSD:  gpsd 127.0.0.1:2947 (?)");
    const std::vector<std::string> rest = {
        "control 1004 combo - 19200", "item 1004 0 - 4800", "item 1004 1 - 9600", "item 1004 2 * 19200",
        "item 1004 3 - 38400",
        "control 3017 check off 화면 자동이동", "control 3018 check on 방향키 사용가능",
        "control 3022 check off 기존궤적 읽을 때 등록지점 포함", "control 3021 check on 지도 읽을 때 등산로 포함",
        "control 3023 check off 설정지점 접근시 소리냄",
        "control -1 static - 화면 표시간격", "control 3019 combo - 5"};
    settings.insert(settings.end(), rest.begin(), rest.end());
    const char* const intervals[] = {"1", "3", "5", "10", "15", "20", "25", "30", "60"};
    for (int i = 0; i < 9; ++i) {
        settings.push_back("item 3019 " + std::to_string(i) + (i == 2 ? " * " : " - ") + intervals[i]);
    }
    settings.push_back("control -1 static - 행점 간격");
    settings.push_back("control -1 static - 기존궤적 읽기");
    settings.push_back("control 3020 combo - 3");
    for (int i = 0; i < 9; ++i) {
        settings.push_back("item 3020 " + std::to_string(i) + (i == 1 ? " * " : " - ") + intervals[i]);
    }
    const std::vector<std::string> tail = {
        "control -1 static - 행점 간격", "control -1 static - 저장장소", "control 1005 combo - Maps",
        "item 1005 0 - \\", "item 1005 1 * Maps", "control 1 button - OK", "control 2 button - Cancel",
        "dialog-close 107 0"};
    settings.insert(settings.end(), tail.begin(), tail.end());
    std::vector<std::string> shown = DialogBlock(out, 107);
    for (std::string& line : shown) line = WithoutPresence(line);
    EXPECT_EQ(shown, settings);
    EXPECT_EQ(FileText(config), configLine);

    // 40048: dialog 108 as the editor, every group in its list, "수정" and
    // "종료"; closing without a change leaves the names file untouched.
    std::vector<std::string> editor = {"dialog-open 108", "control -1 static - 등록명칭", "control 1002 edit -"};
    const struct {
        int list, first, count;
    } groups[] = {{1025, 0, 13}, {1027, 13, 15}, {1028, 28, 15}, {1029, 43, 15}};
    for (const auto& g : groups) {
        editor.push_back("control " + std::to_string(g.list) + " list -");
        for (int k = 0; k < g.count; ++k) {
            const int entry = g.first + k;
            const bool named = k == 0 || k == g.count - 1;
            editor.push_back("item " + std::to_string(g.list) + " " + std::to_string(k) + " -" +
                             (named ? " 봉" + std::to_string(entry) : std::string()));
        }
    }
    editor.insert(editor.end(), {"control 1 button - 수정", "control 2 button - 종료", "dialog-close 108 0"});
    EXPECT_EQ(DialogBlock(out, 108), editor);
    // 40012 before any fix refused and opened nothing: dialog 108 opened once,
    // as the editor.
    std::size_t opened108 = 0;
    for (std::size_t at = 0; (at = out.find("dialog-open 108\n", at)) != std::string::npos; ++at) ++opened108;
    EXPECT_EQ(opened108, 1u) << out;
    EXPECT_EQ(FileText(names), namesBefore);
    EXPECT_EQ(fs::last_write_time(names), namesWritten);

    // 40100 changed the picture.
    const QImage before = Shot(shot("before-zoom.png")), zoomed = Shot(shot("zoomed-in.png"));
    ASSERT_FALSE(before.isNull());
    EXPECT_NE(before, zoomed);
    // 40135 drew the target's black square at the window centre.
    const QImage target = Shot(shot("target.png"));
    ASSERT_FALSE(target.isNull());
    EXPECT_EQ(target.pixel(120, 134) & 0xFFFFFF, 0x000000u);
    // 40007 and "저장후 종료": the track file, in the configured folder found
    // ignoring case, ends with its end line.
    EXPECT_TRUE(FileText(dir / "root" / "Maps" / "Vorneka-200903122135.bxt").ends_with(kTrackEnd));
}
