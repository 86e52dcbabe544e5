// Any bytes given to vorneka-gpx export as a track file must give a GPX
// document that the GPX reader reads back with as many points, or a refusal.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>
#include <string_view>

#include "gpx/gpx.h"
#include "gpx/gpx_track.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const std::string_view bytes(reinterpret_cast<const char*>(data), size);
    std::string gpx;
    TrackExportCounts counts;
    if (!ExportTrackBytes(bytes, "fuzz", gpx, counts).empty()) return 0;
    const GpxResult back = ParseGpx({reinterpret_cast<const std::uint8_t*>(gpx.data()), gpx.size()});
    if (!back.ok || back.data.paths.size() != (counts.trackPoints > 0 ? 1u : 0u) ||
        (counts.trackPoints > 0 && back.data.paths[0].points.size() != counts.trackPoints) ||
        back.data.waypoints.size() != counts.waypoints)
        std::abort();
    return 0;
}
