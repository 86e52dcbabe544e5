// Writing map files (.bex) and the small 24-bit BMP images they embed: the
// map-making tool and the test fixtures build their files with these, so
// that every file they make is one the map loader reads back unchanged.
#pragma once

#include <cstdint>
#include <functional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "core/records.h"

// One trail vertex as it is written: a TrailRecord.
struct MapTrailVertex {
    double lon = 0;                  // degrees
    double lat = 0;                  // degrees
    std::uint32_t trailNumber = 1;   // never 0 in a well-made file
    std::string name;                // CP949, empty for an unnamed vertex; cut to 55 bytes
};

// Everything a map file holds.
struct MapFileContent {
    std::int32_t ref1PixelX = 0, ref1PixelY = 0;  // bitmap px of reference point 1
    std::int32_t ref2PixelX = 0, ref2PixelY = 0;  // bitmap px of reference point 2
    double ref1Lon = 0, ref1Lat = 0;              // degrees, reference point 1
    double ref2Lon = 0, ref2Lat = 0;              // degrees, reference point 2
    std::span<const std::uint8_t> bitmap;         // a complete BMP file image
    std::vector<MapMark> marks;                   // written byte for byte
    std::vector<MapTrailVertex> trail;            // all trails, each in path order
};

// The bytes of the map file: header (uninterpreted bytes zero), bitmap,
// marks, trail records; the counts and bitmapBytes come from the content.
std::vector<std::uint8_t> WriteMapFile(const MapFileContent& content);

// Writes `bytes` to `path` through a temporary file beside it that is
// renamed over the target, so a failed write never leaves half a file.
bool SaveFileBytes(const std::string& path, std::span<const std::uint8_t> bytes);

// A bottom-up 24-bit BMP file image of width x height px whose pixel (x, y)
// (y from the top) has the colour colourAt(x, y) as 0x00RRGGBB.
std::vector<std::uint8_t> MakeBmp24(std::int32_t width, std::int32_t height,
                                    const std::function<std::uint32_t(std::int32_t, std::int32_t)>& colourAt);

// A MapMark with `name` (CP949, cut to 63 bytes) at (lon, lat).
MapMark MakeMapMark(std::string_view name, double lon, double lat);
