// The program's own decoder of map pictures (Qt backend), read from memory
// and as from a file, also one cut short after it was judged. Where Qt's
// reader takes the same bytes, both give the same pixels.
#include <QBuffer>
#include <QImageReader>

#include <cstddef>
#include <cstdint>
#include <cstring>
#include <span>
#include <vector>

#include "core/bmp_header.h"
#include "core/platform/qt/qt_bmp.h"

namespace {

constexpr std::uint64_t kMaxPixels = 1'000'000;

// Bytes read into the decoder's scratch, as from a file; reads beyond
// `readable` fail as a file cut short does.
class FileLikeBytes final : public BmpBytes {
public:
    FileLikeBytes(std::span<const std::uint8_t> bytes, std::uint64_t readable) : bytes_(bytes), readable_(readable) {}
    std::uint64_t Size() const override { return bytes_.size(); }
    const std::uint8_t* Read(std::uint64_t offset, std::size_t n, std::uint8_t* scratch) override {
        if (offset > readable_ || n > readable_ - offset) return nullptr;
        std::memcpy(scratch, bytes_.data() + offset, n);
        return scratch;
    }

private:
    std::span<const std::uint8_t> bytes_;
    std::uint64_t readable_;
};

bool SamePixels(const QImage& a, const QImage& b) {
    if (a.size() != b.size() || a.format() != b.format()) return false;
    for (int y = 0; y < a.height(); ++y)
        if (std::memcmp(a.constScanLine(y), b.constScanLine(y), static_cast<std::size_t>(a.width()) * 4) != 0)
            return false;
    return true;
}

void Check(bool ok) {
    if (!ok) __builtin_trap();
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const std::span<const std::uint8_t> bytes(data, size);
    MemoryBmpBytes memory(bytes);
    const QImage image = qtbackend::DecodeBmpImage(memory, kMaxPixels);
    if (!image.isNull()) {
        Check(image.format() == QImage::Format_RGB32);
        Check(image.width() > 0 && image.height() > 0);
        Check(static_cast<std::uint64_t>(image.width()) * static_cast<std::uint64_t>(image.height()) <= kMaxPixels);
    }

    FileLikeBytes file(bytes, size);
    const QImage fromFile = qtbackend::DecodeBmpImage(file, kMaxPixels);
    Check(fromFile.isNull() == image.isNull() && (image.isNull() || SamePixels(fromFile, image)));
    // Cut by up to 255 bytes, as the last byte says: what decodes is what
    // the whole file gave.
    const std::uint64_t cut = size == 0 ? 0 : data[size - 1];
    FileLikeBytes shortened(bytes, size > cut ? size - cut : 0);
    const QImage fromShort = qtbackend::DecodeBmpImage(shortened, kMaxPixels);
    Check(fromShort.isNull() || SamePixels(fromShort, image));

    // The plain 24-bit kind is decoded by hand: it must match Qt's reader.
    const BmpInfo info = ReadBmpInfo(bytes);
    if (!image.isNull() && info.bitsPerPixel == 24 && info.compression == 0 && info.headerBytes >= 40) {
        QByteArray raw = QByteArray::fromRawData(reinterpret_cast<const char*>(data), static_cast<qsizetype>(size));
        QBuffer buffer(&raw);
        buffer.open(QIODevice::ReadOnly);
        QImageReader reader(&buffer, "bmp");
        const QImage qt = reader.read();
        if (!qt.isNull()) Check(SamePixels(qt.convertToFormat(QImage::Format_RGB32), image));
    }
    return 0;
}
