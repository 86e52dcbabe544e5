#include "gps/line_assembler.h"

#include <algorithm>
#include <cstring>

bool PushLineByte(LineAssembler& assembler, std::uint8_t byte) {
    assembler.line[assembler.stored++] = static_cast<char>(byte);
    return byte == '\n' || assembler.stored >= kLineCutBytes;
}

std::size_t PushLineBytes(LineAssembler& assembler, std::span<const std::uint8_t> bytes, bool& complete) {
    const std::size_t room = kLineCutBytes - assembler.stored;  // the byte that fills the line completes it
    const std::size_t scan = std::min(room, bytes.size());
    const void* feed = std::memchr(bytes.data(), '\n', scan);
    const std::size_t take =
        feed != nullptr ? static_cast<std::size_t>(static_cast<const std::uint8_t*>(feed) - bytes.data()) + 1 : scan;
    std::memcpy(assembler.line.data() + assembler.stored, bytes.data(), take);
    assembler.stored += take;
    complete = feed != nullptr || assembler.stored >= kLineCutBytes;
    return take;
}

FinishedLine FinishReceivedLine(LineAssembler& assembler) {
    const std::size_t stored = assembler.stored;
    assembler.stored = 0;
    if (stored == 0) return {};
    const char* bytes = assembler.line.data();
    // The three cleared bytes are cut by length rather than overwritten: an
    // LF-only line's last checksum digit is one of them.
    const std::size_t kept = stored >= 2 ? stored - 2 : 0;
    std::size_t text = kept;
    if (bytes[stored - 1] == '\n') {
        text = stored - 1;
        while (text > 0 && bytes[text - 1] == '\r') --text;
    }
    // One search for a NUL serves both views.
    const std::size_t nul = ::strnlen(bytes, std::max(kept, text));
    return {{bytes, std::min(nul, kept)}, {bytes, std::min(nul, text)}};
}

std::string_view FinishLine(LineAssembler& assembler) { return FinishReceivedLine(assembler).line; }

std::string_view WorkingCopy(std::string_view line) {
    // For "$A*5C\r\n" FinishLine gives "$A*5C" and this gives "$A*".
    if (line.size() < 2 || line.front() != '$') return {};
    return line.substr(0, line.size() - 2);
}
