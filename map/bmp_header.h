// The headers of a BMP file image. A map's picture is judged by them before
// its pixels are read, so that a picture too large to load, or a length that
// no picture of its size needs, is refused without reading gigabytes.
#pragma once

#include <cstdint>
#include <span>

struct BmpInfo {
    bool valid = false;          // "BM" and a known information header
    std::int32_t width = 0;      // px
    std::int32_t height = 0;     // px, positive whichever way the rows run
    bool topDown = false;        // rows stored from the top
    int bitsPerPixel = 0;
    std::uint32_t compression = 0;  // 0 none, 1 RLE8, 2 RLE4, 3 bit fields
};

// How many leading bytes of a BMP file image ReadBmpInfo needs at most.
constexpr std::size_t kBmpHeadersBytes = 54;

// Reads the headers of a BMP file image (or of its first bytes).
BmpInfo ReadBmpInfo(std::span<const std::uint8_t> bmp);

// The most bytes a BMP file image of `info`'s size and depth can take:
// headers, a palette or an embedded profile, and its rows, twice over for a
// run-length coded picture, whose worst case is two bytes a pixel.
std::uint64_t BmpImageBytesBound(const BmpInfo& info);

enum class BmpVerdict {
    Acceptable,
    NotBmp,        // no BMP headers, or a picture without pixels
    TooManyPixels, // more than the bound the caller gives
    TooLong,       // longer than any picture of its size needs
};
// Judges the picture of an image `imageBytes` long from its first bytes
// `head` (kBmpHeadersBytes are enough).
BmpVerdict JudgeBmpImage(std::span<const std::uint8_t> head, std::uint64_t imageBytes, std::uint64_t maxPixels);
