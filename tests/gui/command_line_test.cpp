/*
 * Checks the command line parser by handing it argument lists and comparing the outcome, the
 * stored values, the arguments left over and the exact text on standard output and error.
 * ToolUsage describes a small made-up tool, and ParseArgs turns the strings into a C-style
 * argument array and catches both streams around the one parser call. Each parse gets a new usage
 * table and a new result, so the tests share no state.
 */
#include "core/platform/command_line.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <string>
#include <vector>

namespace {

ProgramUsage ToolUsage(bool singleDash = false) {
    ProgramUsage usage;
    usage.name = "tool";
    usage.version = "tool 9.9";
    usage.head = "사용법: tool [옵션] 파일...\n";
    // An empty value name makes an option a flag: `--fast=yes` is refused, while the other options
    // demand a value. The closing `true` keeps `platform` out of the help text, though it still
    // parses.
    usage.options = {
        {{"o", "output"}, "파일", "출력 파일"},
        {{"f", "fast"}, "", "빨리"},
        {{"gpx"}, "파일", "여러 번"},
        {{"platform"}, "VALUE", "", true},
    };
    usage.singleDashLongOptions = singleDash;
    return usage;
}

struct Parse {
    ParseOutcome outcome;
    ParsedCommandLine line;
    std::string out, err;
};

// Parses `args` with standard output and error caught.
Parse ParseArgs(const ProgramUsage& usage, std::vector<std::string> args) {
    // The tool's name takes slot 0, as in a real argument array, so the first argument under test
    // is at index 1.
    args.insert(args.begin(), "tool");
    std::vector<char*> argv;
    // The pointers lead into the strings of `args`, so the vector must not grow or change between
    // here and the parser call.
    for (std::string& a : args) argv.push_back(a.data());
    Parse p;
    testing::internal::CaptureStdout();
    testing::internal::CaptureStderr();
    p.outcome = ParseCommandLine(usage, static_cast<int>(argv.size()), argv.data(), p.line);
    p.out = testing::internal::GetCapturedStdout();
    p.err = testing::internal::GetCapturedStderr();
    return p;
}

}  // namespace

TEST(CommandLine, ValuesArriveInEveryUsualSpelling) {
    // Legend: arguments, the output's value, the arguments left.
    struct Case {
        std::vector<std::string> args;
        const char* output;
        std::vector<std::string> rest;
    };
    // In `-fo a.gpx` the flag f takes no value, so the o behind it is read as a second option and
    // takes the next argument.
    const Case cases[] = {
        {{"--output=a.gpx", "in"}, "a.gpx", {"in"}},
        {{"--output", "a.gpx", "in"}, "a.gpx", {"in"}},
        {{"-oa.gpx", "in"}, "a.gpx", {"in"}},
        {{"-o", "a.gpx", "in"}, "a.gpx", {"in"}},
        {{"-fo", "a.gpx"}, "a.gpx", {}},
        {{"in", "-o", "-dash.gpx"}, "-dash.gpx", {"in"}},  // a value may start with a dash
        {{"-o", "x", "--output=y"}, "y", {}},              // the last wins
        {{"-o", "a", "--", "-f", "--output", "-"}, "a", {"-f", "--output", "-"}},
        {{"-", "-o", "a"}, "a", {"-"}},  // a lone dash is standard input, not an option
        {{"--output="}, "", {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.args.front());
        const Parse p = ParseArgs(ToolUsage(), c.args);
        ASSERT_EQ(p.outcome, ParseOutcome::Run) << p.err;
        EXPECT_EQ(p.line.Value("output"), c.output);
        EXPECT_EQ(p.line.Value("o"), c.output);  // any name of the option
        EXPECT_EQ(p.line.Arguments(), c.rest);
        EXPECT_EQ(p.err, "");
    }
}

TEST(CommandLine, RepeatedOptionsAndFlagsAndBytesAsGiven) {
    const std::string notUtf8 = "\xb3\xaa\xb9\xab.gpx";  // a CP949 file name
    const Parse p = ParseArgs(ToolUsage(), {"--gpx", "a", "--gpx=" + notUtf8, "-f", notUtf8});
    ASSERT_EQ(p.outcome, ParseOutcome::Run);
    EXPECT_EQ(p.line.Values("gpx"), (std::vector<std::string>{"a", notUtf8}));
    EXPECT_TRUE(p.line.Has("fast"));
    EXPECT_FALSE(p.line.Has("output"));
    // An absent option gives no value at all, unlike `--output=` above, which gives an empty one.
    EXPECT_EQ(p.line.Value("output"), std::nullopt);
    EXPECT_EQ(p.line.Arguments(), std::vector<std::string>{notUtf8});
}

TEST(CommandLine, WrongUsageIsRefusedInKorean) {
    // Each refusal names the option as it was typed and adds the hint about help. In the last case
    // the unknown option comes first and decides, so the `--help` after it prints nothing.
    const struct {
        std::vector<std::string> args;
        const char* err;
    } cases[] = {
        {{"--bogus"}, "tool: 알 수 없는 옵션입니다: --bogus\n(도움말: tool --help)\n"},
        {{"-x"}, "tool: 알 수 없는 옵션입니다: -x\n(도움말: tool --help)\n"},
        {{"in", "-o"}, "tool: -o 다음에 값이 필요합니다\n(도움말: tool --help)\n"},
        {{"--output"}, "tool: --output 다음에 값이 필요합니다\n(도움말: tool --help)\n"},
        {{"--fast=yes"}, "tool: --fast 에는 값을 줄 수 없습니다\n(도움말: tool --help)\n"},
        {{"--bogus", "--help"}, "tool: 알 수 없는 옵션입니다: --bogus\n(도움말: tool --help)\n"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.args.front());
        const Parse p = ParseArgs(ToolUsage(), c.args);
        EXPECT_EQ(p.outcome, ParseOutcome::Wrong);
        EXPECT_EQ(p.err, c.err);
        EXPECT_EQ(p.out, "");
    }
}

TEST(CommandLine, HelpAndVersionAnswerOnStandardOutput) {
    for (const char* asked : {"-h", "--help"}) {
        const Parse p = ParseArgs(ToolUsage(), {"in", asked});
        EXPECT_EQ(p.outcome, ParseOutcome::Help);
        EXPECT_EQ(p.out, HelpText(ToolUsage()));
    }
    const Parse p = ParseArgs(ToolUsage(), {"--version"});
    EXPECT_EQ(p.outcome, ParseOutcome::Version);
    EXPECT_EQ(p.out, "tool 9.9\n");
}

// The widest entry, `--output` with its Hangul value name, ends at column 19 (2 + 4 + 8 + 1 + 4),
// so with two spaces each help starts after column 21; `--fast` ends at 12 and gets nine spaces.
TEST(CommandLine, HelpLinesUpEveryOptionAndHidesQtsOwn) {
    // Hangul takes two columns: the helps start in one column on a terminal.
    EXPECT_EQ(HelpText(ToolUsage()),
              "사용법: tool [옵션] 파일...\n"
              "  -o, --output 파일  출력 파일\n"
              "  -f, --fast         빨리\n"
              "      --gpx 파일     여러 번\n"
              "  -h, --help         이 도움말을 보입니다\n"
              "      --version      판 정보를 보입니다\n");
}

TEST(CommandLine, SingleDashLongOptionsTakeQtsSpelling) {
    // With single-dash long options on, `-platform` is one name that takes the next argument, and
    // the double-dash spelling goes on working beside it.
    const Parse p = ParseArgs(ToolUsage(true), {"-platform", "offscreen", "--gpx", "a"});
    ASSERT_EQ(p.outcome, ParseOutcome::Run) << p.err;
    EXPECT_EQ(p.line.Value("platform"), "offscreen");
    EXPECT_EQ(p.line.Value("gpx"), "a");
    EXPECT_EQ(ParseArgs(ToolUsage(true), {"-fo"}).outcome, ParseOutcome::Wrong);  // "-fo" is one unknown name
}
