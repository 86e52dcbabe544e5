// Map files come from other tools, other devices and damaged cards. Any
// bytes must parse without a fault, fill fresh stores only as far as the
// file holds records, and a refused file must leave a map loaded before
// exactly as it was.
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <vector>

#include "core/records.h"
#include "map/maker/map_writer.h"
#include "map/map_file.h"

namespace {

void Check(bool condition) {
    if (!condition) std::abort();
}

std::vector<std::uint8_t> FirstMap() {
    static const std::vector<std::uint8_t> bitmap = MakeBmp24(2, 2, [](std::int32_t, std::int32_t) { return 0u; });
    MapFileContent c;
    c.ref1PixelX = 10, c.ref1PixelY = 20, c.ref1Lon = 127.0, c.ref1Lat = 37.5;
    c.ref2PixelX = 30, c.ref2PixelY = 60, c.ref2Lon = 127.2, c.ref2Lat = 37.1;
    c.bitmap = bitmap;
    c.marks.push_back(MakeMapMark("first", 127.1, 37.3));
    c.trail.push_back({127.1, 37.3, 4, "t"});
    return WriteMapFile(c);
}

struct Map {
    Hike hike;
    MapGeoref georef;
    MapView view;
    Map() {
        CreateStore(hike.stores.mapMarks, kMapMarkShape.capacity, kMapMarkShape.step);
        CreateStore(hike.stores.trailPoints, kTrailPointShape.capacity, kTrailPointShape.step);
    }
};

// Parses and, when the file is good, applies it; checks the counts held.
MapFileResult Load(Map& map, std::span<const std::uint8_t> bytes, bool trails) {
    MapFile file;
    const MapFileResult result = ParseMapFile(bytes, trails, file);
    if (result != MapFileResult::Loaded) return result;
    Check(file.bitmap.size() == file.header.bitmapBytes);
    Check(file.marks.size() == std::size_t{file.header.markCount} * kMapMarkBytes);
    Check(file.marks.data() + file.marks.size() <= bytes.data() + bytes.size());
    Check(ApplyMapFile(file, 64, 48, trails, map.hike, map.georef, map.view) == MapFileResult::Loaded);
    Check(StoreCount(map.hike.stores.mapMarks) == file.header.markCount);
    Check(StoreCount(map.hike.stores.trailPoints) == (trails ? file.header.trailPointCount : 0));
    // Every record, wild coordinates included, converts to a window pixel.
    ForEachRecord(map.hike.stores.mapMarks, [&](std::uint32_t, const MapMark& mark) {
        GeoToScreenRounded(map.georef, map.view, mark.lon, mark.lat);
    });
    ForEachRecord(map.hike.stores.trailPoints, [&](std::uint32_t, const TrailPoint& point) {
        Check(std::memchr(point.name, 0, sizeof point.name) != nullptr);
        GeoToScreenHitTest(map.georef, map.view, point.lon, point.lat);
    });
    return result;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const std::span<const std::uint8_t> bytes(data, size);
    for (bool trails : {true, false}) {
        Map fresh;
        static_cast<void>(Load(fresh, bytes, trails));  // any outcome will do; crashes are what is looked for
    }

    static const std::vector<std::uint8_t> first = FirstMap();
    Map map;
    Check(Load(map, first, true) == MapFileResult::Loaded);
    const MapGeoref georef = map.georef;
    const MapView view = map.view;
    if (Load(map, bytes, true) != MapFileResult::Loaded) {
        Check(map.georef == georef);
        Check(map.view == view);
        Check(StoreCount(map.hike.stores.mapMarks) == 1);
        Check(std::strcmp(StoreAt(map.hike.stores.mapMarks, 1).name, "first") == 0);
        Check(StoreCount(map.hike.stores.trailPoints) == 1);
        Check(StoreAt(map.hike.stores.trailPoints, 1).trailNumber == 4);
    }
    return 0;
}
