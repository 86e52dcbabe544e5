// Reading UTF-8: the one decoder every reader of UTF-8 text goes through
// (conversion to UTF-16 and CP949, validation of input files).
#pragma once

#include <cstddef>
#include <string_view>

// One step through UTF-8 text: the character at its start, or the maximal
// ill-formed subsequence there, which stands for one U+FFFD.
struct Utf8Step {
    char32_t codePoint = 0;   // U+FFFD when `valid` is false
    std::size_t length = 0;   // bytes taken, at least 1 for non-empty text
    bool valid = false;       // a well-formed character
};

constexpr char32_t kReplacementCharacter = 0xFFFD;

// Decodes the first character of `text` (non-empty). Only the shortest
// forms of U+0000..U+10FFFF outside the surrogates are characters: overlong
// forms (C0 80), encoded surrogates (ED A0 80), lead bytes F5..FF (the old 5-
// and 6-byte forms) and stray continuation bytes are not. A bad sequence
// takes the bytes that could still have begun a character and no more, so
// a following good character is never swallowed: C0 80 is two steps,
// E2 82 41 is E2 82 then "A".
Utf8Step DecodeUtf8(std::string_view text);

// True when the whole of `text` is well-formed UTF-8.
bool IsValidUtf8(std::string_view text);
