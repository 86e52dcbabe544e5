/*
 * Turns route bytes, fed in pieces, into RoutePoints handed to a callback. A track file goes
 * through the line splitter to State::TakeLine, a GPX document through the stream reader's sink;
 * both paths end in RouteOf. The first error is kept in State and refuses whatever is fed later,
 * while points already handed on stay valid.
 */
#include "sim/sim_route.h"

#include <cstring>
#include <optional>

#include "gpx/gpx_track.h"

namespace {

RoutePoint RouteOf(const GpxPoint& p) {
    RoutePoint point;
    point.lon = p.lon;
    point.lat = p.lat;
    // A point without an elevation keeps altitude 0.
    if (p.elevation) point.altitude = static_cast<float>(*p.elevation);
    point.utcMillis = p.utcMillis >= 0 ? p.utcMillis : -1;  // the simulator starts its clock at 1970
    return point;
}

}  // namespace

struct RouteReader::State {
    RouteFormat format;
    PointFn point;
    std::string error;
    // A track file.
    TrackLineSplitter lines;
    bool firstLine = true;
    GpxPoint trackPoint;
    // A GPX document.
    std::optional<GpxStreamReader> gpx;

    void TakeLine(std::string_view line) {
        // The splitter may hand over more lines of the same piece after a refusal; they must not
        // yield points.
        if (!error.empty()) return;
        if (firstLine) {
            firstLine = false;
            if (!IsTrackFileFirstLine(line)) {
                error = kNotTrackFileText;
                return;
            }
        }
        if (!line.empty() && line[0] == 't' && ReadTrackLineForGpx(line, trackPoint) == TrackLineKind::TrackPoint)
            point(RouteOf(trackPoint));
    }
};

RouteReader::RouteReader(RouteFormat format, PointFn point) : state_(std::make_unique<State>()) {
    state_->format = format;
    state_->point = std::move(point);
    if (format == RouteFormat::Gpx) {
        GpxSink sink;
        // The raw pointer stays good because State lives on the heap and the reader, which owns
        // the sink's holder too, cannot be copied.
        sink.pathPoint = [s = state_.get()](const GpxPoint& p) { s->point(RouteOf(p)); };
        state_->gpx.emplace(sink);
    }
}

RouteReader::~RouteReader() = default;

bool RouteReader::Feed(std::string_view bytes, bool last) {
    State& s = *state_;
    if (!s.error.empty()) return false;
    if (s.format == RouteFormat::Gpx) {
        if (!s.gpx->Feed({reinterpret_cast<const std::uint8_t*>(bytes.data()), bytes.size()}, last)) {
            s.error = s.gpx->Error();
            return false;
        }
        return true;
    }
    const TrackLineSplitter::LineFn take = [&s](std::string_view line) { s.TakeLine(line); };
    s.lines.Feed(bytes, take);
    if (last) s.lines.Finish(take);
    // TakeLine returns nothing, so the kept error is how a refusal in this piece shows.
    return s.error.empty();
}

const std::string& RouteReader::Error() const { return state_->error; }

std::vector<RoutePoint> ReadRoute(std::string_view bytes, RouteFormat format, std::string* error) {
    std::vector<RoutePoint> points;
    RouteReader reader(format, [&](const RoutePoint& p) { points.push_back(p); });
    reader.Feed(bytes, true);
    // Also written on success, when it clears an old text in the caller's string.
    if (error) *error = reader.Error();
    return points;
}
