#include "map/bmp_header.h"

#include <climits>

namespace {

std::uint32_t U32(const std::uint8_t* p) {
    return static_cast<std::uint32_t>(p[0]) | static_cast<std::uint32_t>(p[1]) << 8 |
           static_cast<std::uint32_t>(p[2]) << 16 | static_cast<std::uint32_t>(p[3]) << 24;
}
std::uint16_t U16(const std::uint8_t* p) { return static_cast<std::uint16_t>(p[0] | p[1] << 8); }

// Room for the largest information header, bit masks, a 256-colour palette
// and an embedded colour profile.
constexpr std::uint64_t kBmpOverheadBytes = 1u << 20;

}  // namespace

BmpInfo ReadBmpInfo(std::span<const std::uint8_t> bmp) {
    BmpInfo info;
    if (bmp.size() < 26 || bmp[0] != 'B' || bmp[1] != 'M') return info;
    const std::uint32_t headerSize = U32(&bmp[14]);
    if (headerSize == 12) {  // the old core header: 16-bit sizes
        info.width = U16(&bmp[18]);
        info.height = U16(&bmp[20]);
        info.bitsPerPixel = U16(&bmp[24]);
    } else if (headerSize >= 40 && bmp.size() >= 34) {
        info.width = static_cast<std::int32_t>(U32(&bmp[18]));
        const auto h = static_cast<std::int32_t>(U32(&bmp[22]));
        info.topDown = h < 0;
        info.height = h == INT32_MIN ? 0 : (h < 0 ? -h : h);
        info.bitsPerPixel = U16(&bmp[28]);
        info.compression = U32(&bmp[30]);
    } else {
        return info;
    }
    info.valid = info.width > 0 && info.height > 0;
    return info;
}

std::uint64_t BmpImageBytesBound(const BmpInfo& info) {
    const std::uint64_t width = static_cast<std::uint32_t>(info.width);
    const std::uint64_t height = static_cast<std::uint32_t>(info.height);
    const std::uint64_t bits = info.bitsPerPixel > 0 ? static_cast<std::uint64_t>(info.bitsPerPixel) : 32;
    const std::uint64_t rowBytes = (width * bits + 31) / 32 * 4;
    std::uint64_t pixelBytes = rowBytes * height;
    if (info.compression == 1 || info.compression == 2) pixelBytes = 2 * (width + 1) * height + 2;
    return kBmpOverheadBytes + pixelBytes;
}

BmpVerdict JudgeBmpImage(std::span<const std::uint8_t> head, std::uint64_t imageBytes, std::uint64_t maxPixels) {
    const BmpInfo info = ReadBmpInfo(head);
    if (!info.valid) return BmpVerdict::NotBmp;
    if (static_cast<std::uint64_t>(info.width) * static_cast<std::uint64_t>(info.height) > maxPixels)
        return BmpVerdict::TooManyPixels;
    if (imageBytes > BmpImageBytesBound(info)) return BmpVerdict::TooLong;
    return BmpVerdict::Acceptable;
}
