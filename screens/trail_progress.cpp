/*
 * Shows how far the current fix is from the vertices of the selected trail, as a text list and as
 * a drawing. FindTrail locates the trail's run of points in the store, its bounding box and the
 * vertex nearest to the fix. List and drawing then walk from that vertex down to the first index
 * and up to the last, adding up distances with AlongTrail. The drawing keeps a GraphicView between
 * messages: it is computed at the opening, or at a later paint once there is a fix, then changed
 * by the zoom buttons and taps, and GraphicToScreen applies it to each position.
 */
#include "screens/trail_progress.h"

#include <cmath>

#include "core/cp949.h"
#include "core/text.h"
#include "geo/distance.h"
#include "screens/screen_pixels.h"

namespace {

constexpr ColorRef kForwardBlue = Rgb(0, 0, 255);
constexpr ColorRef kNearestRed = Rgb(255, 0, 0);
constexpr int kFitMargin = 20;  // px, 10 on each side

std::u16string VertexName(const TrailPoint& p) {
    std::u16string name = Utf16FromCp949(FieldText(p.name));
    if (name.size() > kTrailNameUnits32) name.resize(kTrailNameUnits32);
    return name;
}

// Vertices without a name still add to the running distance; they just get no line or label of
// their own.
bool HasName(const TrailPoint& p) { return p.name[0] != '\0'; }

// "%7.2f km  " + label + name.
std::u16string ListLine(double metres, std::u16string_view label, const TrailPoint& p) {
    // The fixed width of seven lines the distances up: 1234 m gives "   1.23 km  ".
    std::u16string line = Utf16FromUtf8(FormatC("%7.2f km  ", metres * 0.001));
    line += label;
    line += VertexName(p);
    return line;
}

// "%0.2fkm%s": the along-trail distance and the name.
std::u16string GraphicLabel(double metres, const TrailPoint& p) {
    return Utf16FromUtf8(FormatC("%0.2fkm", metres * 0.001)) + VertexName(p);
}

// The running distance along the trail from the fix: the first step is from
// the fix to the nearest vertex, each later one from the previous vertex.
struct AlongTrail {
    // Set to the fix when a walk begins, which makes the first Step measure the leg from the fix.
    // Vertices must then be passed in walking order, none left out, or the sum cuts corners.
    double previousLon, previousLat;
    double metres = 0;
    double Step(const TrailPoint& p) {
        metres += HorizontalDistance(p.lon, p.lat, previousLon, previousLat);
        previousLon = p.lon;
        previousLat = p.lat;
        return metres;
    }
};

}  // namespace

// Expects the points of a trail to lie together in the store: the scan ends at the first foreign
// point after the run. Indices start at 1 and `last` is inclusive. Without a match, `found` stays
// false and the box stays inverted, so callers test `found` before using the rest.
TrailSpan FindTrail(const PointerStore<TrailPoint>& store, std::uint32_t trailNumber, double fixLon, double fixLat) {
    TrailSpan span;
    // The box starts empty at the far ends of the coordinate ranges, so that
    // a trail west of Greenwich or south of the equator gets its box too.
    span.minLon = 180.0;
    span.maxLon = -180.0;
    span.minLat = 90.0;
    span.maxLat = -90.0;
    if (!store.created || trailNumber == 0) return span;
    const std::uint32_t n = StoreCount(store);
    // Not compared until the first vertex of the trail has replaced it, so the starting value has
    // no effect.
    double smallest = 0;
    for (std::uint32_t i = 1; i <= n; ++i) {
        const TrailPoint& p = StoreAt(store, i);
        if (p.trailNumber != trailNumber) {
            if (span.found) {
                // Point i already belongs to another trail: with a run from 5 and a foreign point
                // at 9, `last` is 8.
                span.last = i - 1;
                return span;
            }
            continue;
        }
        const double d = HorizontalDistance(p.lon, p.lat, fixLon, fixLat);
        if (!span.found) {
            span.found = true;
            span.first = i;
            span.nearest = i;
            smallest = d;
        } else if (d < smallest) {
            span.nearest = i;
            smallest = d;
        }
        // Four independent tests, because the first vertex has to set both the minimum and the
        // maximum of each axis.
        if (span.minLon >= p.lon) span.minLon = p.lon;
        if (span.maxLon <= p.lon) span.maxLon = p.lon;
        if (span.maxLat <= p.lat) span.maxLat = p.lat;
        if (span.minLat >= p.lat) span.minLat = p.lat;
    }
    // A run that reaches the end of the store meets no foreign point to close it.
    if (span.found) span.last = n;
    return span;
}

std::vector<std::u16string> TrailProgressLines(const PointerStore<TrailPoint>& store, std::uint32_t selectedTrail,
                                               double fixLon, double fixLat) {
    std::vector<std::u16string> lines;
    // A longitude of exactly 0 stands for "no fix yet"; the list then stays empty.
    if (selectedTrail == 0 || fixLon == 0.0) return lines;
    const TrailSpan span = FindTrail(store, selectedTrail, fixLon, fixLat);
    if (!span.found) return lines;

    // The forward block is built bottom-up: each vertex toward the end point
    // goes in directly below the heading, so the block reads in store order.
    std::vector<std::u16string> forward;
    AlongTrail d{fixLon, fixLat};
    // The exit test sits at the bottom so that the first vertex is stepped too, leaving `d.metres`
    // as the whole distance to the end point.
    for (std::uint32_t i = span.nearest;; --i) {
        const TrailPoint& p = StoreAt(store, i);
        d.Step(p);
        if (i == span.nearest) {
            forward.push_back(ListLine(d.metres, u"(최근점)", p));
        } else if (i != span.first && HasName(p)) {
            // With first 3 and nearest 6, the walk meets 6, 5, 4, 3; inserting at the front leaves
            // the named ones as 4, 5, 6. Vertex 3 is left out because it gets the end point line.
            forward.insert(forward.begin(), ListLine(d.metres, u"", p));
        }
        if (i == span.first) break;
    }
    lines.push_back(u"(순방향)");
    lines.push_back(ListLine(d.metres, u"(종착점)", StoreAt(store, span.first)));
    lines.insert(lines.end(), forward.begin(), forward.end());
    lines.emplace_back();
    lines.emplace_back();
    lines.push_back(u"(역방향)");

    // Starts again from the fix, so the leg to the nearest vertex counts in both directions.
    AlongTrail r{fixLon, fixLat};
    for (std::uint32_t i = span.nearest; i <= span.last; ++i) {
        const TrailPoint& p = StoreAt(store, i);
        r.Step(p);
        // The nearest vertex already has its line in the forward block, and the last one gets the
        // line after the loop.
        if (i != span.nearest && i != span.last && HasName(p)) lines.push_back(ListLine(r.metres, u"", p));
    }
    lines.push_back(ListLine(r.metres, u"(시작점)", StoreAt(store, span.last)));
    return lines;
}

void ComputeGraphicView(GraphicView& view, const PointerStore<TrailPoint>& store, std::uint32_t selectedTrail,
                        double fixLon, double fixLat, const MapGeoref& georef, double mapZoom, int W, int H) {
    // Cleared first, so that any early return leaves a view that the paint will not draw with.
    view.computed = false;
    if (selectedTrail == 0 || fixLon == 0.0 || StoreCount(store) == 0 || georef.mapLoaded == 0) return;
    view.span = FindTrail(store, selectedTrail, fixLon, fixLat);
    if (!view.span.found) return;
    const TrailSpan& s = view.span;
    // A box without width or height would divide by zero below, so the zoom of the map is taken
    // instead.
    if (s.maxLon == s.minLon || s.maxLat == s.minLat) {
        view.zoom = mapZoom;
    } else {
        // Window pixels available over map pixels needed. With W 240, 0.0001 degrees per pixel and
        // a box 0.044 degrees wide, 220 * 0.0001 / 0.044 = 0.5. The smaller of the two zooms lets
        // both axes fit.
        const double zoomX = (W - kFitMargin) * georef.degPerPixelX / (s.maxLon - s.minLon);
        const double zoomY = (H - kFitMargin) * georef.degPerPixelY / (s.maxLat - s.minLat);
        view.zoom = zoomX < zoomY ? zoomX : zoomY;
    }
    // The two edges are summed and halved to give the box centre in zoomed pixels. Edges at map
    // pixels 100 and 300 with zoom 0.5 give 100; in a window 240 wide the offset is 20, and the
    // edges land at 70 and 170, even about 120.
    const double cx = std::trunc((((s.maxLon - georef.westLon) + (s.minLon - georef.westLon)) / georef.degPerPixelX) *
                                 view.zoom * 0.5);
    const double cy = std::trunc((((georef.northLat - s.minLat) + (georef.northLat - s.maxLat)) / georef.degPerPixelY) *
                                 view.zoom * 0.5);
    view.offsetX = TruncToInt32(W / 2 - cx);
    view.offsetY = TruncToInt32(H / 2 - cy);
    // The baseline from which the next ZoomGraphic takes its ratio.
    view.previousZoom = view.zoom;
    view.computed = true;
}

void ZoomGraphic(GraphicView& view, double factor, int W, int H) {
    view.zoom *= factor;
    // Relative growth since the last view. Stretching the offset about the window centre by it
    // keeps the point shown there in place: with W 240, offset 200 and a doubled zoom, r is 1, the
    // shift is 80 and the offset becomes 280.
    const double r = view.zoom / view.previousZoom - 1;
    // Summed as doubles and truncated once, so that the offset saturates
    // however large the zoom step is.
    const double dx = std::trunc((static_cast<double>(view.offsetX) - W / 2) * r + 0.5);
    const double dy = std::trunc((static_cast<double>(view.offsetY) - H / 2) * r + 0.5);
    view.offsetX = TruncToInt32(static_cast<double>(view.offsetX) + dx);
    view.offsetY = TruncToInt32(static_cast<double>(view.offsetY) + dy);
    view.previousZoom = view.zoom;
}

void RecentreGraphic(GraphicView& view, int x, int y, int W, int H) {
    // Shifts the tapped point to the centre without touching the zoom: a tap at x 200 in a window
    // 240 wide moves the drawing 80 px left. Saturating, since the offset may already be at its
    // limit after zooming.
    view.offsetX = SaturatingAdd(view.offsetX, W / 2 - x);
    view.offsetY = SaturatingAdd(view.offsetY, H / 2 - y);
}

WindowPixel GraphicToScreen(const GraphicView& view, const MapGeoref& georef, double lon, double lat) {
    // Pixels count from the north-west corner of the map, so y grows as latitude falls. Adding 0.5
    // before the truncation rounds positions inside the window to the nearest pixel.
    return {ScreenPixel(((lon - georef.westLon) / georef.degPerPixelX) * view.zoom + view.offsetX + 0.5),
            ScreenPixel(((georef.northLat - lat) / georef.degPerPixelY) * view.zoom + view.offsetY + 0.5)};
}

int GraphicLabelX(int vertexX, int width, int W) {
    constexpr int kBeside = 5;      // px from a vertex to its label on the right
    constexpr int kBesideLeft = 7;  // px on the left, clear of the nearest vertex's red circle
    const int right = vertexX + kBeside;
    // A label that starts inside the window but would cross its right
    // edge goes on the left of its vertex; one too wide for either side ends
    // at the edge.
    if (right >= W || right + width <= W) return right;
    const int left = vertexX - kBesideLeft - width;
    // A vertex at 200 with a width of 60 would end at 265, so its label starts at 133. A vertex at
    // 100 with a width of 150 has no room on the left either, and starts at 90.
    return left >= 0 ? left : KeepLabelInside(right, width, W);
}

void PaintTrailGraphic(DeviceContext* dc, int W, int H, GraphicView& view, const TrailGraphicInputs& in) {
    ExtTextOut(dc, 1, 5, kTrailProgressTitle);
    MoveToEx(dc, 0, H / 2);
    LineTo(dc, W, H / 2);
    MoveToEx(dc, W / 2, 0);
    LineTo(dc, W / 2, H);

    const Pen bluePen = CreatePen(PenStyle::Solid, 1, kForwardBlue);
    const Brush blueBrush = CreateSolidBrush(kForwardBlue);
    const Brush redBrush = CreateSolidBrush(kNearestRed);
    const Brush oldBrush = SelectObject(dc, blueBrush);
    const Pen oldPen = SelectObject(dc, bluePen);
    // The old pen and brush go back before the deletions, because a GDI object must not be deleted
    // while it is selected.
    auto release = [&] {
        SelectObject(dc, oldPen);
        SelectObject(dc, oldBrush);
        DeleteObject(bluePen);
        DeleteObject(blueBrush);
        DeleteObject(redBrush);
    };
    // A graphic opened before the first fix makes its view once a fix is there.
    if (in.selectedTrail != 0 && in.fixLon != 0.0 && !view.computed) {
        ComputeGraphicView(view, in.trailPoints, in.selectedTrail, in.fixLon, in.fixLat, in.georef, in.mapZoom, W, H);
    }
    // The span holds indices from when the view was computed; if the store now has fewer points,
    // nothing is drawn rather than reading past its end.
    if (in.selectedTrail == 0 || in.fixLon == 0.0 || !view.computed || view.span.last > StoreCount(in.trailPoints)) {
        release();
        return;
    }
    const TrailSpan& s = view.span;
    const PointerStore<TrailPoint>& store = in.trailPoints;
    auto at = [&](const TrailPoint& p) { return GraphicToScreen(view, in.georef, p.lon, p.lat); };
    auto text = [&](WindowPixel q, double metres, const TrailPoint& p) {
        const std::u16string t = GraphicLabel(metres, p);
        ExtTextOut(dc, GraphicLabelX(q.x, GetTextExtent(dc, t).cx, W), q.y - 7, t);
    };
    auto label = [&](WindowPixel q, double metres, const TrailPoint& p) {
        Ellipse(dc, q.x - 4, q.y - 4, q.x + 4, q.y + 4);
        text(q, metres, p);
    };

    const WindowPixel f = GraphicToScreen(view, in.georef, in.fixLon, in.fixLat);
    // Keeps the labels from blanking the markers and lines beneath them. Set after the early
    // return, which therefore has no mode to restore.
    SetBkMode(dc, BkMode::Transparent);
    AlongTrail d{in.fixLon, in.fixLat};
    for (std::uint32_t i = s.nearest;; --i) {
        const TrailPoint& p = StoreAt(store, i);
        d.Step(p);
        const WindowPixel q = at(p);
        Rectangle(dc, q.x - 2, q.y - 2, q.x + 2, q.y + 2);
        // The line to the fix is drawn before the red circle, so the circle covers its end. Red is
        // selected for that circle alone; blue must return before the next vertex.
        if (i == s.nearest) {
            Rectangle(dc, f.x - 5, f.y - 5, f.x + 5, f.y + 5);
            MoveToEx(dc, q.x, q.y);
            LineTo(dc, f.x, f.y);
            SelectObject(dc, redBrush);
            Ellipse(dc, q.x - 6, q.y - 6, q.x + 6, q.y + 6);
            text(q, d.metres, p);
            SelectObject(dc, blueBrush);
        } else if (i != s.first && HasName(p)) {
            label(q, d.metres, p);
        }
        if (i == s.first) break;
    }
    // Labelled here because the total is complete only after the walk. If the nearest vertex is
    // also the end point, this smaller blue circle lands on top of the red one.
    label(at(StoreAt(store, s.first)), d.metres, StoreAt(store, s.first));
    // Released between the walks, not at the end: the circles of the reverse direction are drawn
    // with the pen and brush the context came with, which sets them apart from the blue squares.
    release();

    AlongTrail r{in.fixLon, in.fixLat};
    for (std::uint32_t i = s.nearest; i <= s.last; ++i) {
        const TrailPoint& p = StoreAt(store, i);
        r.Step(p);
        const WindowPixel q = at(p);
        Ellipse(dc, q.x - 2, q.y - 2, q.x + 2, q.y + 2);
        if (i != s.nearest && i != s.last && HasName(p)) label(q, r.metres, p);
    }
    label(at(StoreAt(store, s.last)), r.metres, StoreAt(store, s.last));
    // Put back for whatever is drawn with this context next.
    SetBkMode(dc, BkMode::Opaque);
}

namespace {

// Built anew for each paint, so distances start from the current fix, while the nearest vertex
// stays the one found when the view was computed.
TrailGraphicInputs GraphicInputs(TrailProgressSources& sources, const GpsFix& fix) {
    return TrailGraphicInputs{sources.hike.stores.trailPoints, sources.hike.selectedTrail.load(), fix.lon, fix.lat,
                              sources.georef, sources.mapZoom};
}

Rect GraphicArea(TrailProgressSources& sources, WindowHandle dialog) {
    // The graphic is laid out over the main window; the dialog's own area serves when there is
    // none.
    return GetClientRect(sources.mainWindow ? sources.mainWindow : dialog);
}

}  // namespace

bool TrailProgressListProc(WindowHandle dialog, const Message& message, TrailProgressSources& sources) {
    if (message.kind == MessageKind::StylusUp) {
        // A tap on the page beside the list turns to the graphic, over the
        // main window: the list closes and the graphic opens in its place.
        EndDialog(dialog, kIdOk);
        // With no opener set, the tap just closes the list.
        if (sources.openGraphic) sources.openGraphic();
        return true;
    }
    return ListPageProc(dialog, message, {kTrailProgressTitle, [&sources] {
                            // One snapshot supplies both coordinates, so longitude and latitude
                            // belong to the same fix.
                            const GpsFix fix = sources.hike.fix.Get();
                            return TrailProgressLines(sources.hike.stores.trailPoints, sources.hike.selectedTrail.load(),
                                                      fix.lon, fix.lat);
                        }});
}

bool TrailProgressGraphicProc(WindowHandle dialog, const Message& message, TrailProgressSources& sources) {
    const Rect area = GraphicArea(sources, dialog);
    const int W = area.right, H = area.bottom;
    switch (message.kind) {
        case MessageKind::InitDialog: {
            SHInitDialog(dialog);
            const GpsFix fix = sources.hike.fix.Get();
            // Each opening fits the trail to the window again, dropping the zoom and shift left by
            // an earlier one.
            ComputeGraphicView(sources.view, sources.hike.stores.trailPoints, sources.hike.selectedTrail.load(), fix.lon,
                               fix.lat, sources.georef, sources.mapZoom, W, H);
            return true;
        }
        case MessageKind::Paint: {
            PaintStruct ps;
            // EndPaint is paired with a BeginPaint that gave a context; without one there is
            // nothing to end.
            if (DeviceContext* dc = BeginPaint(dialog, ps)) {
                PaintTrailGraphic(dc, W, H, sources.view, GraphicInputs(sources, sources.hike.fix.Get()));
                EndPaint(dialog, ps);
            }
            return false;
        }
        case MessageKind::Command:
            if (message.command == kIdOk) {
                EndDialog(dialog, kIdOk);
                return true;
            }
            if (message.command == kZoomInButtonId || message.command == kZoomOutButtonId) {
                ZoomGraphic(sources.view, message.command == kZoomInButtonId ? kGraphicZoomIn : kGraphicZoomOut, W, H);
                // Erasing the background is needed, since the paint does not clear what it drew at
                // the old zoom.
                InvalidateRect(dialog, true);
            }
            return false;
        case MessageKind::StylusDown:
            // Uses the same W and H as the painted cross, so the tapped point comes to lie where
            // its lines meet.
            RecentreGraphic(sources.view, message.x, message.y, W, H);
            InvalidateRect(dialog, true);
            return true;
        default: return false;
    }
}
