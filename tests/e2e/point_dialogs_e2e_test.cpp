// Point registration, the name store editor and the registered point list,
// driven through the real window by scripts.
#include <gtest/gtest.h>

#include "tests/e2e/program_run.h"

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
