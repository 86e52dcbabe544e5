// Route files of the receiver simulator: track-file 't' lines, GPX points
// and ISO times, from arbitrary bytes, whole and in two pieces split where
// the first byte says: the pieces give the same verdict and, for an accepted
// input, the same points. (Expat's words for a fault may depend on where
// its input was cut; the track file's may not.)
#include <cmath>
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>
#include <string_view>
#include <vector>

#include "sim/sim_route.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const std::string_view bytes(reinterpret_cast<const char*>(data), size);
    const std::size_t split = size == 0 ? 0 : data[0] % (size + 1);
    for (const RouteFormat format : {RouteFormat::TrackFile, RouteFormat::Gpx}) {
        std::string error;
        const std::vector<RoutePoint> whole = ReadRoute(bytes, format, &error);
        for (const RoutePoint& point : whole) {
            if (!std::isfinite(point.lon) || std::fabs(point.lon) > 180 || std::fabs(point.lat) > 90) std::abort();
        }
        std::vector<RoutePoint> pieces;
        RouteReader reader(format, [&](const RoutePoint& p) { pieces.push_back(p); });
        const bool ok = reader.Feed(bytes.substr(0, split), false) && reader.Feed(bytes.substr(split), true);
        if (ok != error.empty()) std::abort();
        if (format == RouteFormat::TrackFile && reader.Error() != error) std::abort();
        if (!ok) continue;
        if (pieces.size() != whole.size()) std::abort();
        for (std::size_t i = 0; i < whole.size(); ++i)
            if (pieces[i].lon != whole[i].lon || pieces[i].lat != whole[i].lat ||
                pieces[i].utcMillis != whole[i].utcMillis)
                std::abort();
    }
    ParseIsoTime(bytes);
    return 0;
}
