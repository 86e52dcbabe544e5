// Framing of receiver bytes into lines, apart from any decoding.
//
// Bytes are stored one by one from the start of a 256-byte buffer. A line is
// complete when the byte just stored is a line feed or when 255 bytes are
// stored. Completing it clears three bytes: the one after the last stored
// byte, the last stored byte (normally LF) and the one before it (normally
// CR). The working copy handed to the decoders is then the line without its
// last two characters, which for "...*hh\r\n" are the checksum digits.
//
// The rule counts bytes, not characters: with LF-only line ends the last
// checksum digit is what falls away as the "CR", and the working copy then
// loses "*" and the first digit as well (tests/data/nmea has logs of both
// kinds). A line cut at 255 bytes keeps its first 253.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <span>
#include <string_view>

inline constexpr std::size_t kLineBufferBytes = 256;
inline constexpr std::size_t kLineCutBytes = 255;

// Owned by the reader thread; zeroed once when the thread starts.
struct LineAssembler {
    std::array<char, kLineBufferBytes> line{};
    std::size_t stored = 0;  // bytes stored of the line being assembled
};

// Stores one byte; true when this byte completes the line.
bool PushLineByte(LineAssembler& assembler, std::uint8_t byte);

// Stores bytes from the front of `bytes` as PushLineByte would one by one,
// up to and including the one that completes the line. Returns how many it
// took; `complete` tells whether the line is complete.
std::size_t PushLineBytes(LineAssembler& assembler, std::span<const std::uint8_t> bytes, bool& complete);

// A completed line, seen two ways. Both views point into the assembler's
// buffer and stay valid until the next byte is pushed.
struct FinishedLine {
    std::string_view line;  // the framing above: up to three bytes cut, up to the first NUL
    // What a checksum covers: a line ended by LF without that LF and every
    // CR before it, so LF-only and CR LF lines read alike; a line cut at 255
    // bytes keeps the line's first 253. Up to the first NUL.
    std::string_view text;
};

// Completes the line. The next PushLineByte starts a new line at the
// buffer's first byte.
FinishedLine FinishReceivedLine(LineAssembler& assembler);

// FinishReceivedLine's `line` alone.
std::string_view FinishLine(LineAssembler& assembler);

// The decoders' view of a finished line: the line without its last two
// characters when it begins with "$", else empty (so is a line shorter
// than two characters).
std::string_view WorkingCopy(std::string_view line);
