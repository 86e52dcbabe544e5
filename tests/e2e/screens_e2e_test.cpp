// The hike information screens in the real program, read through the
// script's `texts` as a user reads them: the demo hike is walked twice up
// to an unnamed vertex of the main trail, the first walk read back as the
// earlier track of the second; at the end of the second the trail is
// selected by a long press on the walker, and the summary, the altitude
// profile (with taps for the earlier track) and the trail progress list and
// graphic are opened.
#include <gtest/gtest.h>

#include <QImage>

#include <csignal>
#include <filesystem>
#include <regex>
#include <sstream>
#include <string>
#include <vector>

#include "tests/e2e/process_rig.h"

namespace {

namespace fs = std::filesystem;

// The demo map in dir/root and the first `count` points of its hike.
std::string MakeDemo(const fs::path& dir, std::size_t count) {
    const std::string map = MakeDemoMap(dir);
    std::istringstream hike(FileText(dir / "inputs" / "demo-hike.gpx"));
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
    const ProgramRun run = RunProgram(dir, script, name);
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

// The demo hike passes within a metre of the eleventh vertex of the main
// trail (unnamed, between the car park and the spring) at its 379th point.
constexpr std::size_t kHikeToVertex11 = 379;

TEST(ScreensE2E, WalkingTheDemoHikeShowsEveryScreen) {
    const fs::path dir = FreshFolder("screens-walk");
    const std::string map = MakeDemo(dir, kHikeToVertex11);
    std::ofstream(dir / "program" / "VornekaA.cfg") << "COM1:,4800,1,1,1,1,1,1,1,\\,E";

    // The first walk leaves its track file, up to the vertex: the second
    // reads it back, so that the earlier track ends where the walker stands.
    ProgramRun first =
        Walk(dir, "answer-file " + map + "\ncommand 40009\nwait-fixes 350 60000\nwait 2500\nquit\n", "first");
    ASSERT_EQ(first.status, 0) << first.err;
    fs::path track;
    for (const auto& entry : fs::directory_iterator(dir / "root"))
        if (entry.path().filename().string().rfind("Vorneka-", 0) == 0) track = entry.path();
    ASSERT_FALSE(track.empty());
    const fs::path earlier = dir / "root" / "earlier.bxt";
    fs::rename(track, earlier);

    // Once the last fix is in, the view follows the walker at the window
    // centre, on the vertex: a long press there selects the main trail.
    const std::string shots = (dir / "shot-").string();
    const ProgramRun run = Walk(dir,
                                "answer-file " + map + "\ncommand 40009\nwait-fixes 20 60000\n"
                                "answer-file " + earlier.string() + "\ncommand 40008\nwait-fixes 350 60000\n"
                                "wait 2500\ncommand 40110\nwait 200\n"
                                "down 120 134\nwait 1300\npress 1026\nup 120 134\nwait 200\ntexts\n"
                                "command 40036\nwait 100\ntexts\nscreenshot " + shots + "130.png\npress 1\n"
                                "command 40038\nwait 100\ntexts\nscreenshot " + shots + "131.png\n"
                                "tap 120 200\nwait 100\ntexts\nscreenshot " + shots + "131-earlier.png\n"
                                "tap 120 200\nwait 100\ntexts\npress 1\n"
                                "command 40040\nwait 100\ntexts\nscreenshot " + shots + "130-trail.png\n"
                                "tap 120 27\nwait 200\ntexts\nscreenshot " + shots + "132.png\npress 1\nquit\n",
                                "second");
    ASSERT_EQ(run.status, 0) << run.err << run.out;
    ASSERT_NE(run.out.find("dialog-close 133 1"), std::string::npos) << "the trail was not offered\n" << run.out;

    // With no dialog open, texts reads the window: the map's names of the
    // car park and the spring, drawn by its repaint after the selection.
    const std::size_t selected = run.out.find("dialog-close 133 1");
    const std::string window = run.out.substr(selected, run.out.find("dialog-open 130") - selected);
    EXPECT_TRUE(std::regex_search(window, std::regex("\ntext \\d+ \\d+ 주차장\n"))) << window;
    EXPECT_TRUE(std::regex_search(window, std::regex("\ntext \\d+ \\d+ 약수터\n"))) << window;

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
    // The earlier track ends where the walker stands: its last points are
    // red circles at the right end of the plot, clear of the legend.
    const QImage earlierShot(QString::fromStdString(shots + "131-earlier.png"));
    ASSERT_FALSE(earlierShot.isNull());
    int red = 0;
    for (int y = 0; y < earlierShot.height() - 120; ++y)
        for (int x = 180; x < earlierShot.width(); ++x) red += (earlierShot.pixel(x, y) & 0xFFFFFF) == 0xFF0000;
    EXPECT_GT(red, 30);

    // The trail progress list: forward from the unnamed nearest vertex down
    // to the car park, in reverse up past the spring and the junction to the
    // summit, the lines in the list's order.
    const auto list = Opening(run.out, 130, 2);
    ASSERT_GE(list.size(), 2u) << run.out;
    EXPECT_EQ(list[1], "text 1 5 선택등산로 상황");
    std::vector<std::string> listed;
    const std::regex listLine("text \\d+ -?\\d+ (.*)");
    for (std::size_t i = 2; i < list.size(); ++i) {  // up to the graphic the tap opens
        std::smatch m;
        if (!std::regex_match(list[i], m, listLine)) break;
        listed.push_back(m[1]);
    }
    const std::vector<std::string> expected{
        "\\(순방향\\)",   "   0\\.4\\d km  \\(종착점\\)주차장",  "   0\\.00 km  \\(최근점\\)", "", "",
        "\\(역방향\\)",   "   0\\.6\\d km  약수터",                "   1\\.4\\d km  삼거리",
        "   2\\.[56]\\d km  \\(시작점\\)보람봉",
    };
    ASSERT_EQ(listed.size(), expected.size()) << ::testing::PrintToString(listed);
    for (std::size_t i = 0; i < expected.size(); ++i)
        EXPECT_TRUE(std::regex_match(listed[i], std::regex(expected[i]))) << i << ": " << listed[i];

    // The graphic a tap beside the list opens: the same distances beside the
    // nearest vertex, the ends and the named vertices.
    const auto graphic = Opening(run.out, 132);
    ASSERT_GE(graphic.size(), 2u) << run.out;
    EXPECT_EQ(graphic[1], "text 1 5 선택등산로 상황");
    for (const char* label : {"0\\.00km", "0\\.4\\dkm주차장", "0\\.6\\dkm약수터", "1\\.4\\dkm삼거리", "2\\.[56]\\dkm보람봉"})
        EXPECT_NE(Find(graphic, std::string("text -?\\d+ -?\\d+ ") + label), "") << label << "\n"
                                                                              << ::testing::PrintToString(graphic);
    for (const char* name : {"130", "131", "131-earlier", "130-trail", "132"})
        EXPECT_TRUE(fs::exists(shots + name + ".png")) << name;
}

}  // namespace
