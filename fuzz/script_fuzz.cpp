// The headless mode's script reader over arbitrary bytes.
#include <cstddef>
#include <cstdint>
#include <string_view>

#include "app/script.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const ScriptParse parse = ParseScript(std::string_view(reinterpret_cast<const char*>(data), size));
    for (const ScriptAction& a : parse.actions) {
        if (a.line <= 0) __builtin_trap();
    }
    return 0;
}
