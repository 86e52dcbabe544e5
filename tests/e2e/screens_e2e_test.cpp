// The hike information screens in the real program, read through the
// script's `texts` as a user reads them: the demo hike is walked twice, the
// first walk read back as the earlier track of the second, and the summary,
// the altitude profile (with a tap for the earlier track) and the trail
// progress list and graphic are opened on the way.
#include <gtest/gtest.h>

#include <csignal>
#include <filesystem>
#include <regex>
#include <sstream>
#include <string>
#include <vector>

#include "tests/e2e/process_rig.h"
#include "tests/e2e/program_run.h"

namespace {

namespace fs = std::filesystem;

std::string Tool(const std::string& name) {
    return std::string(VORNEKA_BINARY_DIR) + "/tools/" + name + "/vorneka-" + name;
}

// The demo map in dir/root and the first `count` points of its hike.
std::string MakeDemo(const fs::path& dir, std::size_t count) {
    const fs::path in = dir / "inputs";
    const std::string map = (dir / "root" / "demo.bex").string();
    const std::string command = "QT_QPA_PLATFORM=offscreen '" + Tool("demomap") + "' --out '" + in.string() +
                                "' >/dev/null 2>&1 && '" + Tool("mkmap") + "' --ozi '" + (in / "demo-map.map").string() +
                                "' --marks '" + (in / "demo-marks.csv").string() + "' --gpx '" +
                                (in / "demo-trails.gpx").string() + "' -o '" + map + "' >/dev/null 2>&1";
    EXPECT_EQ(std::system(command.c_str()), 0);
    std::istringstream hike(ReadWholeFile(in / "demo-hike.gpx"));
    std::ofstream gpx(dir / "hike.gpx");
    std::size_t points = 0;
    for (std::string line; std::getline(hike, line);) {
        if (line.find("<trkpt") != std::string::npos && points++ >= count) continue;
        gpx << line << "\n";
    }
    return map;
}

// Runs one walk of the hike with `script` around it.
ProgramRun Walk(const fs::path& dir, const std::string& script, const std::string& name) {
    const pid_t sim = StartProcess({BuiltTool("sim"), "--pty", (dir / "program").string(), "--rate", "50",
                                    "--drain-timeout", "5", (dir / "hike.gpx").string()},
                                   dir, "sim-" + name);
    EXPECT_TRUE(WaitForPath(dir / "program" / "COM1:"));
    const ProgramRun run = RunProgram(dir, script, false, name);
    ::kill(sim, SIGTERM);  // the walk need not be sent to its end
    WaitProcess(sim, dir, "sim-" + name);
    std::error_code ignored;
    fs::remove(dir / "program" / "COM1:", ignored);
    return run;
}

// The log lines of one opening of dialog `id`, from its dialog-open line up
// to its dialog-close line.
std::vector<std::string> Opening(const std::string& out, int id, int nth = 1) {
    std::istringstream lines(out);
    std::vector<std::string> kept;
    bool inside = false;
    int seen = 0;
    for (std::string line; std::getline(lines, line);) {
        if (line == "dialog-open " + std::to_string(id) && ++seen == nth) inside = true;
        if (inside) kept.push_back(line);
        if (inside && line.rfind("dialog-close " + std::to_string(id), 0) == 0) break;
    }
    return kept;
}

// The first line of `lines` matching `pattern` in full, or "".
std::string Find(const std::vector<std::string>& lines, const std::string& pattern) {
    const std::regex re(pattern);
    for (const std::string& l : lines)
        if (std::regex_match(l, re)) return l;
    return "";
}

TEST(ScreensE2E, WalkingTheDemoHikeShowsEveryScreen) {
    const fs::path dir = FreshFolder("screens-walk");
    const std::string map = MakeDemo(dir, 400);
    std::ofstream(dir / "program" / "VornekaA.cfg") << "COM1:,4800,1,1,1,1,1,1,1,\\,E";

    // The first walk leaves its track file: the second reads it back.
    ProgramRun first = Walk(dir, "answer-file " + map + "\ncommand 40009\nwait-fixes 300 60000\nquit\n", "first");
    ASSERT_EQ(first.status, 0) << first.err;
    fs::path track;
    for (const auto& entry : fs::directory_iterator(dir / "root"))
        if (entry.path().filename().string().rfind("Vorneka-", 0) == 0) track = entry.path();
    ASSERT_FALSE(track.empty());
    const fs::path earlier = dir / "root" / "earlier.bxt";
    fs::rename(track, earlier);

    const std::string shots = (dir / "shot-").string();
    const ProgramRun run = Walk(dir,
                                "answer-file " + map + "\ncommand 40009\nwait-fixes 20 60000\n"
                                "answer-file " + earlier.string() + "\ncommand 40008\nwait-fixes 300 60000\n"
                                "command 40036\nwait 100\ntexts\nscreenshot " + shots + "130.png\npress 1\n"
                                "command 40038\nwait 100\ntexts\ntap 120 200\nwait 100\ntexts\ntap 120 200\nwait 100\n"
                                "texts\nscreenshot " + shots + "131.png\npress 1\n"
                                "command 40040\nwait 100\ntexts\ntap 120 27\nwait 200\ntexts\n"
                                "screenshot " + shots + "132.png\npress 1\nquit\n",
                                "second");
    ASSERT_EQ(run.status, 0) << run.err << run.out;

    // The summary: the title, sixteen lines in the list, counts of the walk
    // and of the earlier track, lengths above zero.
    const auto summary = Opening(run.out, 130);
    EXPECT_EQ(Find(summary, "text 1 5 이모 저모"), "text 1 5 이모 저모");
    EXPECT_NE(Find(summary, "text \\d+ \\d+ 현재시각  \\(오(전|후)\\) \\d+시 \\d+분\\(System\\)"), "");
    EXPECT_NE(Find(summary, "text \\d+ \\d+ 산행시간  0시간 \\d+분 \\d+초"), "");
    EXPECT_NE(Find(summary, "text \\d+ \\d+ 경      도  127도 \\d\\d분 \\d\\d\\.\\d\\d초"), "");
    EXPECT_NE(Find(summary, "text \\d+ \\d+ 산행거리  0\\.[1-9]km\\(3D\\), 0\\.[1-9]km\\(2D\\)"), "")
        << ::testing::PrintToString(summary);
    EXPECT_NE(Find(summary, "text \\d+ \\d+ 행점갯수  [1-9]\\d+ / [1-9]\\d+개\\([1-9]\\d+/[1-9]\\d*개\\)"), "");
    EXPECT_NE(Find(summary, "text \\d+ \\d+ 전지잔량  .*"), "");
    EXPECT_NE(Find(summary, "text \\d+ \\d+ 프로그램SRAM잔량  \\d+\\.\\dMB"), "");

    // The profile: the hike's frame and lines; the first tap the earlier
    // track with its legend, the second (the only earlier track shown)
    // nothing more.
    const auto profile = Opening(run.out, 131);
    EXPECT_EQ(Find(profile, "text 30 3 수평거리\\(2D\\)기준"), "text 30 3 수평거리(2D)기준");
    EXPECT_NE(Find(profile, "text 3 \\d+ 최고고도 \\d+m, 최저고도 \\d+m"), "");
    EXPECT_NE(Find(profile, "text 3 \\d+ 수평산행거리\\(2D\\)  0\\.[1-9]km"), "");
    EXPECT_NE(Find(profile, "text 165 \\d+ 20m이내"), "");
    int legends = 0;
    for (const std::string& l : profile) legends += l.find("20m이내") != std::string::npos;
    EXPECT_EQ(legends, 2);  // the texts after the first tap and, unchanged, after the second

    // The trail progress list and the graphic a tap on its page opens: no
    // trail is selected, so the list is empty and the graphic has its title.
    const auto list = Opening(run.out, 130, 2);
    ASSERT_FALSE(list.empty());
    EXPECT_EQ(list[1], "text 1 5 선택등산로 상황");
    const auto graphic = Opening(run.out, 132);
    ASSERT_GE(graphic.size(), 2u) << run.out;
    EXPECT_EQ(graphic[1], "text 1 5 선택등산로 상황");
    for (const char* name : {"130", "131", "132"}) EXPECT_TRUE(fs::exists(shots + name + ".png")) << name;
}

}  // namespace
