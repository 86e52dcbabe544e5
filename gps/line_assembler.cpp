/*
 * Collects receiver bytes in a fixed buffer until a line feed or the length limit completes a
 * line, then trims it for the decoders. Once a push reports completion, FinishLine must run before
 * the next push, because it resets the fill count that keeps the writes inside the buffer.
 */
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

std::string_view FinishLine(LineAssembler& assembler) {
    const std::size_t stored = assembler.stored;
    assembler.stored = 0;
    if (stored == 0) return {};
    // stored is at most 255 here, so this index is still inside the 256 bytes.
    assembler.line[stored] = '\0';
    assembler.line[stored - 1] = '\0';
    if (stored >= 2) assembler.line[stored - 2] = '\0';
    return {assembler.line.data(), ::strnlen(assembler.line.data(), stored)};
}

std::string_view WorkingCopy(std::string_view line) {
    // For "$A*5C\r\n" FinishLine gives "$A*5C" and this gives "$A*".
    if (line.size() < 2 || line.front() != '$') return {};
    return line.substr(0, line.size() - 2);
}
