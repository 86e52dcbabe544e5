/*
 * Builds the bytes of a map file and of the 24-bit picture inside it, and saves them to disk. A
 * picture from MakeBmp24 and marks from MakeMapMark can go into a MapFileContent, which
 * WriteMapFile turns into one byte vector for SaveFileBytes. The functions share no state and do
 * not check coordinates or the picture, so the content has to be right before it gets here.
 */
#include "map/maker/map_writer.h"

#include <bit>
#include <cstdio>
#include <cstring>
#include <filesystem>

#include "core/bytes.h"
#include "core/safe_file.h"
#include "core/text.h"
#include "map/map_file.h"

std::vector<std::uint8_t> WriteMapFile(const MapFileContent& c) {
    std::vector<std::uint8_t> out(kMapHeaderBytes, 0);
    std::memcpy(out.data(), kMapMagic, sizeof kMapMagic);
    // A reader finds the marks and trails by adding up this length and the two counts below, so
    // they are taken from the same containers that are appended later.
    StoreLe32(&out[map_layout::kBitmapBytes], static_cast<std::uint32_t>(c.bitmap.size()));
    // The cast keeps the bit pattern, so a negative pixel survives: -1 is stored as FF FF FF FF
    // and a signed load gives -1 again.
    StoreLe32(&out[map_layout::kRef1PixelX], static_cast<std::uint32_t>(c.ref1PixelX));
    StoreLe32(&out[map_layout::kRef1PixelY], static_cast<std::uint32_t>(c.ref1PixelY));
    StoreLe32(&out[map_layout::kRef2PixelX], static_cast<std::uint32_t>(c.ref2PixelX));
    StoreLe32(&out[map_layout::kRef2PixelY], static_cast<std::uint32_t>(c.ref2PixelY));
    StoreLeF64(&out[map_layout::kRef1Lon], c.ref1Lon);
    StoreLeF64(&out[map_layout::kRef1Lat], c.ref1Lat);
    StoreLeF64(&out[map_layout::kRef2Lon], c.ref2Lon);
    StoreLeF64(&out[map_layout::kRef2Lat], c.ref2Lat);
    StoreLe32(&out[map_layout::kMarkCount], static_cast<std::uint32_t>(c.marks.size()));
    StoreLe32(&out[map_layout::kTrailPointCount], static_cast<std::uint32_t>(c.trail.size()));

    out.reserve(out.size() + c.bitmap.size() + c.marks.size() * kMapMarkBytes + c.trail.size() * kTrailRecordBytes);
    out.insert(out.end(), c.bitmap.begin(), c.bitmap.end());
    for (const MapMark& mark : c.marks) {
        std::uint8_t record[kMapMarkBytes];
        std::memcpy(record + map_layout::kMarkName, mark.name, sizeof mark.name);
        StoreLeF64(record + map_layout::kMarkLon, mark.lon);
        StoreLeF64(record + map_layout::kMarkLat, mark.lat);
        std::memcpy(record + map_layout::kMarkReserved, mark.reserved, sizeof mark.reserved);
        out.insert(out.end(), record, record + kMapMarkBytes);
    }
    for (const MapTrailVertex& vertex : c.trail) {
        // Zeroed first, so record bytes that no field fills have a fixed value and equal content
        // gives equal files.
        std::uint8_t record[kTrailRecordBytes] = {};
        StoreLeF64(record + map_layout::kTrailLon, vertex.lon);
        StoreLeF64(record + map_layout::kTrailLat, vertex.lat);
        StoreLe32(record + map_layout::kTrailNumber, vertex.trailNumber);
        CopyField(reinterpret_cast<char*>(record + map_layout::kTrailName), kTrailRecordNameBytes, vertex.name);
        out.insert(out.end(), record, record + kTrailRecordBytes);
    }
    return out;
}

bool SaveFileBytes(const std::string& path, std::span<const std::uint8_t> bytes) {
    // The view carries its length, so zero bytes in the data do not end it early.
    return ReplaceFileContents(path, std::string_view(reinterpret_cast<const char*>(bytes.data()), bytes.size()));
}

std::vector<std::uint8_t> MakeBmp24(std::int32_t width, std::int32_t height,
                                    const std::function<std::uint32_t(std::int32_t, std::int32_t)>& colourAt) {
    constexpr std::uint32_t kHeaders = 14 + 40;
    // BMP rows are padded to a multiple of four bytes: width 5 needs 15 bytes, and (15 + 3) & ~3
    // gives 16, while width 4 stays at 12.
    const std::uint32_t rowBytes = (static_cast<std::uint32_t>(width) * 3 + 3) & ~3u;
    const std::uint32_t pixelBytes = rowBytes * static_cast<std::uint32_t>(height);
    std::vector<std::uint8_t> bmp(kHeaders + pixelBytes, 0);
    bmp[0] = 'B';
    bmp[1] = 'M';
    StoreLe32(&bmp[2], kHeaders + pixelBytes);
    StoreLe32(&bmp[10], kHeaders);
    StoreLe32(&bmp[14], 40);
    StoreLe32(&bmp[18], static_cast<std::uint32_t>(width));
    // A positive height tells BMP readers that the bottom row comes first, which the row placement
    // below relies on.
    StoreLe32(&bmp[22], static_cast<std::uint32_t>(height));
    StoreLe16(&bmp[26], 1);   // planes
    StoreLe16(&bmp[28], 24);  // bits per pixel
    StoreLe32(&bmp[34], pixelBytes);
    for (std::int32_t y = 0; y < height; ++y) {
        // For a 5 x 2 picture the top row, y = 0, starts at 54 + 16 * 1 = 70 and the bottom row at
        // 54.
        std::uint8_t* row = &bmp[kHeaders + rowBytes * static_cast<std::uint32_t>(height - 1 - y)];
        for (std::int32_t x = 0; x < width; ++x) {
            const std::uint32_t rgb = colourAt(x, y);
            // BMP stores blue first, so 0x112233 becomes the bytes 33 22 11.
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
