/*
 * Strict number parsing, trimming, line splitting and UTF-8 checking on string views. The number
 * readers trim first and then demand that the whole remainder is consumed. Trimmed text and split
 * lines are views into the caller's buffer and stay valid only as long as it does.
 */
#include "map/import_text.h"

#include <charconv>
#include <cmath>

#include "core/text.h"

namespace {

template <typename T>
std::optional<T> ParseWhole(std::string_view text) {
    text = TrimBlanks(text);
    // from_chars does not accept a leading plus sign, so it is removed first.
    if (!text.empty() && text.front() == '+') text.remove_prefix(1);
    if (text.empty()) return std::nullopt;
    T value{};
    const char* end = text.data() + text.size();
    const auto [ptr, ec] = std::from_chars(text.data(), end, value);
    // ptr stops at the first unused character: "12a" parses as 12 but leaves ptr before the end,
    // so it is refused. Out-of-range values set ec.
    if (ec != std::errc() || ptr != end) return std::nullopt;
    return value;
}

}  // namespace

std::optional<double> ParseStrictDouble(std::string_view text) {
    // from_chars also takes "inf", "nan" and hexadecimal-free forms only;
    // the finiteness test drops the first two.
    const std::optional<double> v = ParseWhole<double>(text);
    if (!v || !std::isfinite(*v)) return std::nullopt;
    return v;
}

std::optional<int> ParseStrictInt(std::string_view text) { return ParseWhole<int>(text); }

std::string_view TrimBlanks(std::string_view text) {
    constexpr std::string_view kBlanks = " \t\r\n";
    const std::size_t begin = text.find_first_not_of(kBlanks);
    if (begin == std::string_view::npos) return {};
    const std::size_t end = text.find_last_not_of(kBlanks);
    return text.substr(begin, end - begin + 1);
}

std::vector<std::string_view> SplitLines(std::string_view text) {
    std::vector<std::string_view> lines;
    while (!text.empty()) {
        const std::size_t lf = text.find('\n');
        // Without an LF, lf is npos and substr takes the whole rest. "a\r\n\nb" gives "a", "" and
        // "b", while "a\n" gives only "a".
        std::string_view line = text.substr(0, lf);
        if (!line.empty() && line.back() == '\r') line.remove_suffix(1);
        lines.push_back(line);
        if (lf == std::string_view::npos) break;
        text.remove_prefix(lf + 1);
    }
    return lines;
}

std::string_view StripUtf8Bom(std::string_view text) {
    if (text.substr(0, 3) == "\xEF\xBB\xBF") text.remove_prefix(3);
    return text;
}

bool IsValidUtf8(std::string_view text) {
    const auto* p = reinterpret_cast<const unsigned char*>(text.data());
    const auto* end = p + text.size();
    while (p < end) {
        const unsigned c = *p;
        int extra = 0;
        unsigned cp = 0, min = 0;
        if (c < 0x80) {
            ++p;
            continue;
        } else if ((c & 0xE0) == 0xC0) {
            // min is the smallest value that needs this length. C0 80 decodes to 0, below 0x80,
            // and is refused as overlong.
            extra = 1, cp = c & 0x1F, min = 0x80;
        } else if ((c & 0xF0) == 0xE0) {
            extra = 2, cp = c & 0x0F, min = 0x800;
        } else if ((c & 0xF8) == 0xF0) {
            extra = 3, cp = c & 0x07, min = 0x10000;
        } else {
            return false;
        }
        // A sequence cut off by the end of the text is refused before its missing bytes are read.
        if (end - p <= extra) return false;
        for (int i = 1; i <= extra; ++i) {
            if ((p[i] & 0xC0) != 0x80) return false;
            cp = (cp << 6) | (p[i] & 0x3F);
        }
        // The upper limit matters for four-byte forms: F4 90 80 80 decodes to 0x110000.
        if (cp < min || cp > 0x10FFFF || (cp >= 0xD800 && cp <= 0xDFFF)) return false;
        p += extra + 1;
    }
    return true;
}

std::string LineLabel(int line) { return FormatC("%d번째 줄", line); }
