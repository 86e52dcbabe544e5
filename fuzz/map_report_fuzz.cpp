// Any bytes given to vorneka-mkmap --info must be described, never crash it
// or make it read outside the file.
#include <cstddef>
#include <cstdint>

#include "map/maker/map_report.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    DescribeMapFile({data, size});
    return 0;
}
