#include "map/map_view.h"

#include <algorithm>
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

// The surface a paint draws on. A call whose bounds lie wholly outside the
// window, beyond the reach of any pen or glyph, would change no pixel and is
// not sent: km marks, end labels and names are drawn wherever they fall,
// and most of them fall outside at a high zoom.
class Surface {
public:
    Surface(DeviceContext* dc, int W, int H) : dc_(dc), W_(W), H_(H) {}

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
        Ellipse(SafeSum(p.x, -r), SafeSum(p.y, -r), SafeSum(p.x, r), SafeSum(p.y, r));
    }
    // A line between two window pixels; one that starts and ends on the same
    // pixel draws nothing (a line excludes its end point).
    void Segment(int x1, int y1, int x2, int y2) const {
        if (x1 == x2 && y1 == y2) return;
        if (Off(std::min(x1, x2), std::min(y1, y2), std::max(x1, x2), std::max(y1, y2))) return;
        MoveToEx(dc_, x1, y1);
        LineTo(dc_, x2, y2);
    }
    // Text of at most `maxUnits` UTF-16 units with its cell at (x, y); `text`
    // makes it only when it can show.
    template <typename MakeText>
    void Text(int x, int y, std::size_t maxUnits, MakeText&& text) const {
        const std::int64_t right = static_cast<std::int64_t>(x) + static_cast<std::int64_t>(maxUnits) * kMaxUnitWidth;
        if (Off(x, y, right, static_cast<std::int64_t>(y) + kCellHeight)) return;
        ExtTextOut(dc_, x, y, text());
    }

    // Adds without leaving the int range (positions far off the window saturate).
    static int SafeSum(int a, int b) {
        return static_cast<int>(std::clamp<std::int64_t>(static_cast<std::int64_t>(a) + b, INT32_MIN, INT32_MAX));
    }

private:
    static constexpr std::int64_t kReach = 8;         // px a pen or a glyph may reach beyond its bounds
    static constexpr std::int64_t kMaxUnitWidth = 16; // px of the widest UTF-16 unit of the 12 px font
    static constexpr std::int64_t kCellHeight = 14;   // px

    bool Off(std::int64_t left, std::int64_t top, std::int64_t right, std::int64_t bottom) const {
        return right < -kReach || bottom < -kReach || left > W_ + kReach || top > H_ + kReach;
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
        return !enabled || (lon > lonLo && lon < lonHi && lat > latLo && lat < latHi);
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

// The state of the track drawing that carries over from the earlier track to
// the current one.
struct TrackPen {
    double squareX = 0, squareY = 0;  // window px of the last square drawn
};

// One visited point of a track walk; its window position is computed only
// when it or its successor may be inside the window.
struct TrackStep {
    double lon = 0, lat = 0;
    ScreenPos s;
    bool converted = false;
};

class TrackWalk {
public:
    // `pen` and `brush` are the ones selected for the track: a square whose
    // 1 px outline has the colour of its fill is that colour all over, so it
    // is filled in one call.
    TrackWalk(const Surface& out, const MapGeoref& g, const MapView& v, const WindowCull& cull, int W, int H,
              TrackPen& squares, const Pen& pen, const Brush& brush)
        : out_(out), g_(g), v_(v), cull_(cull), W_(W), H_(H), pen_(squares), fill_(brush),
          solid_(pen && brush && pen.style == PenStyle::Solid && pen.width <= 1 && !brush.hollow &&
                 pen.color == brush.color) {}

    // Visits one point; `joined` says whether a line may come from the
    // previous visited point.
    void Visit(double lon, double lat, bool joined) {
        TrackStep p{lon, lat, {}, false};
        if (cull_.MayBeInside(lon, lat)) {
            p.s = GeoToScreen(g_, v_, lon, lat);
            p.converted = true;
            if (StrictlyInside(p.s, W_, H_)) {
                if (std::fabs(p.s.x - pen_.squareX) > kSquareThinning ||
                    std::fabs(p.s.y - pen_.squareY) > kSquareThinning) {
                    const Rect square{Trunc(p.s.x - kTrackSquareHalf), Trunc(p.s.y - kTrackSquareHalf),
                                      Trunc(p.s.x + kTrackSquareHalf), Trunc(p.s.y + kTrackSquareHalf)};
                    if (solid_) {
                        FillRect(out_.dc(), square, fill_);
                    } else {
                        out_.Rectangle(square.left, square.top, square.right, square.bottom);
                    }
                    pen_.squareX = p.s.x;
                    pen_.squareY = p.s.y;
                }
                if (joined) {
                    if (!previous_.converted) {
                        previous_.s = GeoToScreen(g_, v_, previous_.lon, previous_.lat);
                        previous_.converted = true;
                    }
                    out_.Segment(Trunc(previous_.s.x), Trunc(previous_.s.y), Trunc(p.s.x), Trunc(p.s.y));
                }
            }
        }
        previous_ = p;
    }
    // Passes a point known to lie outside the window.
    void Pass(double lon, double lat) { previous_ = {lon, lat, {}, false}; }

private:
    const Surface& out_;
    const MapGeoref& g_;
    const MapView& v_;
    const WindowCull& cull_;
    int W_, H_;
    TrackPen& pen_;
    Brush fill_;
    bool solid_;
    TrackStep previous_;
};

// A label beside a trail vertex: its name, a km mark or an end label.
template <typename MakeText>
void TrailLabel(const Surface& out, const ScreenPos& s, std::size_t maxUnits, MakeText&& text) {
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
    const double d = std::fabs(GeoDistance(p.lon, q->lon, p.lat, q->lat, 0.0f, 0.0f));
    const float before = q->length;
    v.length = static_cast<float>(static_cast<double>(before) + d);
    v.kilometrePassed = TruncToInt32(before * kKilometresPerMetre) != TruncToInt32(v.length * kKilometresPerMetre);
    return v;
}

void DrawTrails(const Surface& out, int W, int H, const MapGeoref& g, const MapView& v, const Hike& hike,
                TrailLengths& lengths, const Pen& greenPen, const Pen& blackPen) {
    DeviceContext* dc = out.dc();
    const std::uint32_t selected = hike.selectedTrail.load();
    std::vector<TrailLengths::Vertex>& kept = lengths.vertices;
    bool keptValid = true;  // the kept lengths hold up to the current vertex
    std::size_t index = 0;
    ScreenPos qs;
    auto named = [&](const ScreenPos& s, std::string_view name) {
        out.EllipseAround(s, kTrailNamedRadius);
        TrailLabel(out, s, std::min(name.size(), kTrailNameUnits), [&] { return NameText(name, kTrailNameUnits); });
    };
    auto measured = [&](const ScreenPos& s, float metres, int decimals) {
        out.EllipseAround(s, kTrailNamedRadius);
        TrailLabel(out, s, kKilometreTextUnits, [&] { return KilometreText(metres, decimals); });
    };

    ForEachRecord(hike.stores.trailPoints, [&](std::uint32_t, const TrailPoint& p) {
        const TrailLengths::Vertex* q = index == 0 ? nullptr : &kept[index - 1];
        keptValid = keptValid && index < kept.size() && SameVertex(kept[index], p);
        if (!keptValid) {
            const TrailLengths::Vertex measuredHere = Measure(p, q);
            if (index < kept.size()) {
                kept[index] = measuredHere;
            } else {
                kept.push_back(measuredHere);
                q = index == 0 ? nullptr : &kept[index - 1];  // the push may have moved it
            }
        }
        const TrailLengths::Vertex& here = kept[index];
        const std::uint32_t previousNumber = q ? q->number : 0;
        const ScreenPos s = GeoToScreen(g, v, p.lon, p.lat);
        const std::string_view name = FieldText(p.name);
        if (q == nullptr && p.trailNumber == 0) qs = s;
        if (p.trailNumber != previousNumber) {
            if (p.trailNumber == selected) {
                SelectObject(dc, blackPen);
                out.EllipseAround(s, kSelectedTrailRadius);
            } else {
                SelectObject(dc, greenPen);
            }
            if (!name.empty()) named(s, name);
            if (previousNumber != 0) measured(qs, q->length, 2);
        } else {
            if (StrictlyInside(s, W, H)) {
                out.Segment(Trunc(qs.x), Trunc(qs.y), Trunc(s.x), Trunc(s.y));
                if (!name.empty()) named(s, name);
            }
            if (here.kilometrePassed) measured(s, here.length, 0);
        }
        qs = s;
        ++index;
    });
    kept.resize(index);
    if (index > 0 && kept.back().number != 0) measured(qs, kept.back().length, 2);
}

void DrawEarlierTrack(TrackWalk& walk, const PointerStore<PastTrackPoint>& store) {
    // The last record is the separator written after each earlier track.
    const std::uint32_t end = StoreCount(store);
    bool previousIsPoint = false;
    ForEachRecord(store, [&](std::uint32_t i, const PastTrackPoint& p) {
        if (i >= end) return;
        if (p.lon == 0) {
            previousIsPoint = false;
            return;
        }
        walk.Visit(p.lon, p.lat, i != 1 && previousIsPoint);
        previousIsPoint = true;
    });
}

void DrawCurrentTrack(TrackWalk& walk, const TrackCopy& track, const WindowCull& cull) {
    const std::size_t n = track.lon.size();
    for (std::size_t k = 0; k < track.chunks.size(); ++k) {
        const std::size_t begin = k * TrackCopy::kChunkPoints;
        const std::size_t end = std::min(n, begin + TrackCopy::kChunkPoints);
        const TrackCopy::Chunk& c = track.chunks[k];
        // Every point of such a chunk fails the window test: walking it would
        // only move the previous point along.
        if (cull.enabled && c.skippable &&
            (c.lonMax <= cull.lonLo || c.lonMin >= cull.lonHi || c.latMax <= cull.latLo || c.latMin >= cull.latHi)) {
            walk.Pass(track.lon[end - 1], track.lat[end - 1]);
            continue;
        }
        for (std::size_t i = begin; i < end; ++i) walk.Visit(track.lon[i], track.lat[i], i != 0);
    }
}

template <typename Record>
void DrawNamedSquares(const Surface& out, const MapGeoref& g, const MapView& v, const PointerStore<Record>& store) {
    ForEachRecord(store, [&](std::uint32_t, const Record& r) {
        const WindowPixel p = GeoToScreenPlain(g, v, r.lon, r.lat);
        out.Rectangle(Surface::SafeSum(p.x, -kNamedSquareHalf), Surface::SafeSum(p.y, -kNamedSquareHalf),
                      Surface::SafeSum(p.x, kNamedSquareHalf), Surface::SafeSum(p.y, kNamedSquareHalf));
        const std::string_view name = FieldText(r.name);
        out.Text(Surface::SafeSum(p.x, 4), Surface::SafeSum(p.y, -7), std::min(name.size(), kOtherNameUnits),
                 [&] { return NameText(name, kOtherNameUnits); });
    });
}

void DrawReferencePoint(const Surface& out, const MapView& v, std::int32_t px, std::int32_t py,
                        std::u16string_view label) {
    const WindowPixel p = BitmapToScreen(v, px, py);
    out.EllipseAround(p, kReferenceRadius);
    out.Text(Surface::SafeSum(p.x, 4), Surface::SafeSum(p.y, -7), label.size(), [&] { return std::u16string(label); });
}

void DrawOverlays(const Surface& out, int W, int H, MapScreen& screen, const Hike& hike, PaintObjects& objects) {
    DeviceContext* dc = out.dc();
    const MapGeoref& g = screen.georef;
    const MapView& v = screen.view;
    const Pen greenPen = objects.MakePen(kTrailPenWidth, kTrailGreen);
    const Pen blackPen = objects.MakePen(kTrailPenWidth, kSelectedTrailBlack);
    SetBkMode(dc, BkMode::Transparent);

    DrawTrails(out, W, H, g, v, hike, screen.trailLengths, greenPen, blackPen);

    const WindowCull cull = MakeWindowCull(g, v, W, H);
    TrackPen trackPen;
    const Pen bluePen = objects.MakePen(1, kEarlierTrackBlue);
    const Brush blueBrush = objects.MakeBrush(kEarlierTrackBlue);
    SelectObject(dc, bluePen);
    SelectObject(dc, blueBrush);
    {
        TrackWalk walk(out, g, v, cull, W, H, trackPen, bluePen, blueBrush);
        DrawEarlierTrack(walk, hike.stores.pastTrackPoints);
    }
    // The red pen stays selected for the rest of the paint: the outlines
    // below are red.
    const Pen redPen = objects.MakePen(1, kCurrentTrackRed);
    const Brush redBrush = objects.MakeBrush(kCurrentTrackRed);
    SelectObject(dc, redPen);
    SelectObject(dc, redBrush);
    const TrackCopy& track = screen.currentTrack;
    {
        TrackWalk walk(out, g, v, cull, W, H, trackPen, redPen, redBrush);
        DrawCurrentTrack(walk, track, cull);
    }

    SelectObject(dc, objects.MakeBrush(kLatestPositionBlue));
    if (!track.lon.empty()) {
        out.EllipseAround(GeoToScreen(g, v, track.lon.back(), track.lat.back()), kLatestPositionRadius);
    }

    SetTextColor(dc, Rgb(0, 0, 0));
    SetBkMode(dc, BkMode::Transparent);
    SelectObject(dc, objects.MakeBrush(kReferenceYellow));
    if (g.mapLoaded) {
        DrawReferencePoint(out, v, g.ref1PixelX, g.ref1PixelY, u"①");
        DrawReferencePoint(out, v, g.ref2PixelX, g.ref2PixelY, u"②");
    }

    SelectObject(dc, objects.MakeBrush(kNamedSquareGreen));
    DrawNamedSquares(out, g, v, hike.stores.mapMarks);
    DrawNamedSquares(out, g, v, hike.stores.pastWaypoints);
    DrawNamedSquares(out, g, v, hike.stores.waypoints);
}

void DrawTarget(const Surface& out, MapScreen& screen, Hike& hike, PaintObjects& objects) {
    const double lon = hike.mapTarget.lon.load();
    if (lon == 0) return;
    const double lat = hike.mapTarget.lat.load();
    SelectObject(out.dc(), objects.MakeBrush(kTargetBlack));
    const WindowPixel t = GeoToScreenRounded(screen.georef, screen.view, lon, lat);
    out.Rectangle(Surface::SafeSum(t.x, -kTargetHalf), Surface::SafeSum(t.y, -kTargetHalf),
                  Surface::SafeSum(t.x, kTargetHalf), Surface::SafeSum(t.y, kTargetHalf));
    hike.mapTarget.screenX.store(t.x);
    hike.mapTarget.screenY.store(t.y);
    const GpsFix fix = hike.fix.Snapshot();
    if (fix.lon != 0) {
        const WindowPixel f = GeoToScreenRounded(screen.georef, screen.view, fix.lon, fix.lat);
        out.Segment(t.x, t.y, f.x, f.y);
    }
}

}  // namespace

void PublishMapTransform(MapScreen& screen) { screen.transform.Publish(screen.georef, screen.view); }

void RefreshTrackCopy(TrackCopy& copy, const PointerStore<TrackPoint>& store) {
    std::size_t from = 0;
    {
        std::lock_guard guard(store.lock);
        const std::size_t n = store.created ? store.count.load(std::memory_order_relaxed) : 0;
        std::size_t kept = copy.lon.size();
        // The TrackPoint store only grows; should it ever be emptied, the
        // copy starts afresh.
        if (n < kept || store.highWater != copy.storeHighWater) kept = 0;
        copy.storeHighWater = store.highWater;
        // The newest record of the last refresh may have been rewritten since.
        from = kept == 0 ? 0 : kept - 1;
        copy.lon.resize(n);
        copy.lat.resize(n);
        for (std::size_t i = from; i < n; ++i) {
            const TrackPoint& p = StoreAt(store, static_cast<std::uint32_t>(i + 1));
            copy.lon[i] = p.lon;
            copy.lat[i] = p.lat;
        }
    }
    const std::size_t n = copy.lon.size();
    const std::size_t chunks = (n + TrackCopy::kChunkPoints - 1) / TrackCopy::kChunkPoints;
    copy.chunks.resize(chunks);
    for (std::size_t k = from / TrackCopy::kChunkPoints; k < chunks; ++k) {
        const std::size_t begin = k * TrackCopy::kChunkPoints;
        const std::size_t end = std::min(n, begin + TrackCopy::kChunkPoints);
        TrackCopy::Chunk c{copy.lon[begin], copy.lon[begin], copy.lat[begin], copy.lat[begin], true};
        for (std::size_t i = begin; i < end; ++i) {
            const double lon = copy.lon[i], lat = copy.lat[i];
            if (!(lon == lon) || !(lat == lat)) c.skippable = false;
            c.lonMin = std::min(c.lonMin, lon);
            c.lonMax = std::max(c.lonMax, lon);
            c.latMin = std::min(c.latMin, lat);
            c.latMax = std::max(c.latMax, lat);
        }
        copy.chunks[k] = c;
    }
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
    const GpsFix fix = hike.fix.Snapshot();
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

    const Surface out(dc, W, H);
    PaintObjects objects;
    if (!overlay.penDown) DrawOverlays(out, W, H, screen, hike, objects);
    DrawTarget(out, screen, hike, objects);
    if (overlay.measuring && overlay.measureLon != 0) {
        out.EllipseAround(GeoToScreenRounded(g, v, overlay.measureLon, overlay.measureLat), kMeasureRadius);
    }
}

void PaintMapWindow(WindowHandle window, MapScreen& screen, Hike& hike, const Settings& settings,
                    const MapOverlayState& overlay) {
    PaintStruct paint;
    DeviceContext* dc = BeginPaint(window, paint);
    const Rect client = GetClientRect(window);
    PaintMapView(dc, client.right, client.bottom, screen, hike, settings, overlay);
    EndPaint(window, paint);
}
