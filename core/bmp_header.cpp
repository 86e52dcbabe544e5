/*
 * Picks the BMP header fields out at fixed offsets, with one layout for the 12-byte header and one
 * for those of 40 bytes and more. The BmpBytes overload only fetches the leading bytes and passes
 * them on, so both judge a picture alike.
 */
#include "core/bmp_header.h"

#include <climits>

#include "core/bytes.h"

BmpInfo ReadBmpInfo(std::span<const std::uint8_t> bmp) {
    BmpInfo info;
    // 26 bytes just reach the end of the core header's bit depth at 24.
    if (bmp.size() < 26 || bmp[0] != 'B' || bmp[1] != 'M') return info;
    info.pixelOffset = LoadLe32(&bmp[10]);
    info.headerBytes = LoadLe32(&bmp[14]);
    if (info.headerBytes == 12) {
        info.width = LoadLe16(&bmp[18]);
        info.height = LoadLe16(&bmp[20]);
        info.planes = LoadLe16(&bmp[22]);
        info.bitsPerPixel = LoadLe16(&bmp[24]);
    } else if (info.headerBytes >= 40 && bmp.size() >= 34) {
        info.width = LoadLeI32(&bmp[18]);
        const std::int32_t h = LoadLeI32(&bmp[22]);
        info.topDown = h < 0;
        // INT32_MIN has no positive counterpart to negate to; height 0 leaves the picture invalid.
        info.height = h == INT32_MIN ? 0 : (h < 0 ? -h : h);
        info.planes = LoadLe16(&bmp[26]);
        info.bitsPerPixel = LoadLe16(&bmp[28]);
        info.compression = LoadLe32(&bmp[30]);
    } else {
        return info;
    }
    info.valid = info.width > 0 && info.height > 0;
    return info;
}

BmpInfo ReadBmpInfo(BmpBytes& bytes) {
    std::uint8_t scratch[kBmpHeadersBytes];
    const std::size_t n = bytes.Size() < kBmpHeadersBytes ? static_cast<std::size_t>(bytes.Size()) : kBmpHeadersBytes;
    const std::uint8_t* head = bytes.Read(0, n, scratch);
    return head ? ReadBmpInfo(std::span<const std::uint8_t>(head, n)) : BmpInfo{};
}
