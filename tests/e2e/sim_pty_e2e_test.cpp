// The simulator when nobody reads its port or output: it must end by
// itself once its drain time-out has passed without a byte taken.
#include <gtest/gtest.h>

#include <fcntl.h>
#include <unistd.h>

#include <chrono>
#include <filesystem>
#include <string>

#include "tests/e2e/process_rig.h"

namespace {

TEST(SimPty, EndsWhenNothingReadsThePort) {
    ScratchDir dir;
    const auto started = std::chrono::steady_clock::now();
    const pid_t sim = StartProcess({BuiltTool("sim"), "--pty", dir.path.string(), "--fast", "--walk",
                                    "126.95,37.55,1000000", "--drain-timeout", "2"},
                                   dir.path, "sim");
    // A reader that takes a little and goes, as the program does when it quits.
    ASSERT_TRUE(WaitForPath(dir.path / "COM1:"));
    const int port = ::open((dir.path / "COM1:").c_str(), O_RDONLY | O_NOCTTY);
    ASSERT_GE(port, 0);
    char buffer[512];
    ASSERT_GT(::read(port, buffer, sizeof buffer), 0);
    ::close(port);
    const ProgramRun done = WaitProcess(sim, dir.path, "sim", std::chrono::seconds(60));
    const auto took = std::chrono::steady_clock::now() - started;
    EXPECT_EQ(done.status, 0) << done.err;
    EXPECT_NE(done.err.find("읽는 쪽이 없어"), std::string::npos) << done.err;
    EXPECT_LT(took, std::chrono::seconds(30));
    EXPECT_FALSE(std::filesystem::exists(std::filesystem::symlink_status(dir.path / "COM1:")));  // link removed
}

// A reader that closes its end (a pipe into head): the simulator ends at
// once and says so, without a time-out it never waited for.
TEST(SimPty, EndsAtOnceWhenThePipeIsClosed) {
    ScratchDir dir;
    const ProgramRun done = RunProcess(
        {"/bin/sh", "-c", "'" + BuiltTool("sim") + "' --fast --walk 126.95,37.55 | head -c 100 > /dev/null"}, dir.path);
    EXPECT_NE(done.err.find("읽는 쪽이 없어 (닫혔음)"), std::string::npos) << done.err;
    EXPECT_EQ(done.err.find("초 동안"), std::string::npos) << done.err;
}

}  // namespace
