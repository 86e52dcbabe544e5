#include "map/map_view.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <cstring>
#include <vector>

#include "core/cp949.h"
#include "core/text.h"
#include "geo/distance.h"

namespace {

constexpr float kKilometresPerMetre = 0.001f;
constexpr double kTrailNamedRadius = 3.0;
constexpr double kSelectedTrailRadius = 5.0;
constexpr double kTrackSquareHalf = 2.0;
constexpr double kLatestPositionRadius = 4.0;
constexpr int kNamedSquareHalf = 3;
constexpr int kReferenceRadius = 3;
constexpr int kTargetHalf = 4;
constexpr int kMeasureRadius = 5;

int Trunc(double v) { return TruncToInt32(v); }

// The drawing objects of one paint, created on first use and all deleted at
// its end.
struct PaintObjects {
    std::vector<Pen> pens;
    std::vector<Brush> brushes;

    Pen MakePen(int width, ColorRef color) {
        pens.push_back(CreatePen(PenStyle::Solid, width, color));
        return pens.back();
    }
    Brush MakeBrush(ColorRef color) {
        brushes.push_back(CreateSolidBrush(color));
        return brushes.back();
    }
    ~PaintObjects() {
        for (const Pen& p : pens) DeleteObject(p);
        for (const Brush& b : brushes) DeleteObject(b);
    }
};

// The context a paint draws on. A call whose bounds lie wholly outside the
// window, beyond the reach of any pen or glyph, would change no pixel and is
// not sent: km marks, end labels and names are drawn wherever they fall,
// and most of them fall outside at a high zoom. The context itself keeps
// runs of lines and fills and sends them together.
class PaintTarget {
public:
    PaintTarget(DeviceContext* dc, int W, int H) : dc_(dc), W_(W), H_(H) {}

    DeviceContext* dc() const { return dc_; }

    void Ellipse(int left, int top, int right, int bottom) const {
        if (!Off(left, top, right, bottom)) ::Ellipse(dc_, left, top, right, bottom);
    }
    void Rectangle(int left, int top, int right, int bottom) const {
        if (!Off(left, top, right, bottom)) ::Rectangle(dc_, left, top, right, bottom);
    }
    void EllipseAround(const ScreenPos& s, double r) const {
        Ellipse(Trunc(s.x - r), Trunc(s.y - r), Trunc(s.x + r), Trunc(s.y + r));
    }
    void EllipseAround(const WindowPixel& p, int r) const {
        Ellipse(SaturatingAdd(p.x, -r), SaturatingAdd(p.y, -r), SaturatingAdd(p.x, r), SaturatingAdd(p.y, r));
    }
    // A line between two window pixels; one that starts and ends on the same
    // pixel draws nothing (a line excludes its end point).
    void Segment(int x1, int y1, int x2, int y2) const {
        if (x1 == x2 && y1 == y2) return;
        if (Off(std::min(x1, x2), std::min(y1, y2), std::max(x1, x2), std::max(y1, y2))) return;
        MoveToEx(dc_, x1, y1);
        LineTo(dc_, x2, y2);
    }
    // FillRect(rect, brush).
    void Fill(const Rect& rect, const Brush& brush) const { FillRect(dc_, rect, brush); }
    // Text of at most `maxUnits` UTF-16 units with its cell at (x, y); `text`
    // makes it only when it can show.
    template <typename MakeText>
    void Text(int x, int y, std::size_t maxUnits, MakeText&& text) const {
        const std::int64_t right = static_cast<std::int64_t>(x) + static_cast<std::int64_t>(maxUnits) * kMaxUnitWidth;
        if (Off(x, y, right, static_cast<std::int64_t>(y) + kCellHeight)) return;
        ExtTextOut(dc_, x, y, text());
    }

private:
    static constexpr std::int64_t kReach = 8;         // px a pen or a glyph may reach beyond its bounds
    static constexpr std::int64_t kMaxUnitWidth = 16; // px of the widest UTF-16 unit of the 12 px font
    static constexpr std::int64_t kCellHeight = 14;   // px

    bool Off(std::int64_t left, std::int64_t top, std::int64_t right, std::int64_t bottom) const {
        return (right < -kReach) | (bottom < -kReach) | (left > W_ + kReach) | (top > H_ + kReach);
    }

    DeviceContext* dc_;
    int W_, H_;
};

bool StrictlyInside(const ScreenPos& s, int W, int H) { return 0 < s.x && s.x < W && 0 < s.y && s.y < H; }

// A quick test that leaves out points that are certainly outside the window
// without converting them: the conversion is monotonic in each coordinate,
// so a longitude at or west of `lonLo` lands at sx <= 0, and so on. The
// bounds are checked with the conversion itself, so the test never drops a
// point the exact test would keep.
struct WindowCull {
    bool enabled = false;
    double lonLo = 0, lonHi = 0, latLo = 0, latHi = 0;

    bool MayBeInside(double lon, double lat) const {
        return !enabled || ((lon > lonLo) & (lon < lonHi) & (lat > latLo) & (lat < latHi));
    }
};

// Walks `guess` away from the window until `outside` holds for it.
template <typename Outside>
bool SettleBound(double& guess, double step, Outside outside) {
    for (int i = 0; i < 64; ++i) {
        if (!std::isfinite(guess)) return false;
        if (outside(guess)) return true;
        guess += step;
        step *= 2;
    }
    return false;
}

WindowCull MakeWindowCull(const MapGeoref& g, const MapView& v, int W, int H) {
    WindowCull cull;
    if (!(g.degPerPixelX > 0) || !(g.degPerPixelY > 0) || !(v.zoom > 0) || !std::isfinite(g.westLon) ||
        !std::isfinite(g.northLat) || !std::isfinite(g.degPerPixelX) || !std::isfinite(g.degPerPixelY)) {
        return cull;
    }
    const double pxLon = g.degPerPixelX / v.zoom;  // degrees per window px, a guess only
    const double pxLat = g.degPerPixelY / v.zoom;
    cull.lonLo = g.westLon + (0.0 - v.originX) * pxLon;
    cull.lonHi = g.westLon + (static_cast<double>(W) - v.originX) * pxLon;
    cull.latHi = g.northLat - (0.0 - v.originY) * pxLat;
    cull.latLo = g.northLat - (static_cast<double>(H) - v.originY) * pxLat;
    const bool ok =
        SettleBound(cull.lonLo, -pxLon, [&](double lon) { return GeoToScreen(g, v, lon, g.northLat).x <= 0; }) &&
        SettleBound(cull.lonHi, pxLon, [&](double lon) { return GeoToScreen(g, v, lon, g.northLat).x >= W; }) &&
        SettleBound(cull.latHi, pxLat, [&](double lat) { return GeoToScreen(g, v, g.westLon, lat).y <= 0; }) &&
        SettleBound(cull.latLo, -pxLat, [&](double lat) { return GeoToScreen(g, v, g.westLon, lat).y >= H; });
    cull.enabled = ok;
    return cull;
}

// Whether every point of `c` lies outside the bounds of `cull`.
bool ChunkOutside(const ChunkedTrack::Chunk& c, const WindowCull& cull) {
    return cull.enabled && c.skippable &&
           (c.lonMax <= cull.lonLo || c.lonMin >= cull.lonHi || c.latMax <= cull.latLo || c.latMin >= cull.latHi);
}

// The state of the track drawing that carries over from the earlier track to
// the current one.
struct TrackPen {
    double squareX = 0, squareY = 0;  // window px of the last square drawn
};

// A trail vertex whose window position is computed only when something is
// drawn at it or from it.
struct TrackStep {
    double lon = 0, lat = 0;
    ScreenPos s;
    bool converted = false;
};

// Marks every chunk to be scaled afresh when the georeference or the zoom
// changed since the track was last scaled; once per drawing.
void KeepScale(ChunkedTrack& track, const MapGeoref& g, const MapView& v) {
    const ChunkedTrack::Scale now{g.westLon, g.northLat, g.degPerPixelX, g.degPerPixelY, v.zoom};
    if (std::memcmp(&now, &track.scale, sizeof now) != 0) {
        track.scale = now;
        for (ChunkedTrack::Chunk& c : track.chunks) c.scaled = false;
    }
    track.scaledX.resize(track.lon.size());
    track.scaledY.resize(track.lon.size());
}

// Fills scaledX, scaledY for chunk `k` at the kept scale, as GeoToScreen
// computes them less the origin.
void ScaleChunk(ChunkedTrack& track, const MapGeoref& g, const MapView& v, std::size_t k) {
    if (track.chunks[k].scaled) return;
    const std::size_t end = std::min<std::size_t>(track.lon.size(), (k + 1) * ChunkedTrack::kChunkPoints);
    for (std::size_t j = k * ChunkedTrack::kChunkPoints; j < end; ++j) {
        track.scaledX[j] = ((track.lon[j] - g.westLon) / g.degPerPixelX) * v.zoom;
        track.scaledY[j] = ((g.northLat - track.lat[j]) / g.degPerPixelY) * v.zoom;
    }
    track.chunks[k].scaled = true;
}

// Draws a kept track: a square at each point inside the window that lies
// more than 5 px from the last square (in either direction), and a line to
// it from the point before when the two are joined, a point's square before
// its line. Chunks wholly outside the window are passed over: their points
// would fail the window test. `pen` and `brush` are the ones selected for
// the track: a square whose 1 px outline has the colour of its fill is that
// colour all over, so it is filled in one call.
void DrawTrack(const PaintTarget& out, const MapGeoref& g, const MapView& v, int W, int H, ChunkedTrack& track,
               const WindowCull& cull, TrackPen& squares, const Pen& pen, const Brush& brush) {
    DeviceContext* const dc = out.dc();
    const bool solid = dc && pen && pen.style == PenStyle::Solid && pen.width <= 1 && brush && !brush.hollow &&
                       pen.color == brush.color;
    const std::size_t n = track.lon.size();
    std::size_t nextStart = 0;  // into track.starts
    bool previousKnown = false;  // the pixel of the point before is in px, py
    int px = 0, py = 0;
    KeepScale(track, g, v);
    for (std::size_t k = 0; k < track.chunks.size(); ++k) {
        if (ChunkOutside(track.chunks[k], cull)) {
            previousKnown = false;
            continue;
        }
        ScaleChunk(track, g, v, k);
        const std::size_t end = std::min<std::size_t>(n, (k + 1) * ChunkedTrack::kChunkPoints);
        for (std::size_t j = k * ChunkedTrack::kChunkPoints; j < end; ++j) {
            while (nextStart < track.starts.size() && track.starts[nextStart] < j) ++nextStart;
            const bool joined = j > 0 && !(nextStart < track.starts.size() && track.starts[nextStart] == j);
            if (joined && !previousKnown) {
                const ScreenPos p = GeoToScreen(g, v, track.lon[j - 1], track.lat[j - 1]);
                px = Trunc(p.x), py = Trunc(p.y);
            }
            const ScreenPos s{track.scaledX[j] + v.originX, track.scaledY[j] + v.originY};
            const int x = Trunc(s.x), y = Trunc(s.y);
            if (StrictlyInside(s, W, H)) {
                if (std::fabs(s.x - squares.squareX) > kSquareThinning || std::fabs(s.y - squares.squareY) > kSquareThinning) {
                    squares = {s.x, s.y};
                    const Rect r{Trunc(s.x - kTrackSquareHalf), Trunc(s.y - kTrackSquareHalf),
                                 Trunc(s.x + kTrackSquareHalf), Trunc(s.y + kTrackSquareHalf)};
                    if (solid) FillRect(dc, r, brush); else out.Rectangle(r.left, r.top, r.right, r.bottom);
                }
                // A line to a point inside the window is never wholly outside it.
                if (joined) out.Segment(px, py, x, y);
            }
            px = x, py = y;
            previousKnown = true;
        }
    }
}

// The bounding box of elements begin .. end - 1, whose coordinates
// `lon(i)` and `lat(i)` give; not skippable when one is not a number.
template <typename Lon, typename Lat>
ChunkedTrack::Chunk ChunkBox(std::size_t begin, std::size_t end, Lon lon, Lat lat) {
    ChunkedTrack::Chunk c{lon(begin), lon(begin), lat(begin), lat(begin), true, false};
    for (std::size_t i = begin; i < end; ++i) {
        const double x = lon(i), y = lat(i);
        if (!(x == x) || !(y == y)) c.skippable = false;
        c.lonMin = std::min(c.lonMin, x);
        c.lonMax = std::max(c.lonMax, x);
        c.latMin = std::min(c.latMin, y);
        c.latMax = std::max(c.latMax, y);
    }
    return c;
}

// Recomputes the chunk boxes from the chunk that holds element `from` on.
void RebuildChunks(ChunkedTrack& t, std::size_t from) {
    const std::size_t n = t.lon.size();
    const std::size_t chunks = (n + ChunkedTrack::kChunkPoints - 1) / ChunkedTrack::kChunkPoints;
    t.chunks.resize(chunks);
    for (std::size_t k = from / ChunkedTrack::kChunkPoints; k < chunks; ++k) {
        const std::size_t begin = k * ChunkedTrack::kChunkPoints;
        t.chunks[k] = ChunkBox(begin, std::min(n, begin + ChunkedTrack::kChunkPoints),
                               [&](std::size_t i) { return t.lon[i]; }, [&](std::size_t i) { return t.lat[i]; });
    }
}

// A label beside a trail vertex: its name, a km mark or an end label.
template <typename MakeText>
void TrailLabel(const PaintTarget& out, const ScreenPos& s, std::size_t maxUnits, MakeText&& text) {
    out.Text(Trunc(s.x + 3), Trunc(s.y - 6), maxUnits, text);
}
constexpr std::size_t kKilometreTextUnits = 24;  // "%0.2fkm" of any float length

bool SameVertex(const TrailLengths::Vertex& kept, const TrailPoint& p) {
    return std::memcmp(&kept.lon, &p.lon, sizeof p.lon) == 0 && std::memcmp(&kept.lat, &p.lat, sizeof p.lat) == 0 &&
           kept.number == p.trailNumber;
}

// The running length at `p`, continuing from the vertex before it (none for
// the first: a first vertex numbered 0 continues no earlier vertex and joins
// itself, which measures nothing).
TrailLengths::Vertex Measure(const TrailPoint& p, const TrailLengths::Vertex* q) {
    TrailLengths::Vertex v{p.lon, p.lat, p.trailNumber, 0.0f, false};
    if (q == nullptr || q->number != p.trailNumber) return v;
    const double d = std::fabs(HorizontalDistance(p.lon, p.lat, q->lon, q->lat));
    const float before = q->length;
    v.length = static_cast<float>(static_cast<double>(before) + d);
    v.kilometrePassed = TruncToInt32(before * kKilometresPerMetre) != TruncToInt32(v.length * kKilometresPerMetre);
    return v;
}

// The kept lengths are checked against the store in a tight loop first and
// measured again from the first vertex that differs; the drawing then walks
// the kept vertices and reads a record only for its name. A vertex's window
// position is computed only when something is drawn at it or from it: most
// vertices lie outside the window and carry no label.
void DrawTrails(const PaintTarget& out, int W, int H, const MapGeoref& g, const MapView& v, const WindowCull& cull,
                const Hike& hike, TrailLengths& lengths, const Pen& greenPen, const Pen& blackPen) {
    const PointerStore<TrailPoint>& store = hike.stores.trailPoints;
    std::lock_guard guard(store.lock);
    const std::size_t n = store.created ? store.count.load(std::memory_order_relaxed) : 0;
    std::vector<TrailLengths::Vertex>& kept = lengths.vertices;
    auto record = [&](std::size_t i) -> const TrailPoint& { return StoreAt(store, static_cast<std::uint32_t>(i + 1)); };
    std::size_t same = 0;
    const std::size_t comparable = std::min(n, kept.size());
    while (same < comparable && SameVertex(kept[same], record(same))) ++same;
    kept.resize(n);
    for (std::size_t i = same; i < n; ++i) kept[i] = Measure(record(i), i == 0 ? nullptr : &kept[i - 1]);
    std::vector<std::uint32_t>& marks = lengths.kilometreMarks;
    marks.erase(std::lower_bound(marks.begin(), marks.end(), same), marks.end());
    for (std::size_t i = same; i < n; ++i) {
        if (kept[i].kilometrePassed && i > 0 && kept[i].number == kept[i - 1].number)
            marks.push_back(static_cast<std::uint32_t>(i));
    }
    constexpr std::size_t kChunk = ChunkedTrack::kChunkPoints;
    const std::size_t chunks = (n + kChunk - 1) / kChunk;
    lengths.chunks.resize(chunks);
    for (std::size_t k = same / kChunk; k < chunks; ++k) {
        const std::size_t begin = k * kChunk, end = std::min(n, begin + kChunk);
        ChunkedTrack::Chunk c = ChunkBox(begin, end, [&](std::size_t i) { return kept[i].lon; },
                                         [&](std::size_t i) { return kept[i].lat; });
        // A trail's first vertex selects the pen: its chunk is always walked.
        for (std::size_t i = begin; i < end; ++i) {
            if (kept[i].number != (i == 0 ? 0 : kept[i - 1].number)) c.skippable = false;
        }
        lengths.chunks[k] = c;
    }

    const std::uint32_t selected = hike.selectedTrail.load();
    TrackStep previous;
    auto at = [&](TrackStep& t) -> const ScreenPos& {
        if (!t.converted) {
            t.s = GeoToScreen(g, v, t.lon, t.lat);
            t.converted = true;
        }
        return t.s;
    };
    auto named = [&](const ScreenPos& s, std::string_view name) {
        out.EllipseAround(s, kTrailNamedRadius);
        TrailLabel(out, s, std::min(name.size(), kTrailNameUnits), [&] { return NameText(name, kTrailNameUnits); });
    };
    auto measured = [&](const ScreenPos& s, float metres, int decimals) {
        out.EllipseAround(s, kTrailNamedRadius);
        TrailLabel(out, s, kKilometreTextUnits, [&] { return KilometreText(metres, decimals); });
    };
    for (std::size_t i = 0; i < n; ++i) {
        if (i % kChunk == 0 && ChunkOutside(lengths.chunks[i / kChunk], cull)) {
            // No line and no name of it is drawn: only its kilometre marks,
            // which are drawn wherever they fall.
            const std::size_t end = std::min(n, i + kChunk);
            for (auto m = std::lower_bound(marks.begin(), marks.end(), i); m != marks.end() && *m < end; ++m) {
                TrackStep mark{kept[*m].lon, kept[*m].lat, {}, false};
                measured(at(mark), kept[*m].length, 0);
            }
            i = end - 1;
            previous = TrackStep{kept[i].lon, kept[i].lat, {}, false};
            continue;
        }
        const TrailLengths::Vertex& here = kept[i];
        const TrailLengths::Vertex* q = i == 0 ? nullptr : &kept[i - 1];
        const std::uint32_t previousNumber = q ? q->number : 0;
        TrackStep vertex{here.lon, here.lat, {}, false};
        // A first vertex numbered 0 continues no earlier vertex and joins
        // itself, which draws nothing.
        if (q == nullptr) previous = vertex;
        if (here.number != previousNumber) {
            if (here.number == selected) {
                SelectObject(out.dc(), blackPen);
                out.EllipseAround(at(vertex), kSelectedTrailRadius);
            } else {
                SelectObject(out.dc(), greenPen);
            }
            const std::string_view name = FieldText(record(i).name);
            if (!name.empty()) named(at(vertex), name);
            if (previousNumber != 0) measured(at(previous), q->length, 2);
        } else {
            if (cull.MayBeInside(here.lon, here.lat) && StrictlyInside(at(vertex), W, H)) {
                const ScreenPos& from = at(previous);
                out.Segment(Trunc(from.x), Trunc(from.y), Trunc(vertex.s.x), Trunc(vertex.s.y));
                const std::string_view name = FieldText(record(i).name);
                if (!name.empty()) named(vertex.s, name);
            }
            if (here.kilometrePassed) measured(at(vertex), here.length, 0);
        }
        previous = vertex;
    }
    if (n > 0 && kept.back().number != 0) measured(at(previous), kept.back().length, 2);
}

template <typename Record>
void DrawNamedSquares(const PaintTarget& out, const MapGeoref& g, const MapView& v, const PointerStore<Record>& store) {
    ForEachRecord(store, [&](std::uint32_t, const Record& r) {
        const WindowPixel p = GeoToScreenPlain(g, v, r.lon, r.lat);
        out.Rectangle(SaturatingAdd(p.x, -kNamedSquareHalf), SaturatingAdd(p.y, -kNamedSquareHalf),
                      SaturatingAdd(p.x, kNamedSquareHalf), SaturatingAdd(p.y, kNamedSquareHalf));
        const std::string_view name = FieldText(r.name);
        out.Text(SaturatingAdd(p.x, 4), SaturatingAdd(p.y, -7), std::min(name.size(), kOtherNameUnits),
                 [&] { return NameText(name, kOtherNameUnits); });
    });
}

void DrawReferencePoint(const PaintTarget& out, const MapView& v, std::int32_t px, std::int32_t py,
                        std::u16string_view label) {
    const WindowPixel p = BitmapToScreen(v, px, py);
    out.EllipseAround(p, kReferenceRadius);
    out.Text(SaturatingAdd(p.x, 4), SaturatingAdd(p.y, -7), label.size(), [&] { return std::u16string(label); });
}

void DrawOverlays(const PaintTarget& out, int W, int H, MapScreen& screen, const Hike& hike, PaintObjects& objects) {
    const MapGeoref& g = screen.georef;
    const MapView& v = screen.view;
    const Pen greenPen = objects.MakePen(kTrailPenWidth, kTrailGreen);
    const Pen blackPen = objects.MakePen(kTrailPenWidth, kSelectedTrailBlack);
    SetBkMode(out.dc(), BkMode::Transparent);

    const WindowCull cull = MakeWindowCull(g, v, W, H);
    DrawTrails(out, W, H, g, v, cull, hike, screen.trailLengths, greenPen, blackPen);

    TrackPen trackPen;
    const Pen bluePen = objects.MakePen(1, kEarlierTrackBlue);
    const Brush blueBrush = objects.MakeBrush(kEarlierTrackBlue);
    SelectObject(out.dc(), bluePen);
    SelectObject(out.dc(), blueBrush);
    RefreshEarlierTrackCopy(screen.earlierTrack, hike.stores.pastTrackPoints);
    DrawTrack(out, g, v, W, H, screen.earlierTrack.points, cull, trackPen, bluePen, blueBrush);
    // The red pen stays selected for the rest of the paint: the outlines
    // below are red.
    const Pen redPen = objects.MakePen(1, kCurrentTrackRed);
    const Brush redBrush = objects.MakeBrush(kCurrentTrackRed);
    SelectObject(out.dc(), redPen);
    SelectObject(out.dc(), redBrush);
    ChunkedTrack& track = screen.currentTrack.points;
    DrawTrack(out, g, v, W, H, track, cull, trackPen, redPen, redBrush);

    SelectObject(out.dc(), objects.MakeBrush(kLatestPositionBlue));
    if (!track.lon.empty()) {
        out.EllipseAround(GeoToScreen(g, v, track.lon.back(), track.lat.back()), kLatestPositionRadius);
    }

    SetTextColor(out.dc(), Rgb(0, 0, 0));
    SetBkMode(out.dc(), BkMode::Transparent);
    SelectObject(out.dc(), objects.MakeBrush(kReferenceYellow));
    if (g.mapLoaded) {
        DrawReferencePoint(out, v, g.ref1PixelX, g.ref1PixelY, u"①");
        DrawReferencePoint(out, v, g.ref2PixelX, g.ref2PixelY, u"②");
    }

    SelectObject(out.dc(), objects.MakeBrush(kNamedSquareGreen));
    DrawNamedSquares(out, g, v, hike.stores.mapMarks);
    DrawNamedSquares(out, g, v, hike.stores.pastWaypoints);
    DrawNamedSquares(out, g, v, hike.stores.waypoints);
}

void DrawTarget(const PaintTarget& out, MapScreen& screen, Hike& hike, PaintObjects& objects) {
    const double lon = hike.mapTarget.lon.load();
    if (lon == 0) return;
    const double lat = hike.mapTarget.lat.load();
    SelectObject(out.dc(), objects.MakeBrush(kTargetBlack));
    const WindowPixel t = GeoToScreenRounded(screen.georef, screen.view, lon, lat);
    out.Rectangle(SaturatingAdd(t.x, -kTargetHalf), SaturatingAdd(t.y, -kTargetHalf),
                  SaturatingAdd(t.x, kTargetHalf), SaturatingAdd(t.y, kTargetHalf));
    hike.mapTarget.screenX.store(t.x);
    hike.mapTarget.screenY.store(t.y);
    const GpsFix fix = hike.fix.Get();
    if (fix.lon != 0) {
        const WindowPixel f = GeoToScreenRounded(screen.georef, screen.view, fix.lon, fix.lat);
        out.Segment(t.x, t.y, f.x, f.y);
    }
}

}  // namespace

void PublishMapTransform(MapScreen& screen) { screen.transform.Set({screen.georef, screen.view}); }

void RefreshTrackCopy(TrackCopy& copy, const PointerStore<TrackPoint>& store) {
    ChunkedTrack& t = copy.points;
    std::size_t from = 0;
    {
        std::lock_guard guard(store.lock);
        const std::size_t n = store.created ? store.count.load(std::memory_order_relaxed) : 0;
        std::size_t kept = t.lon.size();
        // The TrackPoint store only grows; should it ever be emptied, the
        // copy starts afresh.
        if (n < kept || store.highWater != copy.storeHighWater) kept = 0;
        copy.storeHighWater = store.highWater;
        // The newest record of the last refresh may have been rewritten since.
        from = kept == 0 ? 0 : kept - 1;
        t.lon.resize(n);
        t.lat.resize(n);
        for (std::size_t i = from; i < n; ++i) {
            const TrackPoint& p = StoreAt(store, static_cast<std::uint32_t>(i + 1));
            t.lon[i] = p.lon;
            t.lat[i] = p.lat;
        }
    }
    RebuildChunks(t, from);
}

void RefreshEarlierTrackCopy(EarlierTrackCopy& copy, const PointerStore<PastTrackPoint>& store) {
    std::lock_guard guard(store.lock);
    if (store.revision == copy.storeRevision) return;
    copy.storeRevision = store.revision;
    ChunkedTrack& t = copy.points;
    t.lon.clear();
    t.lat.clear();
    t.starts.clear();
    const std::uint32_t n = store.created ? store.count.load(std::memory_order_relaxed) : 0;
    bool previousIsPoint = false;
    // The last record is the separator written after each earlier track; an
    // all-zero record (lon 0) ends one file.
    for (std::uint32_t i = 1; i < n; ++i) {
        const PastTrackPoint& p = StoreAt(store, i);
        if (p.lon == 0) {
            previousIsPoint = false;
            continue;
        }
        if (!previousIsPoint && !t.lon.empty()) t.starts.push_back(static_cast<std::uint32_t>(t.lon.size()));
        t.lon.push_back(p.lon);
        t.lat.push_back(p.lat);
        previousIsPoint = true;
    }
    RebuildChunks(t, 0);
}

std::u16string KilometreText(float metres, int decimals) {
    const double km = static_cast<double>(metres * kKilometresPerMetre);
    return Utf16FromUtf8(decimals == 0 ? FormatC("%0.0fkm", km) : FormatC("%0.2fkm", km));
}

std::u16string NameText(std::string_view cp949, std::size_t maxUnits) {
    std::u16string text = Utf16FromCp949(cp949);
    if (text.size() > maxUnits) {
        std::size_t cut = maxUnits;
        // Never leave half of a surrogate pair at the end.
        if (cut > 0 && text[cut - 1] >= 0xD800 && text[cut - 1] < 0xDC00) --cut;
        text.resize(cut);
    }
    return text;
}

void PaintMapView(DeviceContext* dc, int W, int H, MapScreen& screen, Hike& hike, const Settings& settings,
                  const MapOverlayState& overlay) {
    if (!dc) return;
    const GpsFix fix = hike.fix.Get();
    RecentreInput recentre;
    recentre.autoMove = settings.autoMove != 0;
    recentre.fixesSinceTouch = hike.fixesSinceTouch.load();
    recentre.fixLon = fix.lon;
    recentre.fixLat = fix.lat;
    UpdateViewOrigin(screen.view, screen.georef, W, H, recentre);
    PublishMapTransform(screen);
    RefreshTrackCopy(screen.currentTrack, hike.stores.trackPoints);

    const MapGeoref& g = screen.georef;
    const MapView& v = screen.view;
    if (screen.bitmap && g.mapLoaded) {
        StretchBlt(dc, v.originX, v.originY, TruncToInt32(g.bitmapWidth * v.zoom + 0.5),
                   TruncToInt32(g.bitmapHeight * v.zoom + 0.5), screen.bitmap, 0, 0, g.bitmapWidth, g.bitmapHeight);
    }
    MoveToEx(dc, 0, H / 2);
    LineTo(dc, W, H / 2);
    MoveToEx(dc, W / 2, 0);
    LineTo(dc, W / 2, H);

    // Until a map is loaded the conversions have no scale and every position
    // would be a division by zero: nothing is placed on the window.
    if (!g.mapLoaded) return;

    PaintObjects objects;
    const PaintTarget out(dc, W, H);
    if (!overlay.penDown) DrawOverlays(out, W, H, screen, hike, objects);
    DrawTarget(out, screen, hike, objects);
    if (overlay.measuring && overlay.measureLon != 0) {
        out.EllipseAround(GeoToScreenRounded(g, v, overlay.measureLon, overlay.measureLat), kMeasureRadius);
    }
    GdiFlush(dc);  // what the context keeps is drawn while its pens and brushes live
}

void PaintMapWindow(WindowHandle window, MapScreen& screen, Hike& hike, const Settings& settings,
                    const MapOverlayState& overlay) {
    PaintStruct paint;
    DeviceContext* dc = BeginPaint(window, paint);
    const Rect client = GetClientRect(window);
    PaintMapView(dc, client.right, client.bottom, screen, hike, settings, overlay);
    EndPaint(window, paint);
}
