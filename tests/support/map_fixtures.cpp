#include "support/map_fixtures.h"

#include "core/cp949.h"
#include "map/map_file.h"

const std::vector<std::uint8_t>& SampleBitmap() {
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

void PatchU32(std::vector<std::uint8_t>& bytes, std::size_t offset, std::uint32_t value) {
    for (int i = 0; i < 4; ++i) bytes[offset + i] = static_cast<std::uint8_t>(value >> (8 * i));
}

std::vector<DamagedMap> DamagedMaps() {
    const std::vector<std::uint8_t> good = SampleMapBytes();
    const std::size_t marksEnd = kMapHeaderBytes + SampleBitmap().size() + 3 * kMapMarkBytes;
    std::vector<DamagedMap> maps;
    auto add = [&](const char* legend, MapFileResult expected, auto&& damage) {
        std::vector<std::uint8_t> bytes = good;
        damage(bytes);
        maps.push_back({legend, std::move(bytes), static_cast<int>(expected)});
    };
    add("empty file", MapFileResult::NotMapFile, [](auto& b) { b.clear(); });
    add("magic only, no header", MapFileResult::ReadError, [](auto& b) { b.resize(18); });
    add("header cut short", MapFileResult::ReadError, [](auto& b) { b.resize(431); });
    add("one magic character differs", MapFileResult::NotMapFile, [](auto& b) { b[8] = 'f'; });
    add("no NUL at offset 17", MapFileResult::NotMapFile, [](auto& b) { b[17] = ' '; });
    add("cut inside the bitmap", MapFileResult::ReadError, [](auto& b) { b.resize(kMapHeaderBytes + 10); });
    add("cut inside the marks", MapFileResult::ReadError, [&](auto& b) { b.resize(marksEnd - 1); });
    add("cut inside the trails", MapFileResult::ReadError, [](auto& b) { b.pop_back(); });
    add("markCount 4294967295", MapFileResult::ReadError, [](auto& b) { PatchU32(b, 400, 0xFFFFFFFFu); });
    add("trailPointCount 4294967295", MapFileResult::ReadError, [](auto& b) { PatchU32(b, 420, 0xFFFFFFFFu); });
    add("bitmapBytes beyond the end", MapFileResult::ReadError, [](auto& b) { PatchU32(b, 308, 0xFFFFFFF0u); });
    add("reference points share pixel x", MapFileResult::BadReferencePoints, [](auto& b) { PatchU32(b, 320, 100); });
    add("reference points share pixel y", MapFileResult::BadReferencePoints, [](auto& b) { PatchU32(b, 324, 200); });
    add("reference points share a longitude", MapFileResult::BadReferencePoints,
        [](auto& b) { std::copy(b.begin() + 328, b.begin() + 336, b.begin() + 344); });
    add("reference latitude NaN", MapFileResult::BadReferencePoints,
        [](auto& b) { PatchU32(b, 336, 0); PatchU32(b, 340, 0x7FF80000u); });
    return maps;
}
