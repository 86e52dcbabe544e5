// Decoding map pictures: the plain 24-bit kind directly, any other BMP by
// Qt's reader, both reading the file image front to back. Only Qt's Gui
// module is needed, so that the decoder is fuzzed on its own.
#include "core/platform/qt/qt_bmp.h"

#include <QIODevice>
#include <QImageReader>

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <mutex>
#include <optional>

namespace qtbackend {

namespace {

// Rows are read this many bytes at a time: the file image of a large map is
// never held whole beside its picture, and a chunk stays in the cache while
// it is converted.
constexpr std::uint64_t kChunkBytes = 1u << 20;

// The common map picture - 24 bits a pixel, uncompressed, as the map maker
// writes it - decoded straight into the window's pixel format. Qt's reader
// takes each pixel on its own and is several times slower on a large scan.
// Nothing for any other kind (or a picture whose rows do not fit the data),
// which goes to Qt's reader; a null image when the rows cannot be read.
std::optional<QImage> DecodePlain24BitBmp(BmpBytes& bmp, const BmpInfo& info, std::uint64_t maxPixels) {
    if (!info.valid || info.headerBytes < 40 || info.planes != 1 || info.bitsPerPixel != 24 || info.compression != 0)
        return std::nullopt;
    const std::uint64_t offset = info.pixelOffset, size = bmp.Size();
    const std::int32_t width = info.width, height = info.height;
    if (static_cast<std::uint64_t>(width) * static_cast<std::uint64_t>(height) > maxPixels) return std::nullopt;
    const std::uint64_t stride = (static_cast<std::uint64_t>(width) * 3 + 3) & ~std::uint64_t{3};
    if (offset < std::uint64_t{14} + info.headerBytes || offset > size ||
        (size - offset) / stride < static_cast<std::uint64_t>(height))
        return std::nullopt;
    QImage image(width, height, QImage::Format_RGB32);
    if (image.isNull()) return QImage();
    const std::int32_t chunkRows =
        static_cast<std::int32_t>(std::clamp<std::uint64_t>(kChunkBytes / stride, 1, static_cast<std::uint64_t>(height)));
    // Only a file's rows land here: untouched, it costs no memory for a
    // picture already in memory.
    const auto scratch = std::make_unique_for_overwrite<std::uint8_t[]>(static_cast<std::size_t>(stride) * chunkRows);
    std::uint8_t* const bits = image.bits();
    const qsizetype lineBytes = image.bytesPerLine();
    // File rows in the order they are stored; bottom-up unless topDown.
    for (std::int32_t first = 0; first < height; first += chunkRows) {
        const std::int32_t rows = std::min(chunkRows, height - first);
        const std::uint8_t* src =
            bmp.Read(offset + stride * static_cast<std::uint64_t>(first), static_cast<std::size_t>(stride) * rows, scratch.get());
        if (src == nullptr) return QImage();
        for (std::int32_t r = 0; r < rows; ++r, src += stride) {
            const std::int32_t y = info.topDown ? first + r : height - 1 - (first + r);
            auto* dst = reinterpret_cast<std::uint32_t*>(bits + lineBytes * y);
            const std::uint8_t* p = src;
            for (std::int32_t x = 0; x < width; ++x, p += 3)
                dst[x] = 0xFF000000u | std::uint32_t{p[2]} << 16 | std::uint32_t{p[1]} << 8 | p[0];
        }
    }
    return image;
}

// The file image as a device for Qt's reader, read where it lies. Qt's
// reader makes a whole picture of one whose rows end early, leaving the
// missing rows as whatever the memory held; a read that runs past the end,
// or bytes that cannot be read (a file cut short since it was judged),
// fail the decode instead, as they do for the plain kind.
class BmpBytesDevice final : public QIODevice {
public:
    explicit BmpBytesDevice(BmpBytes& bytes) : bytes_(bytes) { open(QIODevice::ReadOnly | QIODevice::Unbuffered); }
    bool isSequential() const override { return false; }
    qint64 size() const override { return static_cast<qint64>(bytes_.Size()); }
    bool RanShort() const { return ranShort_; }

protected:
    qint64 readData(char* data, qint64 maxSize) override {
        const qint64 n = std::min(maxSize, size() - pos());
        if (n < maxSize) ranShort_ = true;
        if (n <= 0) return n == 0 ? 0 : -1;
        auto* into = reinterpret_cast<std::uint8_t*>(data);
        const std::uint8_t* got = bytes_.Read(static_cast<std::uint64_t>(pos()), static_cast<std::size_t>(n), into);
        if (got == nullptr) {
            ranShort_ = true;
            return -1;
        }
        if (got != into) std::memcpy(into, got, static_cast<std::size_t>(n));
        return n;
    }
    qint64 writeData(const char*, qint64) override { return -1; }

private:
    BmpBytes& bytes_;
    bool ranShort_ = false;
};

QImage DecodeWithQtReader(BmpBytes& bmp, const BmpInfo& info, std::uint64_t maxPixels) {
    BmpBytesDevice device(bmp);
    QImageReader reader(&device, "bmp");
    // The BMP reader reports the stored height, which is negative for a
    // picture kept top-down.
    const QSize stored = reader.size();
    const QSize size(std::abs(stored.width()), std::abs(stored.height()));
    if (size.isEmpty()) return {};
    if (static_cast<std::uint64_t>(size.width()) * static_cast<std::uint64_t>(size.height()) > maxPixels) return {};
    // Qt's own limit would refuse a large map; the pixel bound above is ours.
    const std::uint64_t megabytes = static_cast<std::uint64_t>(size.width()) * size.height() * 4 / (1024 * 1024) + 16;
    // Run-length coding may skip pixels (a delta, the end of a line or of
    // the picture), which Qt's reader leaves as whatever the memory held: it
    // decodes into a picture cleared to palette entry 0 beforehand, which it
    // reuses when size and format match - and must have reused.
    const bool runLength = info.valid && (info.compression == 1 || info.compression == 2);
    QImage image;
    if (runLength) {
        image = QImage(size, QImage::Format_Indexed8);
        if (image.isNull()) return {};
        image.fill(0);
    }
    const uchar* const cleared = image.constBits();
    bool read = false;
    // The limit is the whole process's: two decodes must not undo each other's.
    static std::mutex limitLock;
    {
        std::lock_guard guard(limitLock);
        const int oldLimit = QImageReader::allocationLimit();
        QImageReader::setAllocationLimit(
            static_cast<int>(std::max<std::uint64_t>(megabytes, static_cast<std::uint64_t>(oldLimit))));
        read = reader.read(&image);
        QImageReader::setAllocationLimit(oldLimit);
    }
    if (!read || image.isNull() || device.RanShort() || (runLength && image.constBits() != cleared)) return {};
    return image.convertToFormat(QImage::Format_RGB32);
}

}  // namespace

QImage DecodeBmpImage(BmpBytes& bmp, std::uint64_t maxPixels) {
    const BmpInfo info = ReadBmpInfo(bmp);
    if (std::optional<QImage> plain = DecodePlain24BitBmp(bmp, info, maxPixels)) return *plain;
    return DecodeWithQtReader(bmp, info, maxPixels);
}

}  // namespace qtbackend
