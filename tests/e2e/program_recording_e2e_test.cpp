// The program, scripted and offscreen, reading the simulator on a
// pseudo-terminal linked as COM1: in its program folder: the first map
// starts the track file, the fixes go into it, and the earlier-track
// commands answer through the file dialog.
#include <gtest/gtest.h>

#include <algorithm>
#include <clocale>

#include "core/text.h"
#include "tests/e2e/process_rig.h"
#include "map/maker/map_writer.h"
#include "support/map_fixtures.h"

TEST(ProgramRecordingE2E, SimulatorOnComOneIsRecordedAfterTheFirstMap) {
    const std::filesystem::path dir = FreshFolder("gps-recording");
    const std::filesystem::path program = dir / "program", root = dir / "root";
    // trackInterval 1, everything else as the default line.
    std::ofstream(program / "VornekaA.cfg") << "COM1:,4800,1,0,1,1,1,1,1,\\,E";

    ASSERT_TRUE(SaveFileBytes((root / "hike.bex").string(), WalkMapBytes()));
    std::ofstream(root / "other.txt") << "not a track\n";
    {
        std::ofstream earlier(root / "earlier.bxt");
        earlier << "Vorneka Version 1.0\nSafe and Joyful Climbing !! Start !!\n\n"
                   "t,126.950000,37.550000,2009-03-01,10:00:00,500.0,0.9\n";
    }

    // Ten fixes a second for 30 seconds, along a walk.
    const pid_t sim = StartWalkingReceiver(dir);
    ASSERT_TRUE(WaitForPath(program / "COM1:"));
    const std::string track = (root / "Vorneka-200903122135.bxt").string();
    const std::string script = "clock 2009-03-12 21:35:07\n"
                               "answer-file " + (root / "hike.bex").string() + "\nanswer ok\ncommand 40009\n"
                               "wait-fixes 20 20000\n"
                               "answer-file " + track + "\ncommand 40008\n"
                               "answer-file " + (root / "other.txt").string() + "\ncommand 40008\n"
                               "answer-file " + (root / "earlier.bxt").string() + "\ncommand 40008\n"
                               "answer yes\ncommand 40047\n"
                               "command 40047\n"
                               "quit\n";
    // Under a locale with a decimal comma (Qt takes the process locale from
    // the environment), the track file still has decimal points.
    const locale_t comma = ::newlocale(LC_NUMERIC_MASK, "de_DE.UTF-8", nullptr);
    const bool commaLocale = comma != nullptr;
    if (commaLocale) ::freelocale(comma);
    if (commaLocale) ::setenv("LC_ALL", "de_DE.UTF-8", 1);
    const ProgramRun run = RunProgram(dir, script);
    if (commaLocale) ::unsetenv("LC_ALL");
    ::kill(sim, SIGTERM);
    WaitProcess(sim, dir, "sim");
    ASSERT_EQ(run.status, 0) << run.out << run.err;

    const std::vector<std::string> expected = {
        "message 에러: 현재 기록중인 파일입니다",
        "message 에러: Vorneka 파일이 아닙니다.",
        "message 확인: 기존궤적을 제거하겠습니까?",
        "message 확인: 기존궤적이 없습니다.",
    };
    std::vector<std::string> messages = LoggedMessages(run.out);
    // The map loader may add its own notice; the GPS messages come in this order.
    std::vector<std::string> gps;
    for (const std::string& m : messages) {
        if (std::find(expected.begin(), expected.end(), m) != expected.end()) gps.push_back(m);
    }
    EXPECT_EQ(gps, expected) << run.out;
    // When the hike ends, the log says what was received and why any was refused.
    const std::size_t counts = run.err.find("vorneka: 읽은 줄 ");
    ASSERT_NE(counts, std::string::npos) << run.err;
    EXPECT_NE(run.err.find("거부한 이유: 위치 없음 0, 좌표 0 0, 상태 V 0, 2008년 전 0, 날짜 0, 길이 0, 체크섬 0", counts),
              std::string::npos)
        << run.err;

    const std::vector<std::string> lines = ReadLines(track);
    ASSERT_GE(lines.size(), 3u + 20u) << run.out;
    EXPECT_EQ(lines[0], "Vorneka Version 1.0");
    EXPECT_EQ(lines[1], "Safe and Joyful Climbing !! Start !!");
    EXPECT_EQ(lines[2], "");
    // The fixes in order: the walk goes north-east, so neither coordinate
    // ever goes back (at ten fixes a second a step is below the sixth decimal).
    double lastLon = 0, lastLat = 0;
    for (std::size_t i = 3; i < lines.size(); ++i) {
        double lon = 0, lat = 0;
        ASSERT_EQ(std::count(lines[i].begin(), lines[i].end(), ','), 6) << lines[i];
        ASSERT_EQ(std::sscanf(lines[i].c_str(), "t,%lf,%lf,2009-", &lon, &lat), 2) << lines[i];
        EXPECT_GE(lon, lastLon);
        EXPECT_GE(lat, lastLat);
        lastLon = lon, lastLat = lat;
    }
    double firstLon = 0, firstLat = 0;
    std::sscanf(lines[3].c_str(), "t,%lf,%lf,", &firstLon, &firstLat);
    EXPECT_GT(lastLon, firstLon);
}
