#include "core/cp949.h"

#include <iconv.h>

#include <algorithm>
#include <cerrno>

#include "core/utf8.h"

namespace {

// One converter per direction and thread: iconv handles carry state and are
// not safe to share between threads.
class Converter {
public:
    Converter(const char* to, const char* from) : handle_(iconv_open(to, from)) {}
    ~Converter() {
        if (handle_ != reinterpret_cast<iconv_t>(-1)) iconv_close(handle_);
    }
    Converter(const Converter&) = delete;
    Converter& operator=(const Converter&) = delete;

    // Converts `in`; on a sequence it cannot convert it appends `replacement`
    // and skips that sequence, whose length `skip(rest)` gives for a
    // non-empty rest.
    template <typename Skip>
    std::string Run(std::string_view in, std::string_view replacement, Skip skip) {
        std::string out;
        if (handle_ == reinterpret_cast<iconv_t>(-1)) return std::string(in);
        iconv(handle_, nullptr, nullptr, nullptr, nullptr);
        char* src = const_cast<char*>(in.data());
        std::size_t srcLeft = in.size();
        const char* lastError = nullptr;
        char buffer[512];
        while (srcLeft > 0) {
            char* dst = buffer;
            std::size_t dstLeft = sizeof buffer;
            const std::size_t rc = iconv(handle_, &src, &srcLeft, &dst, &dstLeft);
            out.append(buffer, static_cast<std::size_t>(dst - buffer));
            if (rc != static_cast<std::size_t>(-1)) break;
            if (errno == E2BIG) continue;
            // EILSEQ or EINVAL (a cut sequence at the end): replace and go on.
            out.append(replacement);
            iconv(handle_, nullptr, nullptr, nullptr, nullptr);
            // glibc consumes some undefined CP949 pairs (A2 E8) before it
            // reports them, leaving `src` past the bad pair, at the very end
            // or on a good character: then there is nothing to skip.
            if (srcLeft == 0) break;
            const std::size_t n = std::min(skip(std::string_view(src, srcLeft)), srcLeft);
            if (src != lastError && ConvertsAlone(src, n)) {
                lastError = src;
                continue;
            }
            src += n;
            srcLeft -= n;
            lastError = src;
        }
        return out;
    }

private:
    // Whether the `n` bytes at `at` convert on their own.
    bool ConvertsAlone(const char* at, std::size_t n) {
        char* src = const_cast<char*>(at);
        std::size_t srcLeft = n;
        char buffer[16];
        char* dst = buffer;
        std::size_t dstLeft = sizeof buffer;
        const std::size_t rc = iconv(handle_, &src, &srcLeft, &dst, &dstLeft);
        iconv(handle_, nullptr, nullptr, nullptr, nullptr);
        return rc != static_cast<std::size_t>(-1) && srcLeft == 0;
    }

    iconv_t handle_;
};

// The bytes of the character, or of the bad sequence, at the start of
// `rest`: one '?' stands for each.
std::size_t Utf8StepLength(std::string_view rest) { return rest.empty() ? 0 : DecodeUtf8(rest).length; }

Converter& ToUtf8() {
    thread_local Converter c("UTF-8", "CP949");
    return c;
}
Converter& ToCp949() {
    thread_local Converter c("CP949", "UTF-8");
    return c;
}

constexpr std::string_view kReplacementUtf8 = "\xEF\xBF\xBD";

bool IsLeadByte(unsigned char b) { return b >= 0x81 && b <= 0xFE; }

}  // namespace

std::string Utf8FromUtf16(std::u16string_view in) {
    std::string out;
    for (std::size_t i = 0; i < in.size(); ++i) {
        char32_t c = in[i];
        if (c >= 0xD800 && c <= 0xDBFF && i + 1 < in.size() && in[i + 1] >= 0xDC00 &&
            in[i + 1] <= 0xDFFF) {
            c = 0x10000 + ((c - 0xD800) << 10) + (in[i + 1] - 0xDC00);
            ++i;
        } else if (c >= 0xD800 && c <= 0xDFFF) {
            c = 0xFFFD;
        }
        if (c < 0x80) {
            out += static_cast<char>(c);
        } else if (c < 0x800) {
            out += static_cast<char>(0xC0 | (c >> 6));
            out += static_cast<char>(0x80 | (c & 0x3F));
        } else if (c < 0x10000) {
            out += static_cast<char>(0xE0 | (c >> 12));
            out += static_cast<char>(0x80 | ((c >> 6) & 0x3F));
            out += static_cast<char>(0x80 | (c & 0x3F));
        } else {
            out += static_cast<char>(0xF0 | (c >> 18));
            out += static_cast<char>(0x80 | ((c >> 12) & 0x3F));
            out += static_cast<char>(0x80 | ((c >> 6) & 0x3F));
            out += static_cast<char>(0x80 | (c & 0x3F));
        }
    }
    return out;
}

std::u16string Utf16FromUtf8(std::string_view in) {
    std::u16string out;
    out.reserve(in.size());
    while (!in.empty()) {
        const Utf8Step step = DecodeUtf8(in);
        in.remove_prefix(step.length);
        char32_t c = step.codePoint;
        if (c >= 0x10000) {
            c -= 0x10000;
            out += static_cast<char16_t>(0xD800 + (c >> 10));
            out += static_cast<char16_t>(0xDC00 + (c & 0x3FF));
        } else {
            out += static_cast<char16_t>(c);
        }
    }
    return out;
}

std::string Utf8FromCp949(std::string_view cp949) {
    return ToUtf8().Run(cp949, kReplacementUtf8, [](std::string_view rest) {
        // A lead byte with a trail byte that makes no character: drop both
        // unless the second is plain ASCII, which stands for itself.
        if (rest.size() >= 2 && IsLeadByte(static_cast<unsigned char>(rest[0])) &&
            static_cast<unsigned char>(rest[1]) >= 0x41) {
            return std::size_t{2};
        }
        return std::size_t{1};
    });
}

std::string Cp949FromUtf8(std::string_view utf8) {
    return ToCp949().Run(utf8, "?", Utf8StepLength);
}

std::u16string Utf16FromCp949(std::string_view cp949) { return Utf16FromUtf8(Utf8FromCp949(cp949)); }

std::string Cp949FromUtf16(std::u16string_view utf16) { return Cp949FromUtf8(Utf8FromUtf16(utf16)); }

std::size_t Cp949FitLength(std::string_view cp949, std::size_t maxBytes) {
    std::size_t i = 0;
    while (i < cp949.size()) {
        const std::size_t n =
            IsLeadByte(static_cast<unsigned char>(cp949[i])) && i + 1 < cp949.size() ? 2 : 1;
        if (i + n > maxBytes) break;
        i += n;
    }
    return i;
}
