// Any bytes given to the map maker as a GPX file must give a result or a
// refusal, never a crash or a read outside the input.
#include <cstddef>
#include <cstdint>

#include "map/maker/gpx.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    ParseGpx({data, size});
    return 0;
}
