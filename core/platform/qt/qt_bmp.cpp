// Decoding map pictures: the plain 24-bit kind directly, any other BMP by
// Qt's reader.
#include <QBuffer>
#include <QImageReader>

#include <algorithm>
#include <cstdint>
#include <cstdlib>
#include <mutex>

#include "core/bmp_header.h"
#include "core/platform/qt/qt_backend.h"

namespace qtbackend {

// The common map picture - 24 bits a pixel, uncompressed, as the map maker
// writes it - decoded straight into the window's pixel format. Qt's reader
// takes each pixel on its own and is several times slower on a large scan.
// Null for any other kind (or a picture whose rows do not fit the data),
// which goes to Qt's reader.
QImage DecodePlain24BitBmp(std::span<const std::uint8_t> bmp, std::uint64_t maxPixels) {
    const BmpInfo info = ReadBmpInfo(bmp);
    if (!info.valid || info.headerBytes < 40 || info.planes != 1 || info.bitsPerPixel != 24 || info.compression != 0)
        return {};
    const std::uint32_t offset = info.pixelOffset, infoSize = info.headerBytes;
    const std::int32_t width = info.width, height = info.height;
    const bool topDown = info.topDown;
    if (static_cast<std::uint64_t>(width) * static_cast<std::uint64_t>(height) > maxPixels) return {};
    const std::uint64_t stride = (static_cast<std::uint64_t>(width) * 3 + 3) & ~std::uint64_t{3};
    if (offset < std::uint64_t{14} + infoSize || offset > bmp.size() || (bmp.size() - offset) / stride < static_cast<std::uint64_t>(height))
        return {};
    QImage image(width, height, QImage::Format_RGB32);
    if (image.isNull()) return {};
    std::uint8_t* const bits = image.bits();
    const qsizetype lineBytes = image.bytesPerLine();
    for (std::int32_t y = 0; y < height; ++y) {
        const std::uint8_t* src = bmp.data() + offset + stride * static_cast<std::uint64_t>(topDown ? y : height - 1 - y);
        auto* dst = reinterpret_cast<std::uint32_t*>(bits + lineBytes * y);
        for (std::int32_t x = 0; x < width; ++x, src += 3)
            dst[x] = 0xFF000000u | std::uint32_t{src[2]} << 16 | std::uint32_t{src[1]} << 8 | src[0];
    }
    return image;
}

Bitmap QtBackend::DecodeBitmap(std::span<const std::uint8_t> bmp, std::uint64_t maxPixels) {
    if (QImage plain = DecodePlain24BitBmp(bmp, maxPixels); !plain.isNull()) {
        auto result = std::make_shared<QtBitmap>();
        result->image = std::move(plain);
        result->width = result->image.width();
        result->height = result->image.height();
        return result;
    }
    QByteArray bytes = QByteArray::fromRawData(reinterpret_cast<const char*>(bmp.data()), static_cast<qsizetype>(bmp.size()));
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::ReadOnly);
    QImageReader reader(&buffer, "bmp");
    // The BMP reader reports the stored height, which is negative for a
    // picture kept top-down.
    const QSize stored = reader.size();
    const QSize size(std::abs(stored.width()), std::abs(stored.height()));
    if (size.isEmpty()) return nullptr;
    if (static_cast<std::uint64_t>(size.width()) * static_cast<std::uint64_t>(size.height()) > maxPixels) return nullptr;
    // Qt's own limit would refuse a large map; the pixel bound above is ours.
    const std::uint64_t megabytes = static_cast<std::uint64_t>(size.width()) * size.height() * 4 / (1024 * 1024) + 16;
    // The limit is the whole process's: two decodes must not undo each other's.
    static std::mutex limitLock;
    QImage image;
    {
        std::lock_guard guard(limitLock);
        const int oldLimit = QImageReader::allocationLimit();
        QImageReader::setAllocationLimit(
            static_cast<int>(std::max<std::uint64_t>(megabytes, static_cast<std::uint64_t>(oldLimit))));
        image = reader.read();
        QImageReader::setAllocationLimit(oldLimit);
    }
    if (image.isNull()) return nullptr;
    auto result = std::make_shared<QtBitmap>();
    result->image = image.convertToFormat(QImage::Format_RGB32);
    result->width = result->image.width();
    result->height = result->image.height();
    return result;
}

}  // namespace qtbackend
