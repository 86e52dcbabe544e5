// Tests that the one-thread check must fail (run one at a time, see
// tests/CMakeLists.txt), and one it must let pass.
#include <gtest/gtest.h>

#include <chrono>
#include <cstdlib>
#include <thread>

TEST(Leaves, AThreadRunning) {
    std::thread([] { std::this_thread::sleep_for(std::chrono::seconds(3)); }).detach();
}
TEST(Runs, AnotherProgram) { EXPECT_EQ(std::system("true"), 0); }
TEST(Joins, ItsThread) {
    std::thread([] {}).join();
}
