// The painting of the map window: the bitmap under the current zoom and pan,
// the cross-hair, the trails with their names and kilometre marks, the
// earlier and the current track, the latest position, the reference points,
// the place marks and registered points, the target with its line to the
// fix, and the last measured point.
//
// Every paint redraws everything from the stores (the tracks through copies
// kept up to date with them). Lines and squares of the tracks and the lines
// of the trails are drawn only for points inside the window, and track
// squares are thinned to one per move of more than 5 px.
// A segment whose two ends fall on the same pixel is not sent at all: a line
// excludes its end point, so it would draw nothing.
//
// Threads: window thread. The TrackPoint and Waypoint stores are walked
// under their locks (the reader and registration threads append to them);
// the other stores are the window thread's own.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "core/platform/platform.h"
#include "core/records.h"
#include "core/settings.h"
#include "map/georef.h"

// A track as the painting keeps it between paints: a contiguous copy of its
// coordinates with a bounding box per chunk of points, so that a paint walks
// memory in order and skips the chunks that lie wholly outside the window.
//
// The window position of a point is ((lon - westLon) / degPerPixelX) * zoom
// + originX (and so for y): all but the last addition depends on the scale
// alone, so it is kept per point, computed for a chunk when the chunk is
// first drawn at a scale; a paint at the same scale only adds the origin.
struct ChunkedTrack {
    struct Chunk {
        double lonMin = 0, lonMax = 0, latMin = 0, latMax = 0;  // degrees
        bool skippable = false;  // false when a coordinate is not a number
        bool scaled = false;     // scaledX, scaledY hold its points at `scale`
    };
    struct Scale {
        double westLon = 0, northLat = 0, degPerPixelX = 0, degPerPixelY = 0, zoom = 0;
    };
    static constexpr std::uint32_t kChunkPoints = 64;
    std::vector<double> lon, lat;       // degrees
    std::vector<Chunk> chunks;          // chunk k covers elements k * 64 .. k * 64 + 63
    std::vector<std::uint32_t> starts;  // ascending: elements after the first not joined to the one before
    std::vector<double> scaledX, scaledY;  // window px less the origin, of the scaled chunks
    Scale scale;                           // of scaledX, scaledY
};

// The current track: holds the store's lock only to copy what changed (the
// records appended since, and the newest one, which the reader rewrites at
// every fix). Element i - 1 is record i.
struct TrackCopy {
    ChunkedTrack points;
    std::uint32_t storeHighWater = 0;  // of the store at the last refresh: a change means it was emptied
};

// The earlier tracks, without their separators: each file's first point
// starts a new line. Copied again whenever the store's revision changes (a
// file read or the tracks removed).
struct EarlierTrackCopy {
    ChunkedTrack points;
    std::uint64_t storeRevision = 0;  // of the store at the last refresh
};

// The running length of every trail vertex, kept between paints: it depends
// on the vertices alone, not on the view. Each paint checks the vertices
// against the kept ones (a map load or a reversal changes them) and measures
// again from the first that differs. A chunk of vertices that lies wholly
// outside the window and holds no trail's first vertex (which selects the
// pen) is passed over but for its kilometre marks.
struct TrailLengths {
    struct Vertex {
        double lon = 0, lat = 0;       // degrees, as measured
        std::uint32_t number = 0;      // trail number, as measured
        float length = 0;              // metres along its trail up to this vertex
        bool kilometrePassed = false;  // a whole kilometre was passed at this vertex
    };
    std::vector<Vertex> vertices;  // element i - 1 is record i
    // chunk k covers elements k * 64 .. k * 64 + 63; not skippable when it
    // holds a trail's first vertex
    std::vector<ChunkedTrack::Chunk> chunks;
    std::vector<std::uint32_t> kilometreMarks;  // ascending: elements that show a kilometre mark
};

// Bring a copy up to date with its store (under the store's lock).
void RefreshTrackCopy(TrackCopy& copy, const PointerStore<TrackPoint>& store);
void RefreshEarlierTrackCopy(EarlierTrackCopy& copy, const PointerStore<PastTrackPoint>& store);

// The map as the window shows it. Window thread; the reader thread reads
// only `transform`, the copy published after each change.
struct MapScreen {
    Bitmap bitmap;                // the loaded map picture; null until the first load
    MapGeoref georef;
    MapView view;
    MapTransformBoard transform;  // what the reader thread places its marker with
    TrackCopy currentTrack;       // the painting's copy of the TrackPoint store
    EarlierTrackCopy earlierTrack;  // and of the PastTrackPoint store
    TrailLengths trailLengths;    // the painting's lengths along the trails
};

// Publishes georef and view to `transform`.
void PublishMapTransform(MapScreen& screen);

// What the stylus handling tells the painting.
struct MapOverlayState {
    bool penDown = false;        // the overlays are left out while the stylus is down
    bool measuring = false;      // measuring mode is on
    double measureLon = 0;       // degrees, the last measured point; 0 = none
    double measureLat = 0;       // degrees
};

inline constexpr ColorRef kTrailGreen = Rgb(0, 255, 0);
inline constexpr ColorRef kSelectedTrailBlack = Rgb(0, 0, 0);
inline constexpr ColorRef kEarlierTrackBlue = Rgb(0, 0, 255);
inline constexpr ColorRef kCurrentTrackRed = Rgb(255, 0, 0);
inline constexpr ColorRef kLatestPositionBlue = Rgb(0, 0, 255);
inline constexpr ColorRef kReferenceYellow = Rgb(255, 255, 0);
inline constexpr ColorRef kNamedSquareGreen = Rgb(0, 255, 0);
inline constexpr ColorRef kTargetBlack = Rgb(0, 0, 0);
inline constexpr int kTrailPenWidth = 2;       // px
inline constexpr double kSquareThinning = 5.0; // px a track square must move
inline constexpr std::size_t kTrailNameUnits = 32;   // UTF-16 units of a trail vertex name
inline constexpr std::size_t kOtherNameUnits = 128;  // of every other name

// Paints the W x H map window into `dc`: first the view origin is brought up
// to date (re-centring on the fix, or the pending pan and a zoom about the
// centre) and published, then everything is drawn in order. Before the first
// map the georeference has no scale, so only the cross-hair is drawn then.
void PaintMapView(DeviceContext* dc, int W, int H, MapScreen& screen, Hike& hike, const Settings& settings,
                  const MapOverlayState& overlay);

// The paint message: BeginPaint, PaintMapView over the client area, EndPaint.
void PaintMapWindow(WindowHandle window, MapScreen& screen, Hike& hike, const Settings& settings,
                    const MapOverlayState& overlay);

// "%0.2fkm" / "%0.0fkm" of a length in metres, scaled in single precision.
std::u16string KilometreText(float metres, int decimals);
// An 8-bit name as window text, cut to `maxUnits` UTF-16 units.
std::u16string NameText(std::string_view cp949, std::size_t maxUnits);
