#include "core/text.h"

#include <locale.h>

#include <charconv>
#include <climits>
#include <cstdint>
#include <cmath>
#include <cstdarg>
#include <cstdio>
#include <cstring>

#include "core/cp949.h"

namespace {

bool IsBlank(char c) {
    return c == ' ' || c == '\t' || c == '\n' || c == '\v' || c == '\f' || c == '\r';
}
bool IsDigit(char c) { return c >= '0' && c <= '9'; }

std::size_t SkipBlanks(std::string_view text) {
    std::size_t i = 0;
    while (i < text.size() && IsBlank(text[i])) ++i;
    return i;
}

}  // namespace

double ReadDouble(std::string_view text) {
    std::size_t i = SkipBlanks(text);
    bool negative = false;
    if (i < text.size() && (text[i] == '+' || text[i] == '-')) {
        negative = text[i] == '-';
        ++i;
    }
    const std::size_t start = i;
    std::size_t digits = 0;
    std::size_t fractionDigits = 0;
    std::uint64_t mantissa = 0;  // exact while digits <= 19
    while (i < text.size() && IsDigit(text[i])) {
        mantissa = mantissa * 10 + static_cast<unsigned>(text[i] - '0');
        ++i, ++digits;
    }
    if (i < text.size() && text[i] == '.') {
        ++i;
        while (i < text.size() && IsDigit(text[i])) {
            mantissa = mantissa * 10 + static_cast<unsigned>(text[i] - '0');
            ++i, ++digits, ++fractionDigits;
        }
    }
    if (digits == 0) return 0.0;
    const bool exponent = i < text.size() && (text[i] == 'e' || text[i] == 'E');
    // Receiver fields ("3733.1234", "545.4") take the exact fast path: a
    // mantissa below 2^53 and a power of ten up to 1e22 are both exact
    // doubles, so one division rounds correctly, the same as a full parse.
    static constexpr double kPowersOfTen[] = {1e0,  1e1,  1e2,  1e3,  1e4,  1e5,  1e6,  1e7,
                                              1e8,  1e9,  1e10, 1e11, 1e12, 1e13, 1e14, 1e15,
                                              1e16, 1e17, 1e18, 1e19, 1e20, 1e21, 1e22};
    if (!exponent && digits <= 19 && mantissa <= (std::uint64_t{1} << 53) && fractionDigits <= 22) {
        const double value = static_cast<double>(mantissa) / kPowersOfTen[fractionDigits];
        return negative ? -value : value;
    }
    // An exponent counts only when at least one digit follows it.
    if (i < text.size() && (text[i] == 'e' || text[i] == 'E')) {
        std::size_t j = i + 1;
        if (j < text.size() && (text[j] == '+' || text[j] == '-')) ++j;
        if (j < text.size() && IsDigit(text[j])) {
            while (j < text.size() && IsDigit(text[j])) ++j;
            i = j;
        }
    }
    double value = 0.0;
    const auto result = std::from_chars(text.data() + start, text.data() + i, value,
                                        std::chars_format::general);
    if (result.ec == std::errc::result_out_of_range) {
        // Underflow reads as 0 like atof; overflow is no usable number either.
        return 0.0;
    }
    if (result.ec != std::errc() || !std::isfinite(value)) return 0.0;
    return negative ? -value : value;
}

int ReadInt(std::string_view text) {
    std::size_t i = SkipBlanks(text);
    bool negative = false;
    if (i < text.size() && (text[i] == '+' || text[i] == '-')) {
        negative = text[i] == '-';
        ++i;
    }
    long long value = 0;
    for (; i < text.size() && IsDigit(text[i]); ++i) {
        value = value * 10 + (text[i] - '0');
        if (value > static_cast<long long>(INT_MAX) + 1) {
            value = static_cast<long long>(INT_MAX) + 1;
        }
    }
    if (negative) value = -value;
    if (value > INT_MAX) return INT_MAX;
    if (value < INT_MIN) return INT_MIN;
    return static_cast<int>(value);
}

std::string FormatC(const char* format, ...) {
    static const locale_t cLocale = newlocale(LC_ALL_MASK, "C", static_cast<locale_t>(nullptr));
    const locale_t previous = uselocale(cLocale);
    char small[256];
    va_list args;
    va_start(args, format);
    va_list again;
    va_copy(again, args);
    const int length = std::vsnprintf(small, sizeof small, format, args);
    va_end(args);
    std::string out;
    if (length >= 0 && static_cast<std::size_t>(length) < sizeof small) {
        out.assign(small, static_cast<std::size_t>(length));
    } else if (length >= 0) {
        out.resize(static_cast<std::size_t>(length) + 1);
        std::vsnprintf(out.data(), out.size(), format, again);
        out.resize(static_cast<std::size_t>(length));
    }
    va_end(again);
    uselocale(previous);
    return out;
}

void CopyField(char* field, std::size_t size, std::string_view text) {
    if (size == 0) return;
    const std::size_t length = Cp949FitLength(text, size - 1);
    if (length > 0) std::memcpy(field, text.data(), length);  // an empty view may have no data
    std::memset(field + length, 0, size - length);
}

std::string_view FieldText(const char* field, std::size_t size) {
    const void* nul = std::memchr(field, 0, size);
    return {field, nul ? static_cast<std::size_t>(static_cast<const char*>(nul) - field) : size};
}

namespace {

template <typename T>
std::optional<T> ParseWhole(std::string_view text) {
    text = TrimBlanks(text);
    if (!text.empty() && text.front() == '+') text.remove_prefix(1);
    if (text.empty()) return std::nullopt;
    T value{};
    const char* end = text.data() + text.size();
    const auto [ptr, ec] = std::from_chars(text.data(), end, value);
    if (ec != std::errc() || ptr != end) return std::nullopt;
    return value;
}

}  // namespace

namespace {

// A plain decimal ("-126.959463") of at most 15 digits, the form nearly
// every number of a track file or a GPX has: its digits as an integer and
// one division by a power of ten, both exact in a double, give the correctly
// rounded value, the one from_chars gives, in a fraction of its time.
// `more(p)` says whether the text goes on at `p`; `end` gets where it stopped.
template <typename More>
std::optional<double> PlainDecimal(const char* p, More more, const char*& end) {
    static constexpr double kPowersOfTen[] = {1,    1e1,  1e2,  1e3,  1e4,  1e5,  1e6,  1e7,
                                              1e8,  1e9,  1e10, 1e11, 1e12, 1e13, 1e14, 1e15};
    auto digit = [&](const char* at) { return more(at) && static_cast<unsigned char>(*at - '0') < 10; };
    const bool negative = more(p) && *p == '-';
    p += negative;
    // The integer digits, then the decimals, each in a loop of its own: one
    // test a character. Past 15 digits the sum may wrap; it is refused then.
    std::uint64_t digits = 0;
    const char* const first = p;
    for (; digit(p); ++p) digits = digits * 10 + static_cast<std::uint64_t>(*p - '0');
    std::ptrdiff_t count = p - first, decimals = 0;
    if (more(p) && *p == '.') {
        const char* const fraction = ++p;
        for (; digit(p); ++p) digits = digits * 10 + static_cast<std::uint64_t>(*p - '0');
        decimals = p - fraction;
        count += decimals;
    }
    end = p;
    if (count == 0 || count > 15) return std::nullopt;
    const double value = static_cast<double>(digits) / kPowersOfTen[decimals];
    return negative ? -value : value;
}

// What is not a plain decimal: trimmed, and read whole by from_chars, which
// also takes "inf", "nan" and hexadecimal-free forms only; the finiteness
// test drops the first two.
std::optional<double> ParseOtherDouble(std::string_view text) {
    const std::optional<double> v = ParseWhole<double>(text);
    if (!v || !std::isfinite(*v)) return std::nullopt;
    return v;
}

}  // namespace

std::optional<double> ParseStrictDouble(std::string_view text) {
    // Nearly every number comes without blanks or a plus sign: read first as
    // it stands, it needs no trimming.
    const char* const last = text.data() + text.size();
    const char* stop = nullptr;
    if (const auto v = PlainDecimal(text.data(), [last](const char* p) { return p != last; }, stop); v && stop == last)
        return v;
    return ParseOtherDouble(text);
}

std::optional<double> ParseStrictDouble(const char* text) {
    // Expat's texts end at a NUL: a plain decimal is read without measuring it.
    const char* stop = nullptr;
    if (const auto v = PlainDecimal(text, [](const char*) { return true; }, stop); v && *stop == '\0') return v;
    return ParseOtherDouble(text);
}

std::optional<int> ParseStrictInt(std::string_view text) { return ParseWhole<int>(text); }

bool ReadFixedDigits(std::string_view text, std::size_t at, std::size_t count, int& value) {
    if (at + count > text.size()) return false;
    value = 0;
    for (std::size_t i = at; i < at + count; ++i) {
        if (text[i] < '0' || text[i] > '9') return false;
        value = value * 10 + (text[i] - '0');
    }
    return true;
}

bool ParseIntArgument(std::string_view text, long low, long high, long& value) {
    long parsed = 0;
    const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), parsed);
    if (error != std::errc() || end != text.data() + text.size() || parsed < low || parsed > high) return false;
    value = parsed;
    return true;
}

bool EqualIgnoringAsciiCase(std::u16string_view a, std::u16string_view b) {
    auto fold = [](char16_t c) { return (c >= u'a' && c <= u'z') ? static_cast<char16_t>(c - u'a' + u'A') : c; };
    if (a.size() != b.size()) return false;
    for (std::size_t i = 0; i < a.size(); ++i) {
        if (fold(a[i]) != fold(b[i])) return false;
    }
    return true;
}

std::string_view TrimBlanks(std::string_view text) {
    // A loop rather than find_first_not_of, which searches the set of
    // blanks once for every character: numbers are trimmed by the million.
    auto blank = [](char c) { return c == ' ' || c == '\t' || c == '\r' || c == '\n'; };
    std::size_t begin = 0, end = text.size();
    while (begin < end && blank(text[begin])) ++begin;
    while (end > begin && blank(text[end - 1])) --end;
    return text.substr(begin, end - begin);
}

