// Route files of the receiver simulator: track-file 't' lines, GPX points
// and ISO times, from arbitrary bytes.
#include <cmath>
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string_view>

#include "sim/sim_route.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const std::string_view bytes(reinterpret_cast<const char*>(data), size);
    for (const RouteFormat format : {RouteFormat::TrackFile, RouteFormat::Gpx}) {
        for (const RoutePoint& point : ReadRoute(bytes, format)) {
            if (!std::isfinite(point.lon) || std::fabs(point.lon) > 180 || std::fabs(point.lat) > 90) std::abort();
        }
    }
    ParseIsoTime(bytes);
    return 0;
}
