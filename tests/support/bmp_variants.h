// Small BMP files of every standard kind, for the map picture decoding:
// 1, 4 and 8 bits with a palette (4 and 8 also run-length encoded), 16 bits
// (5-5-5 and 5-6-5 bit fields), 24 and 32 bits (plain and bit fields), rows
// stored bottom-up and top-down. Each shows the same picture of four
// quadrants, so a decoder's result can be checked pixel by pixel.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

struct BmpVariant {
    std::string name;                 // e.g. "8bit-rle8"; usable as a file name
    std::vector<std::uint8_t> bytes;  // the complete BMP file image
};

// Every variant, width x height px (each at most 255 so that a run fits a byte).
std::vector<BmpVariant> BmpVariants(int width = 8, int height = 6);

// The colour (0x00RRGGBB) the variant `name` of width x height shows at
// (x, y), y from the top:
// red, green / blue, white quadrants; a 1-bit picture has only red and green
// (top-left and bottom-left red, the right half green). 16-bit pictures
// show each channel with its low bits clear (white is 248, 248, 248 or
// 248, 252, 248).
std::uint32_t VariantColour(const std::string& name, int width, int height, int x, int y);
