// The decoder of map pictures: BMP file images to the window's pixel format.
#pragma once

#include <QImage>

#include <cstdint>

#include "core/bmp_header.h"

namespace qtbackend {

// Decodes `bmp` (any BMP variant Qt's reader takes) to Format_RGB32, read
// front to back. A null image when it does not decode, holds more than
// `maxPixels` or its bytes cannot be read.
QImage DecodeBmpImage(BmpBytes& bmp, std::uint64_t maxPixels);

}  // namespace qtbackend
