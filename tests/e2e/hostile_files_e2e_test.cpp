// The real program against files planted in its folders: a names file that
// never ends, a settings file that is a pipe, a screenshot name taken by a
// link, and SIGTERM while it starts.
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <csignal>
#include <filesystem>
#include <string>

#include "tests/e2e/process_rig.h"

namespace fs = std::filesystem;

TEST(HostileFilesE2E, ADeviceAndAPipeAtStartAreToldAndTheProgramRuns) {
    const fs::path dir = FreshFolder("hostile-start");
    // A read to the end of /dev/zero would never finish, and the link has the names file's exact
    // name, so the program meets it on its normal way in.
    fs::create_symlink("/dev/zero", dir / "program" / "VornekaApost.txt");
    // Opening a pipe for reading blocks until some process opens it for writing, and none does
    // here, so a plain open would hang the start.
    ASSERT_EQ(::mkfifo((dir / "program" / "VornekaA.cfg").c_str(), 0600), 0);
    const ProgramRun run = RunProgram(dir, "quit\n");
    EXPECT_EQ(run.status, 0) << run.err << run.out;
    const std::string messages = [&] {
        std::string all;
        for (const std::string& line : LoggedMessages(run.out)) all += line + "\n";
        return all;
    }();
    EXPECT_NE(messages.find("명칭화일(VornekaApost.txt)이 일반 화일이 아니거나"), std::string::npos) << run.out;
    EXPECT_NE(messages.find("환경설정 화일(VornekaA.cfg)이 일반 화일이 아니거나"), std::string::npos) << run.out;
    // Both planted entries must still be what they were: a settings file saved by replacing the
    // name would turn the pipe into a regular file.
    EXPECT_TRUE(fs::is_fifo(dir / "program" / "VornekaA.cfg"));
    EXPECT_TRUE(fs::is_symlink(dir / "program" / "VornekaApost.txt"));
}

TEST(HostileFilesE2E, ScreenshotNeverWritesThroughALinkNorReplacesAFile) {
    const fs::path dir = FreshFolder("hostile-screenshot");
    std::ofstream(dir / "target") << "precious";
    fs::create_symlink(dir / "target", dir / "link.png");
    std::ofstream(dir / "taken.png") << "mine";
    for (const char* name : {"link.png", "taken.png"}) {
        const ProgramRun run = RunProgram(dir, "screenshot " + (dir / name).string() + "\nquit\n");
        EXPECT_NE(run.status, 0) << name;
    }
    EXPECT_EQ(FileText(dir / "target"), "precious");
    EXPECT_EQ(FileText(dir / "taken.png"), "mine");
    // The same command with a free name succeeds, which ties the two refusals above to the names
    // being taken and not to screenshots failing in general.
    const ProgramRun fresh = RunProgram(dir, "screenshot " + (dir / "new.png").string() + "\nquit\n");
    EXPECT_EQ(fresh.status, 0) << fresh.err << fresh.out;
    EXPECT_GT(fs::file_size(dir / "new.png"), 0u);
}

// However early the signal comes, the program ends.
TEST(HostileFilesE2E, SigtermEndsTheProgramWhileItStarts) {
    const fs::path dir = FreshFolder("sigterm-start");
    for (const int ms : {0, 5, 20, 60, 150}) {
        SCOPED_TRACE(ms);
        // The scripted wait is there to outlast the 20 s limit given to WaitProcess, so an end in
        // time comes from the signal and not from quit. The run name must be the same in both
        // calls.
        const pid_t pid = StartProgram(dir, "wait 30000\nquit\n", "run" + std::to_string(ms));
        std::this_thread::sleep_for(std::chrono::milliseconds(ms));
        ASSERT_EQ(::kill(pid, SIGTERM), 0);
        WaitProcess(pid, dir, "run" + std::to_string(ms), std::chrono::seconds(20));
    }
}
