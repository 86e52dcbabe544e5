// Judging a map's picture by its BMP headers (core/bmp_header) before
// its pixels are read, so that a picture too large to load, or a length that
// no picture of its size needs, is refused without reading gigabytes.
#pragma once

#include <cstdint>
#include <span>

#include "core/bmp_header.h"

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
