#include "core/utf8.h"

#include <gtest/gtest.h>

#include <string>
#include <string_view>

#include "core/cp949.h"

namespace {

// Each row: bytes, what they read as (one U+FFFD per maximal ill-formed
// subsequence, the usual practice: a lead byte and the continuation bytes
// that could still complete it go together, anything else alone), and
// whether the whole is well-formed. Ranges from the table of well-formed
// byte sequences of the Unicode standard.
struct Utf8Case {
    const char* legend;
    std::string_view bytes;
    std::u16string_view text;
    bool valid;
};

const Utf8Case kCases[] = {
    {"ASCII", "A~", u"A~", true},
    {"NUL itself is a character", std::string_view("\0", 1), std::u16string_view(u"\0", 1), true},
    {"two bytes, smallest", "\xC2\x80", u"\u0080", true},
    {"three bytes: 가", "\xEA\xB0\x80", u"가", true},
    {"last before the surrogates", "\xED\x9F\xBF", u"\uD7FF", true},
    {"first after the surrogates", "\xEE\x80\x80", u"\uE000", true},
    {"U+FFFF", "\xEF\xBF\xBF", u"\uFFFF", true},
    {"four bytes: a pair in UTF-16", "\xF0\x9F\x98\x80", u"\U0001F600", true},
    {"U+10FFFF, the last", "\xF4\x8F\xBF\xBF", u"\U0010FFFF", true},
    {"overlong NUL C0 80", "\xC0\x80", u"\uFFFD\uFFFD", false},
    {"overlong C1 BF", "\xC1\xBF", u"\uFFFD\uFFFD", false},
    {"overlong three bytes E0 80 80", "\xE0\x80\x80", u"\uFFFD\uFFFD\uFFFD", false},
    {"overlong three bytes E0 9F BF", "\xE0\x9F\xBF", u"\uFFFD\uFFFD\uFFFD", false},
    {"overlong four bytes F0 8F BF BF", "\xF0\x8F\xBF\xBF", u"\uFFFD\uFFFD\uFFFD\uFFFD", false},
    {"high surrogate ED A0 80", "\xED\xA0\x80", u"\uFFFD\uFFFD\uFFFD", false},
    {"low surrogate ED BF BF", "\xED\xBF\xBF", u"\uFFFD\uFFFD\uFFFD", false},
    {"surrogate pair encoded apart", "\xED\xA0\xBD\xED\xB8\x80", u"\uFFFD\uFFFD\uFFFD\uFFFD\uFFFD\uFFFD", false},
    {"past U+10FFFF: F4 90 80 80", "\xF4\x90\x80\x80", u"\uFFFD\uFFFD\uFFFD\uFFFD", false},
    {"lead F5", "\xF5\x80\x80\x80", u"\uFFFD\uFFFD\uFFFD\uFFFD", false},
    {"five-byte form F8 88 80 80 80", "\xF8\x88\x80\x80\x80", u"\uFFFD\uFFFD\uFFFD\uFFFD\uFFFD", false},
    {"six-byte form FC 84 80 80 80 80", "\xFC\x84\x80\x80\x80\x80", u"\uFFFD\uFFFD\uFFFD\uFFFD\uFFFD\uFFFD", false},
    {"FE and FF", "\xFE\xFF", u"\uFFFD\uFFFD", false},
    {"stray continuation bytes", "\x80\xBF", u"\uFFFD\uFFFD", false},
    {"cut three-byte form is one", "\xE2\x82", u"\uFFFD", false},
    {"cut four-byte form is one", "\xF0\x9F\x98", u"\uFFFD", false},
    {"a cut form never takes the next character", "\xE2\x82" "A\xC3" "b", u"\uFFFDA\uFFFDb", false},
    {"bad second byte goes alone", "\xE2\x28\xA1", u"\uFFFD(\uFFFD", false},
    {"bad bytes between good ones", "a\xC0\x80" "b가", u"a\uFFFD\uFFFDb가", false},
};

}  // namespace

TEST(Utf8, DecodesShortestFormsAndReplacesEachBadSequenceOnce) {
    for (const Utf8Case& c : kCases) {
        SCOPED_TRACE(c.legend);
        EXPECT_EQ(Utf16FromUtf8(c.bytes), c.text);
        EXPECT_EQ(IsValidUtf8(c.bytes), c.valid);
        // On the way to CP949 each character or bad sequence is one unit:
        // a U+FFFD has no CP949 form, so both give the same '?'s.
        EXPECT_EQ(Cp949FromUtf8(c.bytes), Cp949FromUtf16(c.text));
    }
}

TEST(Utf8, StepsCoverTheTextExactly) {
    for (const Utf8Case& c : kCases) {
        SCOPED_TRACE(c.legend);
        std::size_t taken = 0;
        for (std::string_view rest = c.bytes; !rest.empty();) {
            const Utf8Step step = DecodeUtf8(rest);
            ASSERT_GE(step.length, 1u);
            ASSERT_LE(step.length, rest.size());
            EXPECT_EQ(step.valid, step.codePoint != kReplacementCharacter || rest.substr(0, 3) == "\xEF\xBF\xBD");
            taken += step.length;
            rest.remove_prefix(step.length);
        }
        EXPECT_EQ(taken, c.bytes.size());
    }
}
