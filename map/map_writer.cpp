/*
 * Turns map content into the bytes of a map file, builds 24-bit BMP pictures and fills in place
 * marks, all in memory; only SaveFileBytes writes to disk. WriteMapFile lays a fixed header, the
 * bitmap, the marks and the trail vertices end to end. No section offsets are stored, so a reader
 * has to work them out from the bitmap size and the two counts in the header. Multi-byte numbers
 * go through the Put helpers, least significant byte first whatever the host's own order.
 */
#include "map/map_writer.h"

#include <bit>
#include <cstdio>
#include <cstring>
#include <filesystem>

#include "core/safe_file.h"
#include "core/text.h"
#include "map/map_file.h"

namespace {

void PutU32(std::uint8_t* p, std::uint32_t v) {
    for (int i = 0; i < 4; ++i) p[i] = static_cast<std::uint8_t>(v >> (8 * i));
}
void PutU16(std::uint8_t* p, std::uint16_t v) {
    p[0] = static_cast<std::uint8_t>(v);
    p[1] = static_cast<std::uint8_t>(v >> 8);
}
void PutF64(std::uint8_t* p, double v) {
    const auto bits = std::bit_cast<std::uint64_t>(v);
    PutU32(p, static_cast<std::uint32_t>(bits));
    PutU32(p + 4, static_cast<std::uint32_t>(bits >> 32));
}

}  // namespace

std::vector<std::uint8_t> WriteMapFile(const MapFileContent& c) {
    // Header bytes that are not written below stay zero. The pointers into `out` are used up
    // before the vector grows, which may move its storage.
    std::vector<std::uint8_t> out(kMapHeaderBytes, 0);
    std::memcpy(out.data(), kMapMagic, sizeof kMapMagic);
    PutU32(&out[308], static_cast<std::uint32_t>(c.bitmap.size()));
    PutU32(&out[312], static_cast<std::uint32_t>(c.ref1PixelX));
    PutU32(&out[316], static_cast<std::uint32_t>(c.ref1PixelY));
    PutU32(&out[320], static_cast<std::uint32_t>(c.ref2PixelX));
    PutU32(&out[324], static_cast<std::uint32_t>(c.ref2PixelY));
    PutF64(&out[328], c.ref1Lon);
    PutF64(&out[336], c.ref1Lat);
    PutF64(&out[344], c.ref2Lon);
    PutF64(&out[352], c.ref2Lat);
    PutU32(&out[400], static_cast<std::uint32_t>(c.marks.size()));
    PutU32(&out[420], static_cast<std::uint32_t>(c.trail.size()));

    out.reserve(out.size() + c.bitmap.size() + c.marks.size() * kMapMarkBytes + c.trail.size() * kTrailRecordBytes);
    out.insert(out.end(), c.bitmap.begin(), c.bitmap.end());
    for (const MapMark& mark : c.marks) {
        // Has no initialiser, so the four writes below must cover the whole record between them.
        std::uint8_t record[kMapMarkBytes];
        std::memcpy(record, mark.name, sizeof mark.name);
        PutF64(record + 64, mark.lon);
        PutF64(record + 72, mark.lat);
        std::memcpy(record + 80, mark.reserved, sizeof mark.reserved);
        out.insert(out.end(), record, record + kMapMarkBytes);
    }
    for (const MapTrailVertex& vertex : c.trail) {
        // Zeroed because bytes 20 to 23, between the trail number and the name, are not written
        // below.
        std::uint8_t record[kTrailRecordBytes] = {};
        PutF64(record, vertex.lon);
        PutF64(record + 8, vertex.lat);
        PutU32(record + 16, vertex.trailNumber);
        CopyField(reinterpret_cast<char*>(record + 24), kTrailRecordNameBytes, vertex.name);
        out.insert(out.end(), record, record + kTrailRecordBytes);
    }
    return out;
}

bool SaveFileBytes(const std::string& path, std::span<const std::uint8_t> bytes) {
    return ReplaceFileContents(path, std::string_view(reinterpret_cast<const char*>(bytes.data()), bytes.size()));
}

std::vector<std::uint8_t> MakeBmp24(std::int32_t width, std::int32_t height,
                                    const std::function<std::uint32_t(std::int32_t, std::int32_t)>& colourAt) {
    constexpr std::uint32_t kHeaders = 14 + 40;
    // Rows are padded to a multiple of 4 bytes: width 5 gives 15 + 3 = 18, masked to 16, so one
    // zero byte ends each row.
    const std::uint32_t rowBytes = (static_cast<std::uint32_t>(width) * 3 + 3) & ~3u;
    const std::uint32_t pixelBytes = rowBytes * static_cast<std::uint32_t>(height);
    std::vector<std::uint8_t> bmp(kHeaders + pixelBytes, 0);
    bmp[0] = 'B';
    bmp[1] = 'M';
    PutU32(&bmp[2], kHeaders + pixelBytes);
    PutU32(&bmp[10], kHeaders);
    PutU32(&bmp[14], 40);
    PutU32(&bmp[18], static_cast<std::uint32_t>(width));
    PutU32(&bmp[22], static_cast<std::uint32_t>(height));
    PutU16(&bmp[26], 1);   // planes
    PutU16(&bmp[28], 24);  // bits per pixel
    PutU32(&bmp[34], pixelBytes);
    for (std::int32_t y = 0; y < height; ++y) {
        // A positive height in the header means rows are stored bottom up: with height 3, y = 0
        // goes to stored row 2, the last.
        std::uint8_t* row = &bmp[kHeaders + rowBytes * static_cast<std::uint32_t>(height - 1 - y)];
        for (std::int32_t x = 0; x < width; ++x) {
            const std::uint32_t rgb = colourAt(x, y);
            // BMP pixels are stored blue, green, red, so `colourAt` has to return 0xRRGGBB; its
            // top byte is dropped.
            row[3 * x] = static_cast<std::uint8_t>(rgb);
            row[3 * x + 1] = static_cast<std::uint8_t>(rgb >> 8);
            row[3 * x + 2] = static_cast<std::uint8_t>(rgb >> 16);
        }
    }
    return bmp;
}

MapMark MakeMapMark(std::string_view name, double lon, double lat) {
    MapMark mark;
    CopyField(mark.name, name);
    mark.lon = lon;
    mark.lat = lat;
    return mark;
}
