// The altitude profile (dialog 131, "수평거리(2D)기준"): altitude against
// horizontal distance. A paint shows the current hike with hour marks; each
// tap shows the next earlier track in its place, its points coloured by
// their distance from the current position.
//
// Threads: window thread. The TrackPoints are copied under the store's lock
// (at most about a thousand sampled points) and drawn from the copy.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "core/platform/platform.h"
#include "core/records.h"
#include "geo/elapsed_time.h"
#include "resources/dialog_ids.h"

inline constexpr std::u16string_view kAltitudeProfileTitle = u"수평거리(2D)기준";

// Which earlier track the next tap draws. Reset on closing the dialog.
struct PastSegmentCursor {
    std::uint32_t segmentStart = 1;  // index of the first point of the next earlier track
    std::uint32_t segmentEnd = 0;    // index of the zero record that ended the last one drawn
};

// An altitude range of the plot; hi <= lo draws every point on the middle
// grid line.
struct AltitudeRange {
    float hi = 0;  // metres, at the top grid line
    float lo = 0;  // metres, at the bottom grid line
};

// Window px of a point at altitude `a`, `metres` along a plot `total` metres
// long. A plot of no length puts every point at the left edge. Any finite
// range and any altitude give a pixel that the drawing can offset safely
// (one far off the window for an altitude far out of the range).
int ProfileY(float a, const AltitudeRange& range, int H);
int ProfileX(double metres, double total, int W);

// The label of grid line k (0 the top, 6 the bottom): "%dm" of
// hi - (hi - lo) * k / 6 rounded, figured in single precision (in double
// where the range overflows it); beyond the int range the same digits.
std::string AltitudeLabel(const AltitudeRange& range, int k);

// The frame: side lines, seven grid lines, distance ticks with kilometre
// labels; the altitude labels beside the grid lines, drawn after the points
// so that they stay readable. Labels that would cross the right edge end at
// it. `dc` has the label font selected.
void DrawProfileFrame(DeviceContext* dc, int W, int H, double total);
void DrawAltitudeLabels(DeviceContext* dc, int W, int H, const AltitudeRange& range);

// The point of the current hike as the profile reads it.
struct ProfilePoint {
    double lon = 0, lat = 0;  // degrees
    float altitude = 0;       // metres
    char dateText[12] = {};   // "YYYY-MM-DD", local
    char timeText[16] = {};   // "HH:MM:SS", local
};
// The sampled TrackPoints, as the summary samples them.
std::vector<ProfilePoint> SampleProfilePoints(const PointerStore<TrackPoint>& store);

// Whole hours from the start to a point. The point's own date is used when
// it has one, so that a hike past midnight goes on counting (25H after 24H).
std::int32_t HoursSinceStart(const ProfilePoint& p, const HikeStart& start, HikeClock& clock);

struct ProfileFix {
    double lon = 0, lat = 0;  // degrees
    float altitude = 0, altitudeMax = 0, altitudeMin = 0;  // metres
};

// The paint: title, frame, the hike's blue points with hour marks, the
// summary lines. Sets the given-time mode of `clock` for its duration.
void PaintCurrentProfile(DeviceContext* dc, int W, int H, const std::vector<ProfilePoint>& points,
                         const ProfileFix& fix, const HikeStart& start, HikeClock& clock);

// A tap: when there is an earlier track not drawn yet, draws it over the
// whole canvas and moves the cursor past it; true when it drew.
bool CanDrawNextEarlierTrack(const PointerStore<PastTrackPoint>& store, const PastSegmentCursor& cursor);
void DrawNextEarlierTrack(DeviceContext* dc, int W, int H, const PointerStore<PastTrackPoint>& store,
                          PastSegmentCursor& cursor, const ProfileFix& fix);

struct AltitudeProfileSources {
    Hike& hike;
    HikeClock& clock;
    PastSegmentCursor& cursor;
};
bool AltitudeProfileProc(WindowHandle dialog, const Message& message, AltitudeProfileSources& sources);
