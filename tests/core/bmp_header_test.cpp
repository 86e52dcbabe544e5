#include "core/bmp_header.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <vector>

#include "core/bytes.h"
#include "core/platform/recording_backend.h"

namespace {

// The two headers of a BMP file image with an information header of
// `headerBytes` (12: the old core header with 16-bit sizes), no pixels.
std::vector<std::uint8_t> Headers(std::uint32_t headerBytes, std::int32_t width, std::int32_t height, int bits,
                                  std::uint32_t compression = 0) {
    std::vector<std::uint8_t> b(14 + std::max<std::uint32_t>(headerBytes, 12), 0);
    b[0] = 'B', b[1] = 'M';
    StoreLe32(&b[10], 14 + headerBytes);
    StoreLe32(&b[14], headerBytes);
    if (headerBytes == 12) {
        StoreLe16(&b[18], static_cast<std::uint16_t>(width));
        StoreLe16(&b[20], static_cast<std::uint16_t>(height));
        StoreLe16(&b[22], 1);
        StoreLe16(&b[24], static_cast<std::uint16_t>(bits));
    } else if (b.size() >= 34) {
        StoreLe32(&b[18], static_cast<std::uint32_t>(width));
        StoreLe32(&b[22], static_cast<std::uint32_t>(height));
        StoreLe16(&b[26], 1);
        StoreLe16(&b[28], static_cast<std::uint16_t>(bits));
        StoreLe32(&b[30], compression);
    }
    return b;
}

struct BmpCase {
    const char* legend;
    std::vector<std::uint8_t> bytes;
    bool valid;
    std::int32_t width, height;  // px
    bool topDown;
    int bits;
};

}  // namespace

TEST(BmpHeader, ReadsEveryHeaderKindTheSameWay) {
    std::vector<std::uint8_t> notBm = Headers(40, 4, 3, 24);
    notBm[1] = 'X';
    std::vector<std::uint8_t> cut = Headers(40, 4, 3, 24);
    cut.resize(30);  // the sizes are there, the depth is not
    const BmpCase cases[] = {
        // The core header's sizes are 16-bit and unsigned: 40000 is a width,
        // and the bytes at 22 are its planes, not a height.
        {"core header, 16-bit sizes", Headers(12, 40000, 3, 24), true, 40000, 3, false, 24},
        {"information header, rows from the bottom", Headers(40, 4, 3, 24), true, 4, 3, false, 24},
        {"negative height: rows from the top", Headers(40, 4, -3, 8), true, 4, 3, true, 8},
        {"version 5 header", Headers(124, 7, 5, 32, 3), true, 7, 5, false, 32},
        {"height INT32_MIN has no size", Headers(40, 4, INT32_MIN, 24), false, 4, 0, true, 24},
        {"zero width", Headers(40, 0, 3, 24), false, 0, 3, false, 24},
        {"negative width", Headers(40, -4, 3, 24), false, -4, 3, false, 24},
        {"unknown header size 20", Headers(20, 4, 3, 24), false, 0, 0, false, 0},
        {"not BM", notBm, false, 0, 0, false, 0},
        {"cut before the depth", cut, false, 0, 0, false, 0},
        {"empty", {}, false, 0, 0, false, 0},
    };
    for (const BmpCase& c : cases) {
        SCOPED_TRACE(c.legend);
        const BmpInfo info = ReadBmpInfo(c.bytes);
        EXPECT_EQ(info.valid, c.valid);
        EXPECT_EQ(info.width, c.width);
        EXPECT_EQ(info.height, c.height);
        EXPECT_EQ(info.topDown, c.topDown);
        EXPECT_EQ(info.bitsPerPixel, c.bits);
        // The backend without a screen keeps exactly the size the headers give.
        RecordingBackend backend;
        const Bitmap bitmap = DecodeBitmap(c.bytes, 1'000'000'000);
        ASSERT_EQ(bitmap != nullptr, c.valid);
        if (bitmap) {
            EXPECT_EQ(bitmap->width, c.width);
            EXPECT_EQ(bitmap->height, c.height);
        }
    }
}

TEST(LittleEndian, StoresAndLoadsEveryWidth) {
    std::uint8_t b[8] = {};
    StoreLe32(b, 0x12345678u);
    EXPECT_EQ(b[0], 0x78);
    EXPECT_EQ(b[3], 0x12);
    EXPECT_EQ(LoadLe32(b), 0x12345678u);
    StoreLe32(b, 0xFFFFFFFEu);
    EXPECT_EQ(LoadLeI32(b), -2);
    StoreLe16(b, 0xBEEF);
    EXPECT_EQ(LoadLe16(b), 0xBEEF);
    StoreLeF64(b, -1234.5678);
    EXPECT_EQ(LoadLeF64(b), -1234.5678);
    EXPECT_EQ(b[7], 0xC0);  // sign and exponent in the last byte
}
