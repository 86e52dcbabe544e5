#include "core/fixed_format.h"

#include <algorithm>
#include <bit>
#include <charconv>
#include <cstdint>
#include <cstdio>
#include <cstring>

namespace {

constexpr std::uint64_t kPowersOfTen[] = {1,
                                          10,
                                          100,
                                          1000,
                                          10000,
                                          100000,
                                          1000000,
                                          10000000,
                                          100000000,
                                          1000000000,
                                          10000000000,
                                          100000000000,
                                          1000000000000,
                                          10000000000000,
                                          100000000000000,
                                          1000000000000000,
                                          10000000000000000,
                                          100000000000000000,
                                          1000000000000000000,
                                          10000000000000000000u};

// From the bit width, without a loop: a branch a digit would be guessed
// wrong every time the lengths alternate, as longitude and latitude do.
int DigitCount(std::uint64_t value) {
    value |= 1;  // 0 has one digit; no power of ten is odd, so no count changes
    const int guess = std::bit_width(value) * 1233 >> 12;  // 1233 / 4096 is just above log10(2)
    return guess + 1 - (value < kPowersOfTen[guess] ? 1 : 0);
}

char* Pad(char* out, std::size_t length, int width) {
    if (width > 0 && length < static_cast<std::size_t>(width)) {
        const std::size_t blanks = static_cast<std::size_t>(width) - length;
        std::memset(out, ' ', blanks);
        out += blanks;
    }
    return out;
}

// A double as mantissa * 2^exponent, the mantissa below 2^53.
struct Binary {
    bool negative;
    std::uint64_t mantissa;
    int exponent;
};

Binary Split(double value) {
    const auto bits = std::bit_cast<std::uint64_t>(value);
    const auto biased = static_cast<int>((bits >> 52) & 0x7ff);
    const std::uint64_t fraction = bits & ((std::uint64_t{1} << 52) - 1);
    if (biased == 0) return {(bits >> 63) != 0, fraction, -1074};
    return {(bits >> 63) != 0, fraction | (std::uint64_t{1} << 52), biased - 1075};
}

// The integer part and the `decimals` decimals of |value| rounded half to
// even from the exact binary value, in integer arithmetic only. False when
// the integer part would not fit 64 bits, as for nan and infinity too.
template <int decimals>
bool Round(const Binary& b, std::uint64_t& integer, std::uint64_t& decimal) {
    using Wide = unsigned __int128;
    constexpr std::uint64_t unit = kPowersOfTen[decimals];
    if (b.exponent >= 0) {
        if (b.exponent > 11) return false;  // 2^53 * 2^11 is the most that fits
        integer = b.mantissa << b.exponent;
        decimal = 0;
        return true;
    }
    const int shift = -b.exponent;
    if (shift <= 64) {
        // Every value from 2^-12 up: the part below the binary point as a
        // 64-bit fraction (its integer bits shift out at the top), times
        // 10^decimals; the high half holds the decimals, the low half what
        // is left below the last one.
        integer = shift == 64 ? 0 : b.mantissa >> shift;
        const std::uint64_t fraction = b.mantissa << (64 - shift);
        const Wide scaled = static_cast<Wide>(fraction) * unit;
        decimal = static_cast<std::uint64_t>(scaled >> 64);
        const auto rest = static_cast<std::uint64_t>(scaled);
        constexpr std::uint64_t half = std::uint64_t{1} << 63;
        const bool odd = decimals > 0 ? (decimal & 1) != 0 : (integer & 1) != 0;
        // Without branches: which way a coordinate rounds is a coin toss.
        decimal += (rest > half) | ((rest == half) & odd);
        const bool carry = decimal == unit;
        integer += carry;
        decimal = carry ? 0 : decimal;
        return true;
    }
    // Smaller: no integer part, and the mantissa's bits reach below 2^-64.
    integer = 0;
    const std::uint64_t fraction = b.mantissa;  // in units of 2^-shift
    // fraction * 10^decimals / 2^shift, below 10^decimals, rounded.
    const Wide scaled = static_cast<Wide>(fraction) * unit;  // below 2^94
    if (shift >= 96) {
        // Below 2^-43 a unit of the ninth decimal is far off: nothing rounds up.
        decimal = 0;
        return true;
    }
    decimal = static_cast<std::uint64_t>(scaled >> shift);
    const Wide rest = scaled & ((Wide{1} << shift) - 1);
    const Wide half = Wide{1} << (shift - 1);
    // Below 2^-12 no rounding reaches a whole unit: nothing carries.
    decimal += (rest > half) | ((rest == half) & ((decimal & 1) != 0));
    return true;
}

char* FormatSlowly(char* out, double value, int decimals, int width) {
    char text[kFixedTextSize];
    std::size_t length = 0;
    if (value - value == 0) {
        const auto result = std::to_chars(text, text + sizeof text, value, std::chars_format::fixed, decimals);
        length = result.ec == std::errc() ? static_cast<std::size_t>(result.ptr - text) : 0;
    } else {
        // nan and inf with their signs; no decimal point, so no locale either.
        const int made = std::snprintf(text, sizeof text, "%.*f", decimals, value);
        length = made > 0 ? std::min(static_cast<std::size_t>(made), sizeof text - 1) : 0;
    }
    out = Pad(out, length, width);
    std::memcpy(out, text, length);
    return out + length;
}

// The digits once the number of decimals is known when compiling: the
// divisions by powers of ten become multiplications.
template <int decimals>
char* FormatQuickly(char* out, double value, int width) {
    const Binary b = Split(value);
    std::uint64_t integer = 0, decimal = 0;
    if (!Round<decimals>(b, integer, decimal)) return FormatSlowly(out, value, decimals, width);
    const int integerDigits = DigitCount(integer);
    const std::size_t length = static_cast<std::size_t>(b.negative) + static_cast<std::size_t>(integerDigits) +
                               (decimals > 0 ? decimals + 1 : 0);
    out = Pad(out, length, width);
    if (b.negative) *out++ = '-';
    PutDigits(out, integer, integerDigits);
    out += integerDigits;
    if constexpr (decimals > 0) {
        *out++ = '.';
        PutDigits<decimals>(out, static_cast<std::uint32_t>(decimal));  // below 10^9
        out += decimals;
    }
    return out;
}

}  // namespace

// Up to nine decimals the scaled fraction fits a 128-bit product.
char* FormatFixed(char* out, double value, int decimals, int width) {
    switch (decimals) {
        case 0: return FormatQuickly<0>(out, value, width);
        case 1: return FormatQuickly<1>(out, value, width);
        case 2: return FormatQuickly<2>(out, value, width);
        case 3: return FormatQuickly<3>(out, value, width);
        case 4: return FormatQuickly<4>(out, value, width);
        case 5: return FormatQuickly<5>(out, value, width);
        case 6: return FormatQuickly<6>(out, value, width);
        case 7: return FormatQuickly<7>(out, value, width);
        case 8: return FormatQuickly<8>(out, value, width);
        case 9: return FormatQuickly<9>(out, value, width);
        default: return FormatSlowly(out, value, std::clamp(decimals, 0, kMaxFixedDecimals), width);
    }
}

void AppendFixed(std::string& text, double value, int decimals, int width) {
    char digits[kFixedTextSize];
    const char* end = FormatFixed(digits, value, decimals);
    const auto length = static_cast<std::size_t>(end - digits);
    if (width > 0 && length < static_cast<std::size_t>(width))
        text.append(static_cast<std::size_t>(width) - length, ' ');
    text.append(digits, length);
}
