/*
 * Builds map files in memory, valid ones from content structures passed through the map writer and
 * damaged ones by changing a copy of the valid sample. TinyMap fills in reference points and
 * picture, the content functions add marks and trails, and WriteMapFile turns the result into
 * bytes. DamagedMaps relies on the exact values and the number of marks in SampleMapContent, so
 * the two must be changed together.
 */
#include "support/map_fixtures.h"

#include "core/bytes.h"
#include "core/cp949.h"
#include "map/map_file.h"
#include "support/bmp_variants.h"

const std::vector<std::uint8_t>& SampleBitmap() {
    // Built on the first call and kept until the program ends, so the returned reference stays
    // valid. The colour is 0x102030 times the pixel's number, 0 to 11; the last pixel gets
    // 0xB16210, so all twelve differ and fit 24 bits.
    static const std::vector<std::uint8_t> bitmap =
        MakeBmp24(4, 3, [](std::int32_t x, std::int32_t y) { return static_cast<std::uint32_t>(0x102030 * (x + 4 * y)); });
    return bitmap;
}

namespace {

// A map with the tiny picture and reference points (x1, y1) <-> (lon1,
// lat1) and (x2, y2) <-> (lon2, lat2).
MapFileContent TinyMap(std::int32_t x1, std::int32_t y1, double lon1, double lat1, std::int32_t x2, std::int32_t y2,
                       double lon2, double lat2) {
    MapFileContent c;
    c.ref1PixelX = x1, c.ref1PixelY = y1, c.ref1Lon = lon1, c.ref1Lat = lat1;
    c.ref2PixelX = x2, c.ref2PixelY = y2, c.ref2Lon = lon2, c.ref2Lat = lat2;
    c.bitmap = SampleBitmap();
    return c;
}

}  // namespace

MapFileContent SampleMapContent() {
    MapFileContent c = TinyMap(100, 200, 127.0, 37.5, 300, 600, 127.2, 37.1);
    c.marks.push_back(MakeMapMark(Cp949FromUtf8("대피소"), 127.05, 37.45));
    c.marks.push_back(MakeMapMark(Cp949FromUtf8("정상"), 127.1, 37.3));
    MapMark spring = MakeMapMark(Cp949FromUtf8("약수터"), 127.15, 37.2);
    // Fills the reserved bytes with 0xA0 to 0xAF, so that a reader or writer that drops or
    // reorders them can be noticed.
    for (int i = 0; i < 16; ++i) spring.reserved[i] = static_cast<unsigned char>(0xA0 + i);
    c.marks.push_back(spring);
    c.trail = {
        {127.00, 37.50, 7, Cp949FromUtf8("입구")},
        {127.01, 37.49, 7, ""},
        {127.02, 37.47, 7, ""},
        {127.10, 37.30, 9, ""},
        // 26 ASCII bytes, then a two-byte character at bytes 27..28: a cut
        // at 27 bytes must drop it whole.
        {127.11, 37.29, 9, "abcdefghijklmnopqrstuvwxyz" + Cp949FromUtf8("봉우리")},
    };
    return c;
}

std::vector<std::uint8_t> SampleMapBytes() { return WriteMapFile(SampleMapContent()); }

std::vector<std::uint8_t> OtherMapBytes() {
    MapFileContent c = TinyMap(0, 0, 128.0, 38.0, 50, 40, 128.5, 37.6);
    c.marks.push_back(MakeMapMark("B", 128.2, 37.8));
    return WriteMapFile(c);
}

std::vector<std::uint8_t> WalkMapBytes() {
    const std::vector<std::uint8_t> bitmap = BmpVariants(64, 64).front().bytes;
    MapFileContent c;
    c.ref1PixelX = 0, c.ref1PixelY = 0, c.ref1Lon = 126.9, c.ref1Lat = 37.6;
    // The second point is the last pixel, 63 and not 64, so 0.1 degree spans 63 pixel steps on
    // both axes.
    c.ref2PixelX = 63, c.ref2PixelY = 63, c.ref2Lon = 127.0, c.ref2Lat = 37.5;
    c.bitmap = bitmap;
    return WriteMapFile(c);
}

void PatchU32(std::vector<std::uint8_t>& bytes, std::size_t offset, std::uint32_t value) {
    // Asks at() for the last of the four bytes, so a value that would run past the end throws
    // before anything is written. With 10 bytes, offset 6 checks index 9 and passes; offset 7
    // checks index 10 and throws.
    StoreLe32(&bytes.at(offset + 3) - 3, value);
}

std::vector<DamagedMap> DamagedMaps() {
    const std::vector<std::uint8_t> good = SampleMapBytes();
    // The file holds header, picture, marks and trails in that order. The 3 is the number of marks
    // in SampleMapContent.
    const std::size_t marksEnd = kMapHeaderBytes + SampleBitmap().size() + 3 * kMapMarkBytes;
    std::vector<DamagedMap> maps;
    // Damages a fresh copy each time, so the cases do not add up.
    auto add = [&](const char* legend, MapFileResult expected, auto&& damage) {
        std::vector<std::uint8_t> bytes = good;
        damage(bytes);
        maps.push_back({legend, std::move(bytes), static_cast<int>(expected)});
    };
    add("empty file", MapFileResult::NotMapFile, [](auto& b) { b.clear(); });
    // 18 bytes keep the magic with its NUL at offset 17 and nothing after it.
    add("magic only, no header", MapFileResult::ReadError, [](auto& b) { b.resize(18); });
    add("header cut short", MapFileResult::ReadError, [](auto& b) { b.resize(431); });
    add("one magic character differs", MapFileResult::NotMapFile, [](auto& b) { b[8] = 'f'; });
    add("no NUL at offset 17", MapFileResult::NotMapFile, [](auto& b) { b[17] = ' '; });
    add("cut inside the bitmap", MapFileResult::ReadError, [](auto& b) { b.resize(kMapHeaderBytes + 10); });
    // One byte short of the end of the last mark.
    add("cut inside the marks", MapFileResult::ReadError, [&](auto& b) { b.resize(marksEnd - 1); });
    add("cut inside the trails", MapFileResult::ReadError, [](auto& b) { b.pop_back(); });
    add("markCount 4294967295", MapFileResult::ReadError,
        [](auto& b) { PatchU32(b, map_layout::kMarkCount, 0xFFFFFFFFu); });
    add("trailPointCount 4294967295", MapFileResult::ReadError,
        [](auto& b) { PatchU32(b, map_layout::kTrailPointCount, 0xFFFFFFFFu); });
    // Adding the header size to this in 32 bits would wrap round to a small offset that looks
    // valid.
    add("bitmapBytes beyond the end", MapFileResult::ReadError,
        [](auto& b) { PatchU32(b, map_layout::kBitmapBytes, 0xFFFFFFF0u); });
    // 100 is the first point's x in the sample; equal values leave no distance to derive a scale
    // from. The next case does the same with y and 200.
    add("reference points share pixel x", MapFileResult::BadReferencePoints,
        [](auto& b) { PatchU32(b, map_layout::kRef2PixelX, 100); });
    add("reference points share pixel y", MapFileResult::BadReferencePoints,
        [](auto& b) { PatchU32(b, map_layout::kRef2PixelY, 200); });
    // Copies the eight bytes of the double, so the two longitudes are equal to the last bit.
    add("reference points share a longitude", MapFileResult::BadReferencePoints,
        [](auto& b) { std::copy_n(b.begin() + map_layout::kRef1Lon, 8, b.begin() + map_layout::kRef2Lon); });
    // Low word first, then the high word 0x7FF80000, which makes a quiet NaN. It compares unequal
    // to everything, so a test for equal latitudes alone would not catch it.
    add("reference latitude NaN", MapFileResult::BadReferencePoints,
        [](auto& b) { PatchU32(b, map_layout::kRef1Lat, 0); PatchU32(b, map_layout::kRef1Lat + 4, 0x7FF80000u); });
    return maps;
}
