// Map pictures of a real scan's size decode, however many bytes Qt's own
// reader would allow by default, from memory or from the map file as it is
// read; pictures beyond the bound are refused before anything is allocated
// for them, and pictures whose rows run short are refused.
#include <gtest/gtest.h>

#include <QImageReader>

#include <cstring>
#include <filesystem>
#include <span>
#include <string>
#include <utility>
#include <vector>

#include "core/platform/qt/qt_surface.h"
#include "map/maker/map_writer.h"
#include "map/map_file.h"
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

namespace {

std::uint32_t Pattern(std::int32_t x, std::int32_t y) {
    return static_cast<std::uint32_t>((x * 7) & 0xFF) << 16 | static_cast<std::uint32_t>((y * 3) & 0xFF) << 8 |
           static_cast<std::uint32_t>((x ^ y) & 0xFF);
}

// The picture of a map written to `name`, read back for loading.
MapFileBytes ReadMapWithPicture(const std::string& name, std::span<const std::uint8_t> picture) {
    MapFileContent c;
    c.ref1PixelX = 0, c.ref1PixelY = 0, c.ref1Lon = 127.0, c.ref1Lat = 37.7;
    c.ref2PixelX = 100, c.ref2PixelY = 100, c.ref2Lon = 127.2, c.ref2Lat = 37.5;
    c.bitmap = picture;
    const std::string path = (std::filesystem::temp_directory_path() / name).string();
    EXPECT_TRUE(SaveFileBytes(path, WriteMapFile(c)));
    MapFileBytes bytes;
    EXPECT_EQ(ReadMapFile(path, true, bytes), MapFileResult::Loaded);
    return bytes;
}

}  // namespace

// The picture is decoded from the map file a megabyte of rows at a time: a
// picture of several such chunks, stored either way up, comes out as from
// memory, and one whose file is cut short after it was read is refused,
// not shown with rows missing.
TEST(BigMapPicture, DecodesFromTheFileAsItIsReadAndRefusesACutFile) {
    TestApp();
    std::vector<std::uint8_t> bottomUp = MakeBmp24(1000, 700, Pattern);  // 2.1 MB of rows
    std::vector<std::uint8_t> topDown = bottomUp;
    // The same picture stored top-down: rows reversed, height negated.
    const std::size_t offset = bottomUp[10], stride = 3000;
    for (std::size_t r = 0; r < 700; ++r)
        std::memcpy(topDown.data() + offset + r * stride, bottomUp.data() + offset + (699 - r) * stride, stride);
    Put32(topDown, 22, static_cast<std::uint32_t>(-700));
    const std::vector<std::uint8_t> paletted = PlainBmp(1200, 900, 8);  // through Qt's reader

    struct Case {
        const char* legend;
        const std::vector<std::uint8_t>& picture;
        bool patterned;
    };
    for (const Case& c : {Case{"24 bits, bottom-up", bottomUp, true}, Case{"24 bits, top-down", topDown, true},
                          Case{"8 bits", paletted, false}}) {
        SCOPED_TRACE(c.legend);
        MapFileBytes bytes = ReadMapWithPicture("chunked.bex", c.picture);
        const Bitmap fromFile = DecodeBitmap(bytes.picture, kMaxMapPixels);
        ASSERT_TRUE(fromFile);
        const Size size = BitmapSize(fromFile);
        const auto* image = dynamic_cast<const qtbackend::QtBitmap*>(fromFile.get());
        ASSERT_NE(image, nullptr);
        EXPECT_EQ(size.cx, c.patterned ? 1000 : 1200);
        for (const auto& [x, y] : {std::pair{0, 0}, {999, 0}, {0, 699}, {999, 699}, {517, 349}, {3, 350}}) {
            const std::uint32_t want = c.patterned ? Pattern(x, y) : 0x808080;
            EXPECT_EQ(image->image.pixel(x, y) & 0xFFFFFF, want) << x << "," << y;
        }

        const std::string path = (std::filesystem::temp_directory_path() / "chunked.bex").string();
        std::filesystem::resize_file(path, kMapHeaderBytes + c.picture.size() - 5000);
        EXPECT_FALSE(DecodeBitmap(bytes.picture, kMaxMapPixels));
        std::filesystem::remove(path);
    }
}

// A picture whose rows end before its header's height: Qt's reader would
// fill the missing rows with whatever the memory held.
TEST(BigMapPicture, RowsEndingEarlyAreRefused) {
    TestApp();
    for (const int bits : {8, 24}) {
        SCOPED_TRACE(bits);
        std::vector<std::uint8_t> bmp = PlainBmp(300, 200, bits);
        EXPECT_TRUE(DecodeBitmap(bmp, kMaxMapPixels));
        bmp.resize(bmp.size() - 700);
        EXPECT_FALSE(DecodeBitmap(bmp, kMaxMapPixels));
    }
}

// Pixels that run-length coding skips (here everything after the first two
// pixels, by an early end of the picture) are palette entry 0, never what
// the memory held before.
TEST(BigMapPicture, PixelsARunLengthPictureSkipsArePaletteEntryZero) {
    TestApp();
    const std::uint8_t runs[] = {2, 1, 0, 1};  // two pixels of entry 1, then the end of the picture
    std::vector<std::uint8_t> bmp(14 + 40 + 8);
    bmp[0] = 'B', bmp[1] = 'M';
    Put32(bmp, 10, static_cast<std::uint32_t>(bmp.size()));
    Put32(bmp, 14, 40);
    Put32(bmp, 18, 40);
    Put32(bmp, 22, 30);
    bmp[26] = 1, bmp[28] = 8, bmp[30] = 1;  // RLE8
    Put32(bmp, 34, sizeof runs);
    Put32(bmp, 46, 2);
    Put32(bmp, 54, 0x112233);
    Put32(bmp, 58, 0x445566);
    bmp.insert(bmp.end(), std::begin(runs), std::end(runs));
    Put32(bmp, 2, static_cast<std::uint32_t>(bmp.size()));
    const Bitmap picture = DecodeBitmap(bmp, kMaxMapPixels);
    ASSERT_TRUE(picture);
    const auto* image = dynamic_cast<const qtbackend::QtBitmap*>(picture.get());
    ASSERT_NE(image, nullptr);
    for (int y = 0; y < 30; ++y)
        for (int x = 0; x < 40; ++x) {
            const std::uint32_t want = y == 29 && x < 2 ? 0x445566 : 0x112233;
            ASSERT_EQ(image->image.pixel(x, y) & 0xFFFFFF, want) << x << "," << y;
        }
}
