// Map files for tests and the fuzz corpus, all made with the map writer.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "map/maker/map_writer.h"

// Reference points (100, 200) <-> (127.0, 37.5) and (300, 600) <-> (127.2,
// 37.1), meant for a 400 x 800 map (the embedded picture itself is a tiny
// 4 x 3 BMP so that the files stay small). Three marks; trail 7 with three
// vertices (the first named "입구") and trail 9 with two vertices, the
// second carrying a 31-byte name whose 27th byte starts a double-byte
// character.
MapFileContent SampleMapContent();
std::vector<std::uint8_t> SampleMapBytes();

// The tiny picture of the sample.
const std::vector<std::uint8_t>& SampleBitmap();

// A second, different valid map: reference points (0, 0) <-> (128.0, 38.0)
// and (50, 40) <-> (128.5, 37.6), one mark, no trails.
std::vector<std::uint8_t> OtherMapBytes();

// A 64 x 64 map whose corners lie at (126.9, 37.6) and (127.0, 37.5), with
// the first of the BMP variants as its picture: the ground the walking
// receiver of the end-to-end tests walks on.
std::vector<std::uint8_t> WalkMapBytes();

// Damaged variants of the sample, each with the result a load must give.
struct DamagedMap {
    const char* legend;
    std::vector<std::uint8_t> bytes;
    int expected;  // a MapFileResult
};
std::vector<DamagedMap> DamagedMaps();

// Overwrites the little-endian uint32 at `offset`.
void PatchU32(std::vector<std::uint8_t>& bytes, std::size_t offset, std::uint32_t value);
