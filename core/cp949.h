// Conversion between the 8-bit Korean code page of records and files (CP949)
// and the UTF-8 / UTF-16 of the window system.
#pragma once

#include <cstddef>
#include <string>
#include <string_view>

// CP949 bytes to UTF-8. A byte sequence that is not CP949 becomes U+FFFD.
std::string Utf8FromCp949(std::string_view cp949);

// UTF-8 to CP949. A character that CP949 cannot hold (or invalid UTF-8)
// becomes '?', so the result never ends in a cut double-byte sequence.
std::string Cp949FromUtf8(std::string_view utf8);

std::u16string Utf16FromCp949(std::string_view cp949);

// UTF-16 <-> UTF-8 (host file names, the window system). An unpaired
// surrogate becomes U+FFFD, and so does each bad sequence of UTF-8 as
// DecodeUtf8 steps over it (overlong forms and surrogates included).
std::string Utf8FromUtf16(std::u16string_view utf16);
std::u16string Utf16FromUtf8(std::string_view utf8);
std::string Cp949FromUtf16(std::u16string_view utf16);

// The longest prefix of `cp949` of at most `maxBytes` bytes that does not
// end inside a double-byte character.
std::size_t Cp949FitLength(std::string_view cp949, std::size_t maxBytes);
