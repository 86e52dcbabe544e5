// Point registration, the name store editor and the registered point list,
// driven through the real window by scripts.
#include <gtest/gtest.h>

#include <signal.h>

#include <algorithm>
#include <regex>

#include "core/cp949.h"
#include "core/text.h"
#include "tests/e2e/process_rig.h"
#include "map/maker/map_writer.h"
#include "support/map_fixtures.h"

TEST(PointDialogsE2E, ControlsReadTheOpenDialogAndAClosedDialogIsGoneForTheNextLine) {
    const auto dir = FreshFolder("controls");
    ProgramRun run = RunProgram(dir,
                                "command 40140\n"
                                "controls\n"
                                "press 1\n"
                                "command 40140\n"
                                "press 1\n"
                                "quit\n");
    ASSERT_EQ(run.status, 0) << run.err;
    EXPECT_EQ(WithoutPortMessages(run.out),
              "dialog-open 129\n"
              "control -1 static - 등록지점 목록\n"
              "control 1019 list -\n"
              "dialog-close 129 1\n"
              "dialog-open 129\n"
              "dialog-close 129 1\n");
}

TEST(PointDialogsE2E, ControlsWithoutADialogFailsAfterWaiting) {
    const auto dir = FreshFolder("controls-none");
    ProgramRun run = RunProgram(dir, "controls\n");
    EXPECT_EQ(run.status, 1);
    EXPECT_NE(run.err.find("script line 1: no dialog is open"), std::string::npos) << run.err;
}

namespace {

bool Has(const std::string& out, const std::string& line) {
    for (const std::string& l : TextLines(out)) {
        if (l == line) return true;
    }
    return false;
}

}  // namespace

// A walking receiver on COM1:, a map loaded, then three registrations: one
// cancelled, "P01", a typed Korean name with a comma and one past the limits
// (a character CP949 cannot hold, 41 characters that need 82 bytes); the list
// shows them.
TEST(PointDialogsE2E, RegistrationNamesThePointWritesItsLineAndTheListShowsIt) {
    const std::filesystem::path dir = FreshFolder("register");
    const std::filesystem::path program = dir / "program", root = dir / "root";
    std::ofstream(program / "VornekaA.cfg") << "COM1:,4800,1,0,1,1,1,1,1,\\,E";
    {
        std::ofstream names(program / "VornekaApost.txt", std::ios::binary);
        names << Cp949FromUtf8("정상\n") << "n1\n";
    }
    ASSERT_TRUE(SaveFileBytes((root / "hike.bex").string(), WalkMapBytes()));
    const pid_t sim = StartWalkingReceiver(dir, {"--start", "2009-03-12 13:35:07"});
    ASSERT_TRUE(WaitForPath(program / "COM1:"));
    const std::string shots = (dir / "shot").string();
    std::string longName;
    for (int i = 0; i < 40; ++i) longName += "가";
    const std::string script = "clock 2009-03-12 21:35:07\n"
                               "answer-file " + (root / "hike.bex").string() + "\nanswer ok\ncommand 40009\n"
                               "wait-fixes 5 20000\n"
                               "command 40012\n"
                               "select 1025 1\n"
                               "press 2\n"
                               "command 40012\n"
                               "select 1025 1\n"
                               "select 1025 2\n"
                               "controls\n"
                               "select 1025 0\n"
                               "press 1\n"
                               "select 1025 1\n"
                               "press 1\n"
                               "command 40012\n"
                               "type 1002 샘터,약수\n"
                               "screenshot " + shots + "-108.png\n"
                               "press 1\n"
                               "command 40012\n"
                               "type 1002 😀" + longName + "\n"
                               "press 1\n"
                               "wait-fixes 15 20000\n"
                               "command 40140\n"
                               "controls\n"
                               "screenshot " + shots + "-129.png\n"
                               "press 1\n"
                               "quit\n";
    const ProgramRun run = RunProgram(dir, script);
    ::kill(sim, SIGTERM);
    WaitProcess(sim, dir, "sim");
    ASSERT_EQ(run.status, 0) << run.out << run.err;

    // The first dialog was cancelled: the second gives "P01" again.
    EXPECT_TRUE(Has(run.out, "control 1002 edit - P01정상")) << run.out;
    EXPECT_TRUE(Has(run.out, "item 1025 0 - (지우기)")) << run.out;
    EXPECT_TRUE(Has(run.out, "item 1025 2 * 정상")) << run.out;
    EXPECT_TRUE(Has(run.out, "item 1027 0 -")) << run.out;
    EXPECT_TRUE(Has(run.out, "dialog-close 108 0")) << run.out;

    std::vector<std::string> points;
    for (const std::string& line : TextLines(FileText(root / "Vorneka-200903122135.bxt"))) {
        if (line.rfind("p,", 0) == 0) points.push_back(line);
    }
    ASSERT_EQ(points.size(), 3u) << run.out;
    const std::string typed = Cp949FromUtf8("샘터，약수");
    EXPECT_NE(points[0].find(",P01,0,0,0"), std::string::npos) << points[0];
    EXPECT_NE(points[1].find("," + typed + ",0,0,0"), std::string::npos) << points[1];
    EXPECT_EQ(std::count(points[1].begin(), points[1].end(), ','), 9) << "the comma of the name is not a field";
    // "?" for the emoji, then as many whole characters as fit in 63 bytes.
    const std::string cut = "?" + Cp949FromUtf8(longName.substr(0, 31 * std::string("가").size()));
    ASSERT_EQ(cut.size(), 63u);
    EXPECT_NE(points[2].find("," + cut + ",0,0,0"), std::string::npos) << points[2];

    // The list: registration order, "HH:MM(hh:mm) name".
    std::vector<std::string> items;
    for (const std::string& line : TextLines(run.out)) {
        if (line.rfind("item 1019 ", 0) == 0) items.push_back(line);
    }
    ASSERT_EQ(items.size(), 3u) << run.out;
    // The receiver's clock runs an hour ahead of the hike start.
    EXPECT_TRUE(std::regex_match(items[0], std::regex("item 1019 0 - 22:3[5-9]\\(01:0[0-9]\\) P01"))) << items[0];
    EXPECT_TRUE(std::regex_match(items[1], std::regex("item 1019 1 - 22:3[5-9]\\(01:0[0-9]\\) 샘터，약수")))
        << items[1];
    EXPECT_NE(items[2].find(") ?" + longName.substr(0, 31 * std::string("가").size())), std::string::npos) << items[2];
}

// The editor: a choice, a change shown at once in its list, the file of 58
// lines written on "종료" and only then; the entry kept for the next opening;
// a read-only names file is reported and kept; a missing one is created.
TEST(PointDialogsE2E, NameEditorChangesAnEntryAndWritesTheFileOnlyAfterAChange) {
    const std::filesystem::path dir = FreshFolder("editor");
    const std::filesystem::path names = dir / "program" / "VornekaApost.txt";
    std::ofstream(names, std::ios::binary) << Cp949FromUtf8("정상\n고개\n샘\n");
    const std::string before = FileText(names);
    const std::string shots = (dir / "shot").string();
    ProgramRun run = RunProgram(dir,
                                "command 40048\n"
                                "press 2\n"
                                "command 40048\n"
                                "select 1027 1\n"
                                "type 1002 대피소\n"
                                "press 1\n"
                                "controls\n"
                                "press 2\n"
                                "command 40048\n"
                                "type 1002 쉼터\n"
                                "press 1\n"
                                "screenshot " + shots + "-editor.png\n"
                                "press 2\n"
                                "quit\n");
    ASSERT_EQ(run.status, 0) << run.err;
    EXPECT_TRUE(Has(run.out, "dialog-close 108 0")) << run.out;
    EXPECT_TRUE(Has(run.out, "control 1 button - 수정")) << run.out;
    EXPECT_TRUE(Has(run.out, "control 2 button - 종료")) << run.out;
    EXPECT_TRUE(Has(run.out, "item 1027 1 - 대피소")) << "the list shows the change at once\n" << run.out;
    const std::vector<std::string> lines = TextLines(FileText(names));
    ASSERT_EQ(lines.size(), 58u);
    EXPECT_EQ(lines[0], Cp949FromUtf8("정상"));
    EXPECT_EQ(lines[2], Cp949FromUtf8("샘"));
    EXPECT_EQ(lines[14], Cp949FromUtf8("쉼터")) << "the second opening kept entry 14";
    EXPECT_EQ(lines[57], "");
    EXPECT_NE(before, FileText(names));

    // Read-only: told, the file stays as it was.
    const std::string saved = FileText(names);
    std::filesystem::permissions(names, std::filesystem::perms::owner_read);
    run = RunProgram(dir, "command 40048\nselect 1025 0\ntype 1002 바뀜\npress 1\nanswer ok\npress 2\nquit\n", "readonly");
    std::filesystem::permissions(names, std::filesystem::perms::owner_read | std::filesystem::perms::owner_write);
    ASSERT_EQ(run.status, 0) << run.err;
    EXPECT_NE(run.out.find("message 에러: 명칭화일(VornekaApost.txt)을 저장하지 못했습니다."), std::string::npos)
        << run.out;
    EXPECT_EQ(FileText(names), saved);

    // Not a file (a folder in its place): told at the start, and left alone
    // by an editor closed without a change.
    std::filesystem::remove(names);
    std::filesystem::create_directory(names);
    run = RunProgram(dir, "command 40048\npress 2\nquit\n", "unreadable");
    ASSERT_EQ(run.status, 0) << run.err;
    EXPECT_EQ(WithoutPortMessages(run.out).rfind("message 에러: 명칭화일(VornekaApost.txt)이 일반 화일이 아니거나", 0), 0u)
        << run.out;
    EXPECT_TRUE(std::filesystem::is_directory(names));
    std::filesystem::remove(names);

    // Missing: the editor starts empty and its first save writes all 58 lines.
    run = RunProgram(dir, "command 40048\nselect 1029 14\ntype 1002 끝\npress 1\npress 2\nquit\n", "missing");
    ASSERT_EQ(run.status, 0) << run.err;
    EXPECT_EQ(run.out.find("message 에러"), std::string::npos) << run.out;
    EXPECT_EQ(FileText(names), std::string(57, '\n') + Cp949FromUtf8("끝\n"));
}
