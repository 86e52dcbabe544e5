/*
 * Decides from a BMP's headers whether its picture is worth loading. JudgeBmpImage checks
 * validity, then pixel count, then compares the length with the bound worked out from size and
 * depth.
 */
#include "map/bmp_header.h"

namespace {

// Room for the largest information header, bit masks, a 256-colour palette
// and an embedded colour profile.
constexpr std::uint64_t kBmpOverheadBytes = 1u << 20;

}  // namespace

std::uint64_t BmpImageBytesBound(const BmpInfo& info) {
    const std::uint64_t width = static_cast<std::uint32_t>(info.width);
    const std::uint64_t height = static_cast<std::uint32_t>(info.height);
    const std::uint64_t bits = info.bitsPerPixel > 0 ? static_cast<std::uint64_t>(info.bitsPerPixel) : 32;
    // Rows are padded to four bytes: 5 pixels of 24 bits take 15 bytes, stored as 16.
    const std::uint64_t rowBytes = (width * bits + 31) / 32 * 4;
    std::uint64_t pixelBytes = rowBytes * height;
    // Run-length coding: two bytes a pixel, two to end each row, two to end the picture.
    if (info.compression == 1 || info.compression == 2) pixelBytes = 2 * (width + 1) * height + 2;
    return kBmpOverheadBytes + pixelBytes;
}

BmpVerdict JudgeBmpImage(std::span<const std::uint8_t> head, std::uint64_t imageBytes, std::uint64_t maxPixels) {
    const BmpInfo info = ReadBmpInfo(head);
    if (!info.valid) return BmpVerdict::NotBmp;
    // Widened before multiplying, so large dimensions cannot overflow 32 bits.
    if (static_cast<std::uint64_t>(info.width) * static_cast<std::uint64_t>(info.height) > maxPixels)
        return BmpVerdict::TooManyPixels;
    if (imageBytes > BmpImageBytesBound(info)) return BmpVerdict::TooLong;
    return BmpVerdict::Acceptable;
}
