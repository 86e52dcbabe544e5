// Any bytes given as a GPX file must give a result or a refusal, never a
// crash or a read outside the input; a split into two pieces must read the
// same as the whole; every imported line must be one the reader of earlier
// tracks takes whole.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>

#include "gpx/gpx.h"
#include "gpx/gpx_track.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const GpxResult whole = ParseGpx({data, size});
    std::string lines;
    TrackImportCounts counts;
    GpxStreamReader reader(TrackFileSink(
        [&](std::string_view line) {
            if (line.size() > 255 || line.back() != '\n' || line.find('\n') != line.size() - 1 ||
                line.find(",,") != std::string_view::npos)
                std::abort();
            lines += line;
        },
        counts));
    const std::size_t half = size / 2;
    const bool ok = reader.Feed({data, half}, false) && reader.Feed({data + half, size - half}, true);
    if (ok != whole.ok) std::abort();
    if (ok) {
        std::size_t points = whole.data.waypoints.size();
        for (const GpxPath& path : whole.data.paths) points += path.points.size();
        if (points != counts.trackPoints + counts.waypoints) std::abort();
    }
    return 0;
}
