#include "gps/line_assembler.h"

#include <cstring>

bool PushLineByte(LineAssembler& assembler, std::uint8_t byte) {
    assembler.line[assembler.stored++] = static_cast<char>(byte);
    return byte == '\n' || assembler.stored >= kLineCutBytes;
}

std::string_view FinishLine(LineAssembler& assembler) {
    const std::size_t stored = assembler.stored;
    assembler.stored = 0;
    if (stored == 0) return {};
    assembler.line[stored] = '\0';
    assembler.line[stored - 1] = '\0';
    if (stored >= 2) assembler.line[stored - 2] = '\0';
    return {assembler.line.data(), ::strnlen(assembler.line.data(), stored)};
}

std::string_view WorkingCopy(std::string_view line) {
    if (line.size() < 2 || line.front() != '$') return {};
    return line.substr(0, line.size() - 2);
}
