// The one reader of BMP headers, through the recording backend that keeps
// only the size it gives (map files carry a BMP; tests and tools without a
// screen decode only this).
#include <cstddef>
#include <cstdint>
#include <span>

#include "core/platform/recording_backend.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    static RecordingBackend* backend = new RecordingBackend();
    const Bitmap bitmap = DecodeBitmap(std::span<const std::uint8_t>(data, size), 1'000'000);
    if (bitmap && (bitmap->width <= 0 || bitmap->height <= 0 ||
                   static_cast<std::uint64_t>(bitmap->width) * static_cast<std::uint64_t>(bitmap->height) > 1'000'000))
        __builtin_trap();
    (void)backend;
    return 0;
}
