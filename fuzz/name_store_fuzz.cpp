// Bytes as a names file. Whatever is read, the file written from it has
// exactly 58 lines, and reading that file back and writing it again gives
// the same bytes.
#include <algorithm>
#include <cstdint>
#include <cstdlib>
#include <string>
#include <string_view>

#include "app/name_store.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const std::string_view bytes(reinterpret_cast<const char*>(data), size);
    NameStore store;
    if (ReadNameBytes(store, bytes) > kNameCount) std::abort();
    for (std::size_t i = 0; i < kNameCount; ++i) {
        if (NameEntry(store, i).size() > kNameLength) std::abort();
    }
    const std::string written = NameFileBytes(store);
    if (std::count(written.begin(), written.end(), '\n') != static_cast<long>(kNameCount)) std::abort();
    NameStore again;
    if (ReadNameBytes(again, written) != kNameCount) std::abort();
    if (NameFileBytes(again) != written) std::abort();
    return 0;
}
