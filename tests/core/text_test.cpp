#include "core/cp949.h"
#include "core/text.h"

#include <gtest/gtest.h>

#include <clocale>
#include <cstdio>
#include <string>
#include <vector>

TEST(FieldSplitter, RunOfDelimitersIsOneSeparator) {
    FieldSplitter split(",,a,,b,c,,");
    std::vector<std::string> fields;
    std::string_view f;
    while (split.Next(f)) fields.emplace_back(f);
    EXPECT_EQ(fields, (std::vector<std::string>{"a", "b", "c"}));
}

TEST(ReadNumbers, LongestPrefixAndNonDecimalForms) {
    struct Case {
        const char* text;
        double value;
        const char* legend;
    };
    static const Case cases[] = {
        {"3733.1234", 3733.1234, "plain"},
        {"  -12.5xyz", -12.5, "blanks, sign, trailing junk"},
        {"+.5", 0.5, "leading point"},
        {"1e3", 1000, "exponent"},
        {"1e", 1, "exponent without digits is not part of the number"},
        {"abc", 0, "not a number"},
        {"", 0, "empty"},
        {"nan", 0, "nan is not a number here"},
        {"inf", 0, "inf is not a number here"},
        {"0x1A", 0, "hexadecimal reads its leading 0 only"},
        {"1e999", 0, "overflow is not a usable number"},
        {"545,4", 545, "a decimal comma ends the number"},
    };
    for (const Case& c : cases) EXPECT_EQ(ReadDouble(c.text), c.value) << c.legend;
    EXPECT_EQ(ReadInt(" 42abc"), 42);
    EXPECT_EQ(ReadInt("-7"), -7);
    EXPECT_EQ(ReadInt("x"), 0);
    EXPECT_EQ(ReadInt("99999999999"), 2147483647);
}

TEST(FormatC, IgnoresTheProcessLocale) {
    if (std::setlocale(LC_NUMERIC, "de_DE.UTF-8") == nullptr) GTEST_SKIP() << "no de_DE.UTF-8 locale here";
    char plain[16];
    std::snprintf(plain, sizeof plain, "%0.1f", 545.4);
    const std::string localised = plain;  // what a bare printf would write now
    EXPECT_EQ(FormatC("%0.1f", 545.4), "545.4");
    EXPECT_EQ(ReadDouble("545.4"), 545.4);
    EXPECT_EQ(ReadDouble("545,4"), 545.0);
    std::setlocale(LC_NUMERIC, "C");
    EXPECT_EQ(localised, "545,4");
}

TEST(Cp949, RoundTripAndReplacement) {
    const std::string utf8 = "지점등록";
    const std::string cp = Cp949FromUtf8(utf8);
    EXPECT_EQ(cp.size(), 8u);
    EXPECT_EQ(Utf8FromCp949(cp), utf8);
    EXPECT_EQ(Cp949FromUtf8("a\xF0\x9F\x98\x80" "b"), "a?b");  // emoji has no CP949 form
    EXPECT_EQ(Utf8FromCp949("a\xB0"), "a\xEF\xBF\xBD");     // a cut double-byte character
    EXPECT_EQ(Utf16FromCp949(cp), u"지점등록");
    EXPECT_EQ(Cp949FromUtf16(u"지점"), cp.substr(0, 4));
}

TEST(CopyField, NeverSplitsADoubleByteCharacter) {
    const std::string cp = Cp949FromUtf8("가나다");  // 6 bytes
    char field[6];
    CopyField(field, cp);
    EXPECT_EQ(FieldText(field), cp.substr(0, 4));
    char ascii[4];
    CopyField(ascii, "abcdef");
    EXPECT_EQ(FieldText(ascii), "abc");
}
