// The trail progress screens: the list (dialog 130, "선택등산로 상황") of the
// selected trail's named vertices with their distances along the trail from
// the current position, and the zoomable graphic (dialog 132) of the whole
// trail with the same distances. Both measure from the vertex nearest to the
// fix: forward toward the first stored vertex (the end point), in reverse
// toward the last (the start point).
//
// Threads: window thread only (the TrailPoint store is the window thread's).
#pragma once

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "core/platform/platform.h"
#include "core/records.h"
#include "map/georef.h"
#include "screens/list_page.h"

// The selected trail's slots in the TrailPoint store.
struct TrailSpan {
    bool found = false;           // false: no vertex carries the trail number
    std::uint32_t first = 0;      // index of the first member
    std::uint32_t last = 0;       // index of the last member
    std::uint32_t nearest = 0;    // member nearest to the fix, lower index on a tie
    double minLon = 0, maxLon = 0;  // degrees, the trail's box
    double minLat = 0, maxLat = 0;  // degrees
};

// Finds the trail numbered `trailNumber`; the first non-member after a
// member ends it.
TrailSpan FindTrail(const PointerStore<TrailPoint>& store, std::uint32_t trailNumber, double fixLon, double fixLat);

constexpr double kGraphicZoomIn = 1.2;
constexpr double kGraphicZoomOut = 0.8333333333333334;  // the double nearest 5/6
constexpr std::size_t kTrailNameUnits32 = 32;           // UTF-16 units of a vertex name
inline constexpr std::u16string_view kTrailProgressTitle = u"선택등산로 상황";

// The list's lines, top to bottom: "(순방향)", the end point, the named
// vertices down to the nearest one, two empty lines, "(역방향)", the named
// vertices after the nearest one, the start point. Empty without a trail or
// before the first fix (fixLon 0).
std::vector<std::u16string> TrailProgressLines(const PointerStore<TrailPoint>& store, std::uint32_t selectedTrail,
                                               double fixLon, double fixLat);

// The graphic's own view, independent of the map's.
struct GraphicView {
    bool computed = false;     // set when the view was made from a trail and a fix
    double zoom = 1.0;         // window px per bitmap px
    double previousZoom = 1.0;
    std::int32_t offsetX = 0;  // window px
    std::int32_t offsetY = 0;  // window px
    TrailSpan span;
};

// Fits the trail's box into the W x H window with a 10 px margin and centres
// it; a box without width or height keeps `mapZoom`. Leaves the view not
// computed without a trail, a fix or a map.
void ComputeGraphicView(GraphicView& view, const PointerStore<TrailPoint>& store, std::uint32_t selectedTrail,
                        double fixLon, double fixLat, const MapGeoref& georef, double mapZoom, int W, int H);
// Multiplies the zoom by `factor` about the window centre.
void ZoomGraphic(GraphicView& view, double factor, int W, int H);
// Moves the tapped point (x, y) to the window centre.
void RecentreGraphic(GraphicView& view, int x, int y, int W, int H);
// Window px of a position in the graphic; any zoom and offset give a pixel
// that the drawing can offset safely (far off the window when it is not in it).
WindowPixel GraphicToScreen(const GraphicView& view, const MapGeoref& georef, double lon, double lat);
// Where a vertex label `width` px wide starts: 5 px right of the vertex,
// or ending 7 px left of it when it would cross the right edge W.
int GraphicLabelX(int vertexX, int width, int W);

// What the graphic's paint reads.
struct TrailGraphicInputs {
    const PointerStore<TrailPoint>& trailPoints;
    std::uint32_t selectedTrail = 0;
    double fixLon = 0, fixLat = 0;  // degrees, 0 before the first fix
    const MapGeoref& georef;
    double mapZoom = 1.0;
};
// Title, cross, the forward part in blue with the nearest vertex circled in
// red and joined to the position, the reverse part in white, every named
// vertex labelled "%0.2fkm%s". A view not made at the opening (no fix then)
// is made first.
void PaintTrailGraphic(DeviceContext* dc, int W, int H, GraphicView& view, const TrailGraphicInputs& in);

// The program-wide state and sources of both screens.
struct TrailProgressSources {
    Hike& hike;
    const MapGeoref& georef;
    double mapZoom = 1.0;
    GraphicView& view;
    WindowHandle mainWindow = nullptr;  // the graphic lays itself out on its client area
    std::function<void()> openGraphic;  // runs the graphic over the main window
};
bool TrailProgressListProc(WindowHandle dialog, const Message& message, TrailProgressSources& sources);
bool TrailProgressGraphicProc(WindowHandle dialog, const Message& message, TrailProgressSources& sources);
