/*
 * Feeds short script texts to ParseScript and checks what it returns: a list of actions, or an
 * error text that names the line. The error is empty when the text parses, so tests on good input
 * assert that first and look at the actions afterwards. Bad input is judged by its error text
 * alone.
 */
#include "app/script.h"

#include <gtest/gtest.h>

TEST(Script, EveryActionParsesWithItsNumbersAndText) {
    const ScriptParse p = ParseScript(
        "# a comment\n"
        "command 40003\n"
        "\n"
        "hold 10 20 1000\r\n"
        "type 1002 정상 1호\n"
        "answer-file /tmp/my map.bex\n"
        "clock 2008-06-21 05:16:00\n"
        "texts\n"
        "quit\n");
    ASSERT_EQ(p.error, "");
    // Nine lines give seven actions, because the comment line and the blank line yield none.
    ASSERT_EQ(p.actions.size(), 7u);
    EXPECT_EQ(p.actions[0].kind, ScriptActionKind::Command);
    EXPECT_EQ(p.actions[0].id, 40003);
    EXPECT_EQ(p.actions[0].line, 2);
    EXPECT_EQ(p.actions[1].kind, ScriptActionKind::Hold);
    EXPECT_EQ(p.actions[1].x, 10);
    EXPECT_EQ(p.actions[1].y, 20);
    // This script line ends in \r\n, so the carriage return must not spoil the last number.
    EXPECT_EQ(p.actions[1].ms, 1000);
    EXPECT_EQ(p.actions[1].line, 4);
    EXPECT_EQ(p.actions[2].text, "정상 1호");
    EXPECT_EQ(p.actions[3].text, "/tmp/my map.bex");
    EXPECT_EQ(p.actions[4].clock.hour, 5);
    EXPECT_EQ(p.actions[4].clock.day, 21);
    EXPECT_EQ(p.actions[5].kind, ScriptActionKind::Texts);
    EXPECT_EQ(p.actions[6].kind, ScriptActionKind::Quit);
}

TEST(Script, BadLinesAreRefusedWithTheirLineNumber) {
    struct Case {
        const char* script;
        const char* error;
    };
    // The second script starts with a good line, which shows that the number is that of the
    // refused line.
    static const Case cases[] = {
        {"tap 1\n", "line 1: expected tap X Y"},
        {"wait 10\ntap 1 2 3\n", "line 2: expected tap X Y"},
        {"check 3017 2\n", "line 1: expected check ID 0|1"},
        {"answer maybe\n", "line 1: expected answer ok|yes|no|cancel"},
        {"clock 2008-13-01 00:00:00\n", "line 1: expected clock YYYY-MM-DD HH:MM:SS"},
        {"down -1 5\n", "line 1: expected down X Y"},
        {"wait 1e3\n", "line 1: expected wait MS"},
        {"screenshot\n", "line 1: expected screenshot PATH"},
        {"texts 130\n", "line 1: expected texts"},
        {"fly 1 2\n", "line 1: unknown action \"fly\""},
    };
    for (const Case& c : cases) EXPECT_EQ(ParseScript(c.script).error, c.error) << c.script;
}

TEST(Script, ControlsTakesNoWords) {
    const ScriptParse p = ParseScript("controls\n");
    ASSERT_EQ(p.error, "");
    ASSERT_EQ(p.actions.size(), 1u);
    EXPECT_EQ(p.actions[0].kind, ScriptActionKind::Controls);
    EXPECT_EQ(ParseScript("controls 1019\n").error, "line 1: expected controls");
}
