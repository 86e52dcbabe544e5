/*
 * Runs built programs as child processes in folders set up for each case and judges them from
 * outside by exit status, output text and the files left behind. The settings tests write a
 * configuration line, drive dialog 107 through a script of commands, then compare both the log and
 * the bytes of VornekaA.cfg. Port messages are filtered from the logs that are matched, so those
 * expectations do not depend on a serial port. The last tests start ScreenOff.exe without a
 * display and a copied program under a home folder of its own.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "tests/e2e/process_rig.h"

namespace {

// Puts the program's path in front of the split words, so a table row can give a whole command
// line as one string.
ProgramRun RunWithArguments(const std::filesystem::path& dir, const std::string& arguments) {
    std::vector<std::string> argv = Words(arguments);
    argv.insert(argv.begin(), BuiltProgram());
    return RunProcess(argv, dir, {}, "args");
}

}  // namespace

TEST(OptionsE2E, UnknownOptionsAreRefusedWithTheUsageText) {
    const auto dir = FreshFolder("options");
    // Legend: arguments, status, what standard output or error starts with.
    struct Case {
        const char* arguments;
        int status;
        const char* out;
        const char* err;
    };
    // The two --scale rows cover both spellings of an option with a value and both ends of the
    // range: 9 lies above 8, 0.4 below 0.5. In the -platform row only "stray" is refused, so the
    // option and its value must have been accepted before it.
    static const Case kCases[] = {
        {"--help", 0, "사용법: vorneka", ""},
        {"-h", 0, "사용법: vorneka", ""},
        {"--version", 0, "VornekaA v1.63\n", ""},
        {"--bogus", 2, "", "vorneka: 알 수 없는 옵션입니다: --bogus\n(도움말: vorneka --help)\n"},
        {"-platform offscreen stray", 2, "", "vorneka: 알 수 없는 인자입니다: stray\n"},
        {"--root", 2, "", "vorneka: --root 다음에 값이 필요합니다\n"},
        {"--scale 9", 2, "", "vorneka: --scale 값은 0.5에서 8 사이의 수라야 합니다\n"},
        {"--scale=0.4", 2, "", "vorneka: --scale 값은 0.5에서 8 사이의 수라야 합니다\n"},
        {"--script /nonexistent/script.txt", 2, "", "vorneka: 스크립트를 읽을 수 없습니다: /nonexistent/script.txt\n"},
    };
    for (const Case& c : kCases) {
        const ProgramRun run = RunWithArguments(dir, c.arguments);
        EXPECT_EQ(run.status, c.status) << c.arguments;
        // rfind with position 0 can match only at the very start, so this is a prefix test: the
        // usage text may go on after the part in the table. An empty expected text matches
        // anything, which leaves standard error unchecked in the rows with status 0.
        EXPECT_EQ(run.out.rfind(c.out, 0), 0u) << c.arguments << "\n" << run.out;
        EXPECT_EQ(run.err.rfind(c.err, 0), 0u) << c.arguments << "\n" << run.err;
        // The prefix test above proves nothing for an empty text, so a refusal is checked here to
        // print nothing at all on standard output.
        if (*c.out == '\0') {
            EXPECT_EQ(run.out, "") << c.arguments;
        }
    }
}

namespace {

// A program folder holding `line` as its configuration and a storage root
// with the folder "Storage Card".
std::filesystem::path SettingsFolder(const std::string& name, const std::string& line) {
    const auto dir = FreshFolder(name);
    std::filesystem::create_directories(dir / "root" / "Storage Card");
    // The stream is a temporary, closed at the end of this statement, so the line is complete on
    // disk before the program starts. No line end is written, and the tests compare the file with
    // the bare line. The folder "program" is not made here and must already exist.
    std::ofstream(dir / "program" / "VornekaA.cfg", std::ios::binary) << line;
    return dir;
}

}  // namespace

TEST(SettingsE2E, OkWritesTheChosenLineByteForByte) {
    const auto dir = SettingsFolder("settings-ok", "COM3:,9600,0,1,0,1,0,7,2,storage card,E");
    // The script changes four fields of the line: 9600 becomes 19200, the fourth field goes from 1
    // to 0, the seventh from 0 to 1 and the ninth from 2 to 60. "press 1" accepts the dialog,
    // which the log shows as "dialog-close 107 1"; Cancel is 2 and closes with 0.
    const ProgramRun run = RunProgram(dir,
                                      "command 40011\n"
                                      "screenshot " + (dir / "dialog-107.png").string() + "\n"
                                      "select 1004 2\n"   // 19200: the port is reopened
                                      "check 3018 0\n"
                                      "check 3023 1\n"
                                      "select 3020 8\n"
                                      "press 1\n"
                                      "wait 100\n"
                                      "quit\n");
    ASSERT_EQ(run.status, 0) << run.err;
    EXPECT_EQ(WithoutPortMessages(run.out), "dialog-open 107\ndialog-close 107 1\n");
    // 7 was shown as 5 and is saved as 5; the folder as the list spells it.
    EXPECT_EQ(FileText(dir / "program" / "VornekaA.cfg"), "COM3:,19200,0,0,0,1,1,5,60,Storage Card,E");
    // The port failed at the start and again after the change: told each time it was opened.
    std::size_t told = 0;
    // Counts in the unfiltered output, because WithoutPortMessages would take away the very
    // messages wanted here. Each search resumes one byte after the last hit, so no message is
    // counted twice.
    for (std::size_t at = run.out.find("통신포트 열기 실패"); at != std::string::npos;
         at = run.out.find("통신포트 열기 실패", at + 1))
        ++told;
    EXPECT_EQ(told, 2u) << run.out;
    EXPECT_TRUE(std::filesystem::exists(dir / "dialog-107.png"));
}

TEST(SettingsE2E, CancelAndRefusalsLeaveTheFileAsItWas) {
    // Legend: name, configuration line, script, the log, the file afterwards.
    struct Case {
        const char* name;
        const char* line;
        const char* script;
        const char* log;
    };
    // The first row changes two controls before Cancel, so a dialog that saved its edits early
    // would be caught. In the second row "Gone" is missing because SettingsFolder makes only
    // "Storage Card"; the warning comes after the dialog has opened, and Cancel must still keep
    // the name in the file.
    static const Case kCases[] = {
        {"settings-cancel", "COM1:,4800,1,0,1,1,1,5,1,\\,E", "command 40011\ncheck 3017 0\nselect 1003 9\npress 2\nquit\n",
         "dialog-open 107\ndialog-close 107 0\n"},
        {"settings-vanished", "COM1:,4800,1,0,1,1,1,5,1,Gone,E", "command 40011\npress 2\nquit\n",
         "dialog-open 107\n"
         "message 확인: 저장장소 폴더 \"Gone\"가 없습니다.\n그대로 두면 궤적을 저장할 수 없으니 저장장소를 다시 "
         "고르십시오.\n"
         "answer ok\n"
         "dialog-close 107 0\n"},
    };
    for (const Case& c : kCases) {
        const auto dir = SettingsFolder(c.name, c.line);
        const ProgramRun run = RunProgram(dir, c.script);
        ASSERT_EQ(run.status, 0) << c.name << run.err;
        EXPECT_EQ(WithoutPortMessages(run.out), c.log) << c.name;
        EXPECT_EQ(FileText(dir / "program" / "VornekaA.cfg"), c.line) << c.name;
    }
}

TEST(SettingsE2E, OkWithoutAFolderTakesTheRootAndSaysSo) {
    const auto dir = SettingsFolder("settings-nofolder", "COM1:,4800,1,0,1,1,1,5,1,Gone,E");
    const ProgramRun run = RunProgram(dir, "command 40011\npress 1\nquit\n");
    ASSERT_EQ(run.status, 0) << run.err;
    // Searched for rather than compared whole, since the log also holds the warning about the
    // missing folder that comes when the dialog opens.
    EXPECT_NE(WithoutPortMessages(run.out).find("message 확인: 저장장소를 고르지 않아 루트(\\)에 저장합니다.\n"
                                                "answer ok\ndialog-close 107 1\n"),
              std::string::npos)
        << run.out;
    EXPECT_EQ(FileText(dir / "program" / "VornekaA.cfg"), "COM1:,4800,1,0,1,1,1,5,1,\\,E");
}

TEST(SettingsE2E, ASettingsFileThatCannotBeWrittenIsToldAndTheDialogStaysOpen) {
    const std::string line = "COM1:,4800,1,0,1,1,1,5,1,\\,E";
    const std::filesystem::path config = "program/VornekaA.cfg";
    // A folder where the file should be: it is there, but nothing can
    // replace it. A file the user made read-only is kept as well.
    for (const bool readOnly : {false, true}) {
        SCOPED_TRACE(readOnly ? "read-only file" : "a folder in its place");
        const auto dir = FreshFolder(readOnly ? "settings-readonly" : "settings-unwritable");
        if (readOnly) {
            std::ofstream(dir / config, std::ios::binary) << line;
            // Replaces the whole permission set, leaving only reading by the owner: the program
            // can still load the line at the start but finds the file marked read-only when it
            // saves.
            std::filesystem::permissions(dir / config, std::filesystem::perms::owner_read);
        } else {
            std::filesystem::create_directories(dir / config);
        }
        // "press 1" is refused and leaves the dialog open, so "press 2" reaches the same dialog
        // and closes it. The changed speed gives OK something new to save.
        const ProgramRun run = RunProgram(dir, "command 40011\nselect 1004 3\npress 1\npress 2\nquit\n");
        ASSERT_EQ(run.status, 0) << run.err;
        const std::string log = WithoutPortMessages(run.out);
        // A folder is no settings file: that is told at the start already.
        const std::string start = readOnly ? "" : "message 에러: 환경설정 화일(VornekaA.cfg)이 일반 화일이 아니거나 너무 커서(64KB "
                                                  "초과) 읽지 않았습니다. 기본 설정으로 시작합니다.\nanswer ok\n";
        EXPECT_EQ(log.rfind(start +
                      "dialog-open 107\nmessage 에러: 환경설정 파일을 저장할 수 없습니다. 지금의 설정을 그대로 씁니다.\n", 0),
                  0u)
            << log;
        EXPECT_NE(log.find("answer ok\ndialog-close 107 0\n"), std::string::npos) << log;  // Cancel, after the refusal
        if (readOnly) {
            // Still the 4800 line, although another speed was selected before the refused OK.
            EXPECT_EQ(FileText(dir / config), line);
        } else {
            EXPECT_TRUE(std::filesystem::is_directory(dir / config));
        }
    }
}

TEST(ScreenOffE2E, TheShippedProgramSaysWhenItCannotSwitchTheScreenOff) {
    const std::filesystem::path program = std::filesystem::path(VORNEKA_BINARY_DIR) / "ScreenOff.exe";
    ASSERT_TRUE(std::filesystem::exists(program));
    EXPECT_NE(std::filesystem::status(program).permissions() & std::filesystem::perms::owner_exec,
              std::filesystem::perms::none);
    // No display of any kind: nothing to switch off, and it says so.
    const auto dir = FreshFolder("screenoff-shipped");
    ProcessOptions noDisplay;
    // Both variables go, so the result is the same when the tests are run from a desktop session.
    noDisplay.unsetEnv = {"DISPLAY", "WAYLAND_DISPLAY"};
    const ProgramRun run = RunProcess({program.string()}, dir, noDisplay);
    EXPECT_EQ(run.status, 1);
    EXPECT_EQ(run.err.rfind("ScreenOff.exe: 이 화면을 끄는 표준 명령이 없습니다", 0), 0u) << run.err;
}

// An installed copy (a folder neither a build folder nor marked portable)
// started for the first time by a user of an earlier version.
TEST(FoldersE2E, AnInstalledCopyMovesTheEarlierFolderAndMakesItsStorageRootAndSaysSo) {
    namespace fs = std::filesystem;
    const auto dir = FreshFolder("installed-folders");
    const fs::path bin = dir / "usr" / "bin", home = dir / "home";
    fs::create_directories(bin);
    fs::copy_file(BuiltProgram(), bin / "vorneka");
    const fs::path earlier = home / ".local" / "share" / "vorneka";
    fs::create_directories(earlier);
    std::ofstream(earlier / "VornekaA.cfg", std::ios::binary) << "COM7:,4800,1,0,1,1,1,5,1,\\,E";
    std::ofstream(dir / "script.txt") << "quit\n";

    ProcessOptions options;
    // Without these the folders follow from HOME alone: .config, .local/share and Documents below
    // it. A value inherited from the session would lead the program to folders outside the scratch
    // home.
    options.unsetEnv = {"XDG_CONFIG_HOME", "XDG_DATA_HOME", "XDG_DOCUMENTS_DIR"};
    options.setEnv = {"HOME=" + home.string()};
    // Both starts use the same command and environment, so the second one meets exactly what the
    // first has left.
    auto run = [&](const char* tag) {
        return RunProcess({(bin / "vorneka").string(), "--script", (dir / "script.txt").string()}, dir, options, tag);
    };
    ProgramRun first = run("first");
    ASSERT_EQ(first.status, 0) << first.err;
    const fs::path folder = home / ".config" / "vorneka", root = home / "Documents" / "Vorneka";
    // The log holds a message of several lines line by line.
    EXPECT_EQ(LoggedMessages(WithoutPortMessages(first.out)),
              (std::vector<std::string>{"message 확인: 이전 판의 프로그램 폴더를 옮겼습니다.",
                                        "message 확인: 산행 기록을 둘 저장 폴더를 만들었습니다."}))
        << first.out;
    // The comparison above covers only the opening line of each message; the paths on the lines
    // after it are looked up in the raw output.
    EXPECT_NE(first.out.find("옮겼습니다.\n" + earlier.string() + "\n→ " + folder.string() + "\n"), std::string::npos);
    EXPECT_NE(first.out.find("만들었습니다.\n" + root.string() + "\n"), std::string::npos);
    EXPECT_EQ(FileText(folder / "VornekaA.cfg"), "COM7:,4800,1,0,1,1,1,5,1,\\,E");
    // Moved, not copied: the earlier folder must be gone, while its configuration line has arrived
    // unchanged in the new one.
    EXPECT_FALSE(fs::exists(earlier));
    EXPECT_TRUE(fs::is_directory(root));
    // Nothing beside the program.
    EXPECT_EQ(std::distance(fs::directory_iterator(bin), fs::directory_iterator()), 1);

    // Told once.
    const ProgramRun second = run("second");
    ASSERT_EQ(second.status, 0) << second.err;
    EXPECT_EQ(LoggedMessages(WithoutPortMessages(second.out)), std::vector<std::string>{});
}
