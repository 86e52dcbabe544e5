// The UTF-8 decoder and the conversions built on it: each step takes at
// least one byte and never runs past the end, the UTF-16 result is the
// steps' characters, and a well-formed text survives the way back.
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

#include "core/cp949.h"
#include "core/utf8.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const std::string_view text(reinterpret_cast<const char*>(data), size);
    std::size_t characters = 0;
    bool valid = true;
    for (std::string_view rest = text; !rest.empty();) {
        const Utf8Step step = DecodeUtf8(rest);
        if (step.length == 0 || step.length > rest.size() || step.length > 4) __builtin_trap();
        if (step.codePoint > 0x10FFFF || (step.codePoint >= 0xD800 && step.codePoint <= 0xDFFF)) __builtin_trap();
        valid = valid && step.valid;
        characters += step.codePoint >= 0x10000 ? 2 : 1;
        rest.remove_prefix(step.length);
    }
    if (valid != IsValidUtf8(text)) __builtin_trap();
    const std::u16string utf16 = Utf16FromUtf8(text);
    if (utf16.size() != characters) __builtin_trap();
    const std::string back = Utf8FromUtf16(utf16);
    if (!IsValidUtf8(back)) __builtin_trap();
    if (valid && back != text) __builtin_trap();
    (void)Cp949FromUtf8(text);
    return 0;
}
