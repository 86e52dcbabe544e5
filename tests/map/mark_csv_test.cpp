/*
 * Checks the parser for CSV mark lists on in-memory text: the name, position and line number it
 * gives a mark, the encoding it settles on, and the lists it refuses. Every case passes through
 * one helper that hands over raw bytes, so decoding is tested together with the fields. A refusal
 * is matched by a fragment of its Korean message, which must stay in the wording.
 */
#include "map/maker/mark_csv.h"

#include <gtest/gtest.h>

#include <string>

namespace {

MarkCsvResult Parse(const std::string& text) {
    return ParseMarkCsv({reinterpret_cast<const std::uint8_t*>(text.data()), text.size()});
}

TEST(MarkCsv, ReadsHeadingQuotesCommentsAndBlankLines) {
    const std::string text =
        "\xEF\xBB\xBF이름,경도,위도\r\n"
        "백운대,126.9778,37.6586\r\n"
        "\r\n"
        "# 아래는 봉우리\r\n"
        "\"인수봉, 북쪽\", 126.9814 ,37.6611\r\n"
        "\"\"\"큰\"\" 바위\",127,37\n"
        "끝,-1.5,-2";
    const MarkCsvResult r = Parse(text);
    ASSERT_TRUE(r.ok) << r.error;
    EXPECT_FALSE(r.readAsCp949);
    ASSERT_EQ(r.marks.size(), 4u);
    EXPECT_EQ(r.marks[0].name, "백운대");
    EXPECT_DOUBLE_EQ(r.marks[0].lon, 126.9778);
    EXPECT_DOUBLE_EQ(r.marks[0].lat, 37.6586);
    EXPECT_EQ(r.marks[0].line, 2);
    EXPECT_EQ(r.marks[1].name, "인수봉, 북쪽");
    EXPECT_DOUBLE_EQ(r.marks[1].lon, 126.9814);
    EXPECT_EQ(r.marks[2].name, "\"큰\" 바위");
    // Lines are counted from 1 as they stand in the text: the heading, the blank line and the #
    // line take 1, 3 and 4 without yielding a mark. The last line needs no line ending.
    EXPECT_EQ(r.marks[3].line, 7);
    EXPECT_DOUBLE_EQ(r.marks[3].lat, -2.0);
}

TEST(MarkCsv, ListSavedAsCp949IsRead) {
    // "정상" in CP949 is C1 A4 BB F3: not UTF-8, so the list is read as CP949.
    const MarkCsvResult r = Parse("\xC1\xA4\xBB\xF3,127.1,37.2\n");
    ASSERT_TRUE(r.ok) << r.error;
    EXPECT_TRUE(r.readAsCp949);
    ASSERT_EQ(r.marks.size(), 1u);
    EXPECT_EQ(r.marks[0].name, "정상");
}

TEST(MarkCsv, Refusals) {
    struct Case {
        const char* legend;
        std::string text;
        const char* inError;
    };
    // In the swapped case 37.5 passes as a longitude, but 127.0 exceeds 90 as a latitude, hence
    // the message about order.
    const Case cases[] = {
        {"two fields", "a,127\n", "1번째 줄"},
        {"four fields", "a,127,37,800\n", "세 항목"},
        {"heading only allowed first", "a,127,37\n이름,경도,위도\n", "2번째 줄"},
        {"typing error", "a,127.1x,37\n", "경도"},
        {"latitude first", "a,37.5,127.0\n", "순서"},
        {"longitude out of range", "a,181,37\n", "경도가"},
        {"empty name", ",127,37\n", "이름이 비어"},
        {"unclosed quote", "\"a,127,37\n", "따옴표"},
        {"stray quote", "a\"b,127,37\n", "따옴표"},
        {"not in CP949", "\xF0\x9F\x98\x80,127,37\n", "CP949"},
        {"control character", "a\x01,127,37\n", "제어"},
        {"neither encoding", "\xFF\xFF,127,37\n", "UTF-8"},
        {"infinity", "a,inf,37\n", "숫자가 아닙니다"},
    };
    for (const Case& c : cases) {
        const MarkCsvResult r = Parse(c.text);
        EXPECT_FALSE(r.ok) << c.legend;
        EXPECT_NE(r.error.find(c.inError), std::string::npos) << c.legend << ": " << r.error;
    }
}

}  // namespace
