// Any bytes given to the map maker as a mark list must give a result or a
// refusal, never a crash or a read outside the input.
#include <cstddef>
#include <cstdint>

#include "map/maker/mark_csv.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    ParseMarkCsv({data, size});
    return 0;
}
