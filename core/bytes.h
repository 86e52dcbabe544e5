// Little-endian fields of file images (map files, BMP headers), read and
// written byte by byte so that neither the host's byte order nor alignment
// matters. The caller has checked that the bytes are there.
#pragma once

#include <bit>
#include <cstdint>

inline std::uint16_t LoadLe16(const std::uint8_t* p) { return static_cast<std::uint16_t>(p[0] | p[1] << 8); }
inline std::uint32_t LoadLe32(const std::uint8_t* p) {
    return static_cast<std::uint32_t>(p[0]) | static_cast<std::uint32_t>(p[1]) << 8 |
           static_cast<std::uint32_t>(p[2]) << 16 | static_cast<std::uint32_t>(p[3]) << 24;
}
inline std::int32_t LoadLeI32(const std::uint8_t* p) { return static_cast<std::int32_t>(LoadLe32(p)); }
// An IEEE double stored as its 64 bits, low word first.
inline double LoadLeF64(const std::uint8_t* p) {
    return std::bit_cast<double>(static_cast<std::uint64_t>(LoadLe32(p)) | static_cast<std::uint64_t>(LoadLe32(p + 4)) << 32);
}

inline void StoreLe16(std::uint8_t* p, std::uint16_t v) {
    p[0] = static_cast<std::uint8_t>(v);
    p[1] = static_cast<std::uint8_t>(v >> 8);
}
inline void StoreLe32(std::uint8_t* p, std::uint32_t v) {
    for (int i = 0; i < 4; ++i) p[i] = static_cast<std::uint8_t>(v >> (8 * i));
}
inline void StoreLeF64(std::uint8_t* p, double v) {
    const auto bits = std::bit_cast<std::uint64_t>(v);
    StoreLe32(p, static_cast<std::uint32_t>(bits));
    StoreLe32(p + 4, static_cast<std::uint32_t>(bits >> 32));
}
