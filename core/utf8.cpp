#include "core/utf8.h"

namespace {

// The range the second byte must fall in after `lead`; the third and fourth
// are always 80..BF. This is what rules out overlong forms (E0 80..9F,
// F0 80..8F), surrogates (ED A0..BF) and values above U+10FFFF (F4 90..BF).
struct SecondByte {
    unsigned char low, high;
};
SecondByte SecondByteRange(unsigned char lead) {
    switch (lead) {
        case 0xE0: return {0xA0, 0xBF};
        case 0xED: return {0x80, 0x9F};
        case 0xF0: return {0x90, 0xBF};
        case 0xF4: return {0x80, 0x8F};
        default: return {0x80, 0xBF};
    }
}

}  // namespace

Utf8Step DecodeUtf8(std::string_view text) {
    const auto byte = [&](std::size_t i) { return static_cast<unsigned char>(text[i]); };
    const unsigned char lead = byte(0);
    if (lead < 0x80) return {lead, 1, true};
    std::size_t want = 0;
    char32_t value = 0;
    if (lead >= 0xC2 && lead <= 0xDF) {
        want = 2, value = lead & 0x1Fu;
    } else if (lead >= 0xE0 && lead <= 0xEF) {
        want = 3, value = lead & 0x0Fu;
    } else if (lead >= 0xF0 && lead <= 0xF4) {
        want = 4, value = lead & 0x07u;
    } else {
        return {kReplacementCharacter, 1, false};  // 80..C1, F5..FF: never a lead
    }
    const SecondByte second = SecondByteRange(lead);
    std::size_t i = 1;
    for (; i < want && i < text.size(); ++i) {
        const unsigned char b = byte(i);
        const bool fits = i == 1 ? (b >= second.low && b <= second.high) : (b >= 0x80 && b <= 0xBF);
        if (!fits) break;
        value = (value << 6) | (b & 0x3Fu);
    }
    if (i < want) return {kReplacementCharacter, i, false};
    return {value, want, true};
}

bool IsValidUtf8(std::string_view text) {
    while (!text.empty()) {
        const Utf8Step step = DecodeUtf8(text);
        if (!step.valid) return false;
        text.remove_prefix(step.length);
    }
    return true;
}
