#include "core/cp949.h"
#include "core/text.h"

#include <gtest/gtest.h>

#include <bit>
#include <charconv>
#include <clocale>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <optional>
#include <random>
#include <string>
#include <vector>

TEST(FieldSplitter, RunOfDelimitersIsOneSeparator) {
    // Empty fields vanish at the start, in the middle and at the end, so a field's position cannot
    // be told from the number of commas before it.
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
    // A value past the int range stops at the largest int instead of wrapping.
    EXPECT_EQ(ReadInt("99999999999"), 2147483647);
}

TEST(FormatC, IgnoresTheProcessLocale) {
    // The locale belongs to the whole process, so it must be set back before other tests run.
    if (std::setlocale(LC_NUMERIC, "de_DE.UTF-8") == nullptr) GTEST_SKIP() << "no de_DE.UTF-8 locale here";
    char plain[16];
    std::snprintf(plain, sizeof plain, "%0.1f", 545.4);
    const std::string localised = plain;  // what a bare printf would write now
    EXPECT_EQ(FormatC("%0.1f", 545.4), "545.4");
    EXPECT_EQ(ReadDouble("545.4"), 545.4);
    EXPECT_EQ(ReadDouble("545,4"), 545.0);
    std::setlocale(LC_NUMERIC, "C");
    // Shows that the comma locale was really in force, without which the checks above would prove
    // nothing.
    EXPECT_EQ(localised, "545,4");
}

TEST(Cp949, RoundTripAndReplacement) {
    const std::string utf8 = "지점등록";
    const std::string cp = Cp949FromUtf8(utf8);
    EXPECT_EQ(cp.size(), 8u);
    EXPECT_EQ(Utf8FromCp949(cp), utf8);
    // The literal is split before b because b is a hex digit and would otherwise be read as part
    // of the \x80 escape.
    EXPECT_EQ(Cp949FromUtf8("a\xF0\x9F\x98\x80" "b"), "a?b");  // emoji has no CP949 form
    EXPECT_EQ(Utf8FromCp949("a\xB0"), "a\xEF\xBF\xBD");     // a cut double-byte character
    EXPECT_EQ(Utf16FromCp949(cp), u"지점등록");
    EXPECT_EQ(Cp949FromUtf16(u"지점"), cp.substr(0, 4));
}

namespace {

// Strict UTF-8: no overlong forms, no surrogates, nothing past U+10FFFF.
bool IsValidUtf8(std::string_view s) {
    for (std::size_t i = 0; i < s.size();) {
        const auto b = static_cast<unsigned char>(s[i]);
        // The lead byte gives the length. C0 and C1 could only begin overlong forms and F5 upwards
        // would pass U+10FFFF, so they get 0, as do stray continuation bytes.
        std::size_t n = b < 0x80 ? 1 : b >= 0xC2 && b <= 0xDF ? 2 : b >= 0xE0 && b <= 0xEF ? 3
                      : b >= 0xF0 && b <= 0xF4 ? 4 : 0;
        if (n == 0 || i + n > s.size()) return false;
        // The shift keeps just the payload bits of the lead: 0x1F for two bytes, 0x0F for three,
        // 0x07 for four.
        char32_t c = n == 1 ? b : b & (0x7F >> n);
        for (std::size_t k = 1; k < n; ++k) {
            const auto t = static_cast<unsigned char>(s[i + k]);
            if ((t & 0xC0) != 0x80) return false;
            c = (c << 6) | (t & 0x3F);
        }
        // Two-byte forms need no check here, since a lead of C2 or more already gives at least
        // U+0080.
        if ((n == 3 && (c < 0x800 || (c >= 0xD800 && c <= 0xDFFF))) ||
            (n == 4 && (c < 0x10000 || c > 0x10FFFF)))
            return false;
        i += n;
    }
    return true;
}

// What every conversion of `cp949` must keep, whatever the bytes: valid
// output, the same text on both paths, and a way back that never ends in a
// cut double-byte character.
void CheckCp949Text(const std::string& cp949) {
    // A failed ASSERT returns from this helper only and the caller's loops go on, so the trace
    // names the bytes at fault.
    SCOPED_TRACE(::testing::PrintToString(cp949));
    const std::string utf8 = Utf8FromCp949(cp949);
    ASSERT_TRUE(IsValidUtf8(utf8));
    const std::u16string utf16 = Utf16FromCp949(cp949);
    ASSERT_EQ(Utf8FromUtf16(utf16), utf8);
    const std::string back = Cp949FromUtf8(utf8);
    ASSERT_EQ(Cp949FromUtf16(utf16), back);
    // A cut character at the end would make the fitting length shorter than the text.
    ASSERT_EQ(Cp949FitLength(back, back.size()), back.size());
    // A replacement character turns into '?' in CP949, so the round trip can be exact only where
    // nothing was replaced.
    if (utf8.find("\xEF\xBF\xBD") == std::string::npos) {
        ASSERT_EQ(Utf8FromCp949(back), utf8);
    }
}

}  // namespace

// glibc consumes some undefined pairs (A2 E8) before it reports them; the
// skip after the report once ran past the end of the text.
TEST(Cp949, EveryPairAndEveryEndingConverts) {
    EXPECT_EQ(Utf8FromCp949("\xA2\xE8"), "\xEF\xBF\xBD");
    EXPECT_EQ(Utf8FromCp949("ab\xA2\xE8"), "ab\xEF\xBF\xBD");
    EXPECT_EQ(Utf8FromCp949("\xA2\xE8" "AB"), "\xEF\xBF\xBD" "AB");
    // Exactly two bytes must be skipped after the bad pair: one more or one fewer would break up
    // the good character behind it.
    EXPECT_EQ(Utf8FromCp949("\xA2\xE8\xB0\xA1"), "\xEF\xBF\xBD" "가");
    EXPECT_EQ(Cp949FromUtf8("\xE2"), "?");

    const std::string ga = "\xB0\xA1";  // 가
    for (int lead = 0; lead < 256; ++lead) {
        const std::string one(1, static_cast<char>(lead));
        CheckCp949Text(one);
        CheckCp949Text(ga + one);  // a lead byte with nothing after it
        for (int trail = 0; trail < 256; ++trail) {
            const std::string pair = one + static_cast<char>(trail);
            CheckCp949Text(pair);
            CheckCp949Text(ga + pair);
            // '!' is never a trail byte: it must come through on both sides.
            const std::string framed = "!" + pair + "!";
            const std::string utf8 = Utf8FromCp949(framed);
            // The size check keeps a lone '!' from passing as both the front and the back.
            ASSERT_TRUE(utf8.size() >= 2 && utf8.front() == '!' && utf8.back() == '!')
                << ::testing::PrintToString(framed);
            // The same bytes read as UTF-8 on the way to CP949.
            const std::string cp = Cp949FromUtf8(framed);
            ASSERT_TRUE(cp.size() >= 2 && cp.front() == '!' && cp.back() == '!');
            ASSERT_EQ(Cp949FitLength(cp, cp.size()), cp.size());
            // Bad input has to leave a visible mark, never disappear.
            ASSERT_FALSE(Cp949FromUtf8(pair).empty());
            ASSERT_TRUE(IsValidUtf8(Utf8FromUtf16(Utf16FromUtf8(pair))));
        }
    }
}

TEST(CopyField, NeverSplitsADoubleByteCharacter) {
    const std::string cp = Cp949FromUtf8("가나다");  // 6 bytes
    char field[6];
    CopyField(field, cp);
    // The terminator leaves 5 of the 6 bytes for text. A fifth byte would be half of the third
    // character, so only two characters, 4 bytes, are kept.
    EXPECT_EQ(FieldText(field), cp.substr(0, 4));
    char ascii[4];
    CopyField(ascii, "abcdef");
    EXPECT_EQ(FieldText(ascii), "abc");
}

// Plain decimals take a quicker path than from_chars: the same bits for
// every one, and the same refusals around it.
TEST(ParseStrictDouble, PlainDecimalsGiveFromCharsBits) {
    // The fixed seed gives the same texts on every run, so a failure can be repeated.
    std::mt19937_64 random(11);
    for (int i = 0; i < 200000; ++i) {
        std::string text = random() % 4 == 0 ? "-" : "";
        // Up to 17 digits goes beyond what a double holds exactly (2^53 has 16), so texts on both
        // sides of that limit occur. A point drawn equal to digits is never reached by the loop
        // and gives a whole number.
        const int digits = 1 + static_cast<int>(random() % 17), point = static_cast<int>(random() % (digits + 1));
        for (int d = 0; d < digits; ++d) {
            if (d == point && random() % 3 != 0) text += '.';
            text += static_cast<char>('0' + random() % 10);
        }
        double expected = 0;
        const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), expected);
        // Makes sure the reference value covers the whole text and not just a prefix.
        ASSERT_TRUE(error == std::errc() && end == text.data() + text.size()) << text;
        const std::optional<double> got = ParseStrictDouble(text);
        ASSERT_TRUE(got) << text;
        // Comparing bits tells -0.0 from 0.0, which == treats as equal.
        ASSERT_EQ(std::bit_cast<std::uint64_t>(*got), std::bit_cast<std::uint64_t>(expected)) << text;
    }
    struct Case {
        const char* text;
        std::optional<double> value;
    };
    // An empty optional means refused. Blanks around the number and a leading plus are accepted,
    // though from_chars itself takes neither.
    const Case cases[] = {{"", {}},        {".", {}},           {"-", {}},        {"1.2.3", {}},     {"12a", {}},
                          {"inf", {}},     {"nan", {}},         {"1e999", {}},    {" +5 ", 5.0},     {"5.", 5.0},
                          {".5", 0.5},     {"-.5", -0.5},       {"1e3", 1000.0},  {"\t-8.5\r\n", -8.5}};
    for (const Case& c : cases) EXPECT_EQ(ParseStrictDouble(c.text), c.value) << '"' << c.text << '"';
    EXPECT_TRUE(std::signbit(*ParseStrictDouble("-0.000")));
}

// Whatever path a text takes, it is taken or refused as trimming it and
// reading it whole with from_chars, finite, would.
TEST(ParseStrictDouble, AcceptsWhatFromCharsAcceptsWhole) {
    const auto reference = [](std::string_view text) -> std::optional<double> {
        text = TrimBlanks(text);
        if (!text.empty() && text.front() == '+') text.remove_prefix(1);
        double value = 0;
        const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), value);
        if (text.empty() || error != std::errc() || end != text.data() + text.size() || !std::isfinite(value))
            return std::nullopt;
        return value;
    };
    constexpr std::string_view kAlphabet = "0123456789..--+ \teEin";
    std::mt19937_64 random(23);
    for (int i = 0; i < 300000; ++i) {
        std::string text;
        const int length = static_cast<int>(random() % 20);
        for (int c = 0; c < length; ++c)
            text += random() % 3 == 0 ? kAlphabet[random() % kAlphabet.size()] : static_cast<char>('0' + random() % 10);
        const std::optional<double> want = reference(text);
        // The text as a view and as the NUL-ended string Expat hands on.
        for (const std::optional<double> got : {ParseStrictDouble(std::string_view(text)), ParseStrictDouble(text.c_str())}) {
            ASSERT_EQ(got.has_value(), want.has_value()) << '"' << text << '"';
            if (want) {
                ASSERT_EQ(std::bit_cast<std::uint64_t>(*got), std::bit_cast<std::uint64_t>(*want)) << text;
            }
        }
    }
}

TEST(TrimBlanks, SpacesTabsAndLineEndsAtBothEnds) {
    // Vertical tab and form feed do not count as blanks, and blanks inside the text stay.
    const std::pair<std::string_view, std::string_view> cases[] = {
        {"", ""}, {" \t\r\n", ""}, {"a", "a"}, {" a ", "a"}, {"\t\r\n a b \n", "a b"}, {"\va\f", "\va\f"}};
    for (const auto& [text, trimmed] : cases) EXPECT_EQ(TrimBlanks(text), trimmed) << '"' << text << '"';
}
