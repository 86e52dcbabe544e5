// Map pictures of a real scan's size decode, however many bytes Qt's own
// reader would allow by default, and pictures beyond the bound are refused
// before anything is allocated for them.
#include <gtest/gtest.h>

#include <QImageReader>

#include <cstring>
#include <vector>

#include "map/map_limits.h"
#include "tests/gui/qt_test_app.h"

namespace {

void Put32(std::vector<std::uint8_t>& b, std::size_t at, std::uint32_t v) {
    for (int i = 0; i < 4; ++i) b[at + i] = static_cast<std::uint8_t>(v >> (8 * i));
}

// An uncompressed bottom-up BMP of `bits` per pixel (1, 8 or 24) whose pixels
// are all palette entry 0 (1 and 8 bits: a grey) or that grey itself.
std::vector<std::uint8_t> PlainBmp(std::int32_t width, std::int32_t height, int bits) {
    const std::size_t paletteEntries = bits <= 8 ? (1u << bits) : 0;
    const std::size_t rowBytes = ((static_cast<std::size_t>(width) * bits + 31) / 32) * 4;
    const std::size_t offset = 14 + 40 + paletteEntries * 4;
    std::vector<std::uint8_t> b(offset + rowBytes * static_cast<std::size_t>(height), 0);
    b[0] = 'B', b[1] = 'M';
    Put32(b, 2, static_cast<std::uint32_t>(b.size()));
    Put32(b, 10, static_cast<std::uint32_t>(offset));
    Put32(b, 14, 40);
    Put32(b, 18, static_cast<std::uint32_t>(width));
    Put32(b, 22, static_cast<std::uint32_t>(height));
    b[26] = 1;
    b[28] = static_cast<std::uint8_t>(bits);
    Put32(b, 34, static_cast<std::uint32_t>(rowBytes * static_cast<std::size_t>(height)));
    if (paletteEntries > 0) {
        Put32(b, 46, static_cast<std::uint32_t>(paletteEntries));
        Put32(b, 54, 0x808080);
    } else {
        std::memset(b.data() + offset, 0x80, b.size() - offset);
    }
    return b;
}

}  // namespace

TEST(BigMapPicture, SixThousandSquareDecodesThroughEveryPath) {
    TestApp();
    const int qtLimitBefore = QImageReader::allocationLimit();
    struct Case {
        int bits;
        const char* path;
    };
    // 8 bits goes through Qt's reader (144 MB decoded, above its 128 MB
    // default); 24 bits through the direct copy.
    for (const Case c : {Case{8, "Qt reader"}, Case{24, "direct copy"}}) {
        SCOPED_TRACE(c.path);
        const std::vector<std::uint8_t> bmp = PlainBmp(6000, 6000, c.bits);
        const Bitmap picture = DecodeBitmap(bmp, kMaxMapPixels);
        ASSERT_TRUE(picture);
        EXPECT_EQ(BitmapSize(picture).cx, 6000);
        EXPECT_EQ(BitmapSize(picture).cy, 6000);
    }
    EXPECT_EQ(QImageReader::allocationLimit(), qtLimitBefore) << "the process-wide limit is put back";
}

TEST(BigMapPicture, BeyondTheBoundIsRefused) {
    TestApp();
    // 10240 x 10240 is 104.9 M pixels: 13 MB of file, 420 MB decoded.
    const std::vector<std::uint8_t> bmp = PlainBmp(10240, 10240, 1);
    EXPECT_FALSE(DecodeBitmap(bmp, kMaxMapPixels));
    const std::vector<std::uint8_t> justInside = PlainBmp(10000, 10000, 1);
    EXPECT_TRUE(DecodeBitmap(justInside, kMaxMapPixels));
}
