// Numbers in fixed notation, byte for byte as printf's "%*.*f" writes them
// in the C locale, whatever the process locale is: the track lines, backup
// lines and GPX files are read back by programs that expect exactly that.
//
// The exact binary value is rounded half to even, as printf rounds it:
// 0.125 with two decimals is "0.12", 2.5 with none is "2", and a negative
// value that rounds to zero keeps its sign ("-0.000000"). NaN and infinity
// come out as printf spells them ("nan", "-inf").
#pragma once

#include <cstddef>
#include <cstdint>
#include <cstring>
#include <string>

// Decimals FormatFixed takes; more are cut to this.
inline constexpr int kMaxFixedDecimals = 40;
// Room for any double with up to kMaxFixedDecimals decimals: 309 integer
// digits, a sign, a point and the decimals.
inline constexpr std::size_t kFixedTextSize = 360;

// Writes `value` with `decimals` decimals at `out`, blanks in front up to
// `width` characters, and returns the end. Only the text's own bytes are
// written, never more than kFixedTextSize or `width`.
char* FormatFixed(char* out, double value, int decimals, int width = 0);

// The same appended to `text`.
void AppendFixed(std::string& text, double value, int decimals, int width = 0);

// "00" to "99", two characters each: digits written a pair at a time take
// half the divisions.
inline constexpr char kDigitPairs[] =
    "00010203040506070809101112131415161718192021222324252627282930313233343536373839"
    "40414243444546474849505152535455565758596061626364656667686970717273747576777879"
    "8081828384858687888990919293949596979899";

// The last `count` digits of `value` at `at`, leading zeros included.
inline void PutDigits(char* at, std::uint64_t value, int count) {
    for (; count >= 2; count -= 2, value /= 100) std::memcpy(at + count - 2, kDigitPairs + 2 * (value % 100), 2);
    if (count == 1) *at = static_cast<char>('0' + value % 10);
}

// The same for a count known when compiling, as the fields of dates and
// times and the decimals of a number have: unrolled, in 32 bits.
template <int count>
inline void PutDigits(char* at, std::uint32_t value) {
    static_assert(count >= 0 && count <= 9);
    if constexpr (count >= 2) {
        PutDigits<count - 2>(at, value / 100);
        std::memcpy(at + count - 2, kDigitPairs + 2 * (value % 100), 2);
    } else if constexpr (count == 1) {
        *at = static_cast<char>('0' + value % 10);
    }
}
