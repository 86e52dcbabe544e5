#include <gtest/gtest.h>

#include <sys/wait.h>

#include <cstdlib>
#include <string>

#include "tests/e2e/program_run.h"

namespace {

ProgramRun RunWithArguments(const std::filesystem::path& dir, const std::string& arguments) {
    const std::filesystem::path out = dir / "args.out", err = dir / "args.err";
    const std::string command = "QT_QPA_PLATFORM=offscreen timeout 20 '" + std::string(VORNEKA_BINARY_DIR) +
                                "/vorneka' " + arguments + " >'" + out.string() + "' 2>'" + err.string() + "'";
    const int raw = std::system(command.c_str());
    return {WIFEXITED(raw) ? WEXITSTATUS(raw) : -1, ReadWholeFile(out), ReadWholeFile(err)};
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
    static const Case kCases[] = {
        {"--help", 0, "사용법: vorneka", ""},
        {"-h", 0, "사용법: vorneka", ""},
        {"--version", 0, "VornekaA v1.63\n", ""},
        {"--bogus", 2, "", "vorneka: 알 수 없는 선택사항입니다: --bogus\n사용법: vorneka"},
        {"-platform offscreen stray", 2, "", "vorneka: 알 수 없는 선택사항입니다: stray\n사용법: vorneka"},
        {"--root", 2, "", "vorneka: --root 다음에 값이 필요합니다\n사용법: vorneka"},
        {"--scale 9 --help", 2, "", "vorneka: --scale 값은 0.5에서 8 사이의 수라야 합니다\n"},
        {"--script /nonexistent/script.txt", 2, "", "vorneka: 스크립트를 읽을 수 없습니다: /nonexistent/script.txt\n"},
    };
    for (const Case& c : kCases) {
        const ProgramRun run = RunWithArguments(dir, c.arguments);
        EXPECT_EQ(run.status, c.status) << c.arguments;
        EXPECT_EQ(run.out.rfind(c.out, 0), 0u) << c.arguments << "\n" << run.out;
        EXPECT_EQ(run.err.rfind(c.err, 0), 0u) << c.arguments << "\n" << run.err;
        if (*c.out == '\0') {
            EXPECT_EQ(run.out, "") << c.arguments;
        }
    }
}
