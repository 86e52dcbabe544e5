/*
 * Runs the whole program in fresh folders under small scripts and checks what it logs, how it
 * exits, which files it writes and how large its screenshots are. RunProgram waits for the end of
 * a run, while StartProgram and WaitProcess let two instances overlap. A script that cannot carry
 * out an action ends the run with a non-zero status and names the line on standard error, so a
 * status of 0 also shows that the actions before quit were possible.
 */
#include <gtest/gtest.h>

#include <QImage>

#include <chrono>
#include <thread>

#include "tests/e2e/process_rig.h"

// The first run finds no configuration and writes the default line. The second reads a line whose
// folder is "..", warns about it, and leaves the file as the user had it.
TEST(WindowE2E, FirstStartWritesTheDefaultConfigurationAndTheSecondReadsIt) {
    const auto dir = FreshFolder("config");
    ProgramRun first = RunProgram(dir, "wait 100\nquit\n", "first");
    ASSERT_EQ(first.status, 0) << first.err;
    EXPECT_EQ(FileText(dir / "program" / "VornekaA.cfg"), "COM1:,4800,1,0,1,1,1,5,1,\\,E");
    EXPECT_EQ(WithoutPortMessages(first.out), "");  // nothing to say on a first start

    // A folder that names a path is refused when the file is read.
    std::ofstream(dir / "program" / "VornekaA.cfg", std::ios::trunc) << "COM2:,9600,1,0,1,1,0,10,1,..,E";
    ProgramRun second = RunProgram(dir, "quit\n", "second");
    ASSERT_EQ(second.status, 0) << second.err;
    EXPECT_NE(second.out.find("message 확인: 저장장소 이름이 올바르지 않아"), std::string::npos) << second.out;
    EXPECT_EQ(FileText(dir / "program" / "VornekaA.cfg"), "COM2:,9600,1,0,1,1,0,10,1,..,E");
}

// The first instance runs in the background and its wait of 4000 ms keeps it alive while the
// second starts. The second gives up with 255 and logs nothing; its only trace is the "foreground"
// line in the log of the first.
TEST(WindowE2E, ASecondInstanceExitsWith255) {
    const auto dir = FreshFolder("instance");
    // The first has a dialog open when the second starts: the second brings
    // them to the front.
    const pid_t first = StartProgram(dir, "command 40003\nwait 4000\nquit\n", "first");
    // The first instance is up once it has written its configuration file.
    for (int i = 0; i < 200 && !std::filesystem::exists(dir / "program" / "VornekaA.cfg"); ++i)
        std::this_thread::sleep_for(std::chrono::milliseconds(25));
    // The configuration file may be written before the script has opened dialog 109. This pause
    // lets the dialog come up, since the log must show it open before "foreground".
    std::this_thread::sleep_for(std::chrono::milliseconds(300));
    ProgramRun second = RunProgram(dir, "quit\n", "second");
    EXPECT_EQ(second.status, 255);
    EXPECT_EQ(second.out, "");
    // The first instance has to be collected before its log is read, and the limit of 60 s keeps a
    // hanging program from blocking the tests.
    const ProgramRun firstRun = WaitProcess(first, dir, "first", std::chrono::seconds(60));
    EXPECT_EQ(firstRun.status, 0) << firstRun.err;
    EXPECT_NE(firstRun.out.find("dialog-open 109\nforeground\n"), std::string::npos) << firstRun.out;
}

TEST(WindowE2E, ScreenOffButtonIsGreyedWithoutTheProgram) {
    const auto dir = FreshFolder("screenoff");
    // This script needs no quit: its first action fails and that ends the run.
    ProgramRun greyed = RunProgram(dir, "command 40130\n", "greyed");
    EXPECT_NE(greyed.status, 0);
    EXPECT_NE(greyed.err.find("script line 1: button 40130 is greyed"), std::string::npos) << greyed.err;

    const auto program = dir / "program" / "ScreenOff.exe";
    // A shell script that does nothing stands in for the real program. It must be in place before
    // the next start and needs the execute permission set below.
    std::ofstream(program) << "#!/bin/sh\nexit 0\n";
    std::filesystem::permissions(program, std::filesystem::perms::owner_all);
    ProgramRun launched = RunProgram(dir, "command 40130\nquit\n", "launched");
    ASSERT_EQ(launched.status, 0) << launched.err;
    EXPECT_NE(launched.out.find("launch " + program.string()), std::string::npos) << launched.out;
}

// Dialog 109 waits for its press, but the two messages are answered with "ok" although the script
// has no action for them. The line starting with # is a comment and leaves nothing in the log.
TEST(WindowE2E, MenuCommandsDialogsAndMessagesAreLogged) {
    const auto dir = FreshFolder("commands");
    ProgramRun run = RunProgram(dir,
                                "# the about box closes with its OK\n"
                                "command 40003\n"
                                "press 1\n"
                                "command 40008\n"
                                "command 40012\n"
                                "wait 200\n"
                                "quit\n");
    ASSERT_EQ(run.status, 0) << run.err;
    EXPECT_EQ(WithoutPortMessages(run.out),
              "dialog-open 109\n"
              "dialog-close 109 1\n"
              "message 확인: 지도파일이 열려있지 않습니다\n"
              "answer ok\n"
              "message 확인: 좌표값이 없어 등록불가\n"
              "answer ok\n");
}

TEST(WindowE2E, ActionsThatCannotRunFailTheScript) {
    struct Case {
        const char* script;
        const char* error;
        const char* legend;
    };
    static const Case cases[] = {
        {"press 1\n", "script line 1: no dialog is open", "no dialog"},
        {"command 40011\nselect 4242 0\n", "script line 2: dialog 107 has no control 4242", "no such control"},
        {"command 40011\nselect 1004 9\n", "script line 2: list 1004 has no entry 9", "no such entry"},
        {"wait-fixes 1 100\n", "script line 1: fewer than 1 fixes were recorded in time", "a wait times out"},
        {"jump 1 2\n", "line 1: unknown action \"jump\"", "not an action"},
        {"key left\nkey pgup\n", "script line 2: unknown key \"pgup\"", "a key without a name"},
        {"command 40007\nwait 500\ntap 10 10\n", "script line 3: the program ended before this action",
         "the exit command ends the program"},
    };
    for (const Case& c : cases) {
        const auto dir = FreshFolder("fail");
        ProgramRun run = RunProgram(dir, c.script);
        EXPECT_NE(run.status, 0) << c.legend;
        // A substring is enough here, so the error may have text before or after it.
        EXPECT_NE(run.err.find(c.error), std::string::npos) << c.legend << ": " << run.err;
    }
}

TEST(WindowE2E, ScreenshotsFollowTheWindowSize) {
    const auto dir = FreshFolder("resize");
    const auto small = dir / "small.png", large = dir / "large.png";
    ProgramRun run = RunProgram(dir, "screenshot " + small.string() + "\nresize 320 400\nwait 50\nscreenshot " +
                                         large.string() + "\nquit\n");
    ASSERT_EQ(run.status, 0) << run.err;
    // Repaints after the first do not try the receiver link again.
    std::size_t reports = 0;
    for (std::size_t at = run.out.find("통신포트 열기 실패"); at != std::string::npos;
         at = run.out.find("통신포트 열기 실패", at + 1))
        ++reports;
    // One report at most, because only the first paint may try the port. The count may also be 0,
    // so a machine where the port opens passes too.
    EXPECT_LE(reports, 1u) << run.out;
    // The client area and the soft-key bar of 26 px below it.
    EXPECT_EQ(QImage(QString::fromStdString(small.string())).size(), QSize(240, 294));
    const QImage shot(QString::fromStdString(large.string()));
    // 400 px of client area and 26 px of bar make 426; the first picture is 268 and 26, which
    // makes 294.
    EXPECT_EQ(shot.size(), QSize(320, 426));
    // The cross-hair runs through the new centre.
    EXPECT_EQ(shot.pixel(10, 200) & 0xFFFFFF, 0u);
    EXPECT_EQ(shot.pixel(160, 300) & 0xFFFFFF, 0u);
}
