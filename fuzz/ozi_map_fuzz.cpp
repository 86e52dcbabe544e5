// Any bytes given to the map maker as a calibration file must give a result or a
// refusal, never a crash or a read outside the input.
#include <cstddef>
#include <cstdint>

#include "map/maker/ozi_calibration.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    ParseOziMap({data, size});
    return 0;
}
