// The one reader of BMP headers and the judgement the map loader makes
// from them, through the recording backend that keeps only the size it
// gives (map files carry a BMP; tests and tools without a screen decode
// only this).
#include <cstddef>
#include <cstdint>
#include <span>

#include "core/bmp_header.h"
#include "core/platform/recording_backend.h"
#include "map/bmp_header.h"

namespace {

constexpr std::uint64_t kMaxPixels = 1'000'000;

void Check(bool ok) {
    if (!ok) __builtin_trap();
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    static RecordingBackend* backend = new RecordingBackend();
    (void)backend;
    const std::span<const std::uint8_t> bytes(data, size);
    const BmpInfo info = ReadBmpInfo(bytes);
    if (info.valid) Check(info.width > 0 && info.height > 0);
    // Through BmpBytes the headers read the same.
    MemoryBmpBytes memory(bytes);
    const BmpInfo streamed = ReadBmpInfo(memory);
    Check(streamed.valid == info.valid && streamed.width == info.width && streamed.height == info.height &&
          streamed.topDown == info.topDown && streamed.bitsPerPixel == info.bitsPerPixel &&
          streamed.compression == info.compression && streamed.pixelOffset == info.pixelOffset);

    // Judged as the loader judges a picture, by its headers alone; the
    // image's length is the input's, or as far beyond as its last bytes say.
    const std::uint64_t claimed = size >= 4 ? size + (std::uint64_t{data[size - 1]} << 24 | data[size - 2] << 16) : size;
    for (const std::uint64_t imageBytes : {std::uint64_t{size}, claimed}) {
        const BmpVerdict verdict = JudgeBmpImage(bytes, imageBytes, kMaxPixels);
        Check((verdict == BmpVerdict::NotBmp) == !info.valid);
        if (verdict == BmpVerdict::Acceptable) {
            Check(static_cast<std::uint64_t>(info.width) * static_cast<std::uint64_t>(info.height) <= kMaxPixels);
            Check(imageBytes <= BmpImageBytesBound(info));
        }
    }

    const Bitmap bitmap = DecodeBitmap(bytes, kMaxPixels);
    Check(!bitmap || (info.valid && bitmap->width == info.width && bitmap->height == info.height &&
                      static_cast<std::uint64_t>(bitmap->width) * static_cast<std::uint64_t>(bitmap->height) <= kMaxPixels));
    return 0;
}
