/*
 * Draws what the reader loop decodes over the map window and sounds the target alarms.
 * LiveDisplayHooks ties the functions to the loop: drawing goes through a device context taken at
 * thread start, is held back there and is shown once a line has been handled. ShowStatusAndAlarm
 * also compares the fix with the targets and starts sounds on threads of their own, so the reader
 * need not wait while one plays. `alarmRepeat` blocks new checks while an approach alarm sounds,
 * and `approachGeneration` tells an alarm thread that it was replaced.
 */
#include "gps/live_display.h"

#include <algorithm>
#include <chrono>
#include <climits>
#include <cmath>

#include "core/cp949.h"
#include "core/text.h"
#include "geo/distance.h"

namespace {

constexpr int kDiscLeftFromRight = 26;
constexpr int kDiscRightFromRight = 2;
constexpr int kDiscTop = 26;
constexpr int kDiscBottom = 50;
// Midpoint of the disc: (26 + 2) / 2 = 14 from the right edge and (26 + 50) / 2 = 38 down. The
// radius of 11 keeps the arrow inside the disc's 12, so these constants change together.
constexpr int kArrowCentreFromRight = 14;
constexpr int kArrowCentreY = 38;
constexpr double kArrowRadius = 11.0;
constexpr int kTargetLineFromBottom = 28;
constexpr int kStatusLineFromBottom = 14;

// The cast cuts towards zero after the half is added: 3.7 gives 4, -3.7 gives -3.
int RoundOffset(double v) { return static_cast<int>(v + 0.5); }

Point ArrowPoint(float degrees, int W) {
    // The angle is scaled in single precision and only then widened; the
    // radians come from the device's 3.14159.
    const float scaled = degrees * (1.0f / 180.0f);
    const double r = static_cast<double>(scaled) * 3.14159;
    return {W - kArrowCentreFromRight + RoundOffset(kArrowRadius * std::cos(r)),
            kArrowCentreY + RoundOffset(kArrowRadius * std::sin(r))};
}

void PlayOrBeep(AlarmPlayer& player, bool sound) {
    if (sound) {
        if (player.play) player.play(player.soundPath);
        else PlaySound(player.soundPath);
    } else {
        if (player.beep) player.beep();
        else MessageBeep();
    }
}

// Waits `milliseconds` unless the approach alarm of `generation` is
// replaced or the alarms stop; 0 as generation waits for a stop only.
void AlarmPause(AlarmPlayer& player, int milliseconds, std::uint32_t generation) {
    // A `pause` callback replaces the wait altogether and is not told the generation, so callers
    // test for a replacement or a stop themselves afterwards.
    if (player.pause) {
        player.pause(milliseconds);
        return;
    }
    std::unique_lock guard(player.lock);
    // The lock is released during the wait, and the starting and stopping functions change both
    // conditions under it, so a notify cannot fall between the test and the sleep.
    player.wake.wait_for(guard, std::chrono::milliseconds(milliseconds), [&] {
        return player.stopping || (generation != 0 && player.approachGeneration.load() != generation);
    });
}

// The window can be resized while the reader runs: the lines at its bottom
// and the disc at its right edge follow the size of the moment.
void ReadClientSize(LiveDisplay& display) {
    const Rect client = GetClientRect(display.window);
    display.width = client.right;
    display.height = client.bottom;
}

bool Superseded(const AlarmPlayer& player, std::uint32_t generation) {
    return player.approachGeneration.load() != generation;
}

}  // namespace

// ---------------------------------------------------------------- geometry

Rect DirectionDisc(int W) {
    return {W - kDiscLeftFromRight, kDiscTop, W - kDiscRightFromRight, kDiscBottom};
}

// Window y grows downwards, so angles turn clockwise from the right and 270 is up. Course 0 puts
// the tip at 270 and the rear corners at 425 and 475, that is 65 and 115 degrees, 25 to either
// side of straight down. With W = 240 that tip is pixel (226, 28). Angles past 360 need no
// reduction, as sine and cosine repeat.
std::array<Point, 3> DirectionArrow(float course, int W) {
    const float tip = course + 270.0f;
    const float rear1 = (tip + 180.0f) - 25.0f;
    const float rear2 = tip + 205.0f;
    return {ArrowPoint(tip, W), ArrowPoint(rear1, W), ArrowPoint(rear2, W)};
}

Rect MarkerBounds(WindowPixel at) {
    // A fix far off the map at a high zoom saturates its window position;
    // the bounds stay in range.
    return {SaturatingAdd(at.x, -kMarkerHalfSize), SaturatingAdd(at.y, -kMarkerHalfSize),
            SaturatingAdd(at.x, kMarkerHalfSize), SaturatingAdd(at.y, kMarkerHalfSize)};
}

bool WantsRecentre(bool autoMove, std::uint32_t fixesSinceTouch, std::uint32_t recordedFixCount, WindowPixel marker,
                   int W, int H) {
    if (!autoMove) return false;
    // Asks for a repaint wherever the marker is, and does so on each call while the count stands
    // at 2.
    if (recordedFixCount == 2) return true;
    if (fixesSinceTouch % kRecentreEvery != kRecentreEvery - 1) return false;
    // Widened to 64 bits because a saturated marker position can lie at the limit of int, where
    // the subtraction would overflow.
    const std::int64_t dx = static_cast<std::int64_t>(W / 2) - marker.x;
    const std::int64_t dy = static_cast<std::int64_t>(H / 2) - marker.y;
    return dx > kRecentreTolerance || dx < -kRecentreTolerance || dy > kRecentreTolerance ||
           dy < -kRecentreTolerance;
}

// ------------------------------------------------------------------ texts

std::u16string TargetDistanceText(int metres) {
    return u" 목표점 직선거리(2D) " + Utf16FromUtf8(FormatC("%d", metres)) + u"m ";
}

int TargetDistanceMetres(const GpsFix& fix, double targetLon, double targetLat) {
    // Longitude 0 stands for "no position yet" and yields 0 metres instead of a distance from a
    // meaningless point.
    if (fix.lon == 0) return 0;
    return TruncToInt32(HorizontalDistance(fix.lon, fix.lat, targetLon, targetLat));
}

// Both status texts are drawn at the same place without clearing it first; the trailing blanks
// make this one reach over the end of a longer predecessor.
std::u16string NoSignalStatusText() { return u" GPS 신호가 없거나 불량                                   "; }

std::u16string StatusText(const GpsFix& fix) {
    if (!fix.rmcValid) return NoSignalStatusText();
    std::u16string clock;
    for (char16_t c : fix.statusTimeText) {
        if (c == 0) break;
        clock += c;
    }
    return u" GPS시각 " + clock + u", 고도 " + Utf16FromUtf8(FormatC("%0.1f", static_cast<double>(fix.altitude))) +
           u", HDOP " + Utf16FromUtf8(FormatC("%0.1f", static_cast<double>(fix.hdop))) +
           u"                       ";
}

// ------------------------------------------------------------------ alarm

AlarmEvent CheckApproachAlarm(TargetList& targets, int& lastAlarmSlot, std::atomic<std::int32_t>& alarmRepeat,
                              double lon, double lat) {
    // The loop includes `last`, so a count of 3 checks entries 0 to 3, one slot more than the
    // count.
    const std::uint32_t last = std::min(targets.armedTrailCount.load(), kMaxArmedTrailSlots);
    for (std::uint32_t i = 0; i <= last; ++i) {
        TargetSlot& slot = targets.entries[i];
        if (!slot.active.load()) continue;
        // The first active slot in range wins, not the nearest. Clearing `active` makes it fire
        // once; another slot in range is found by a later call.
        if (HorizontalDistance(lon, lat, slot.lon.load(), slot.lat.load()) < kAlarmDistance) {
            alarmRepeat.store(1);
            lastAlarmSlot = static_cast<int>(i);
            slot.active.store(0);
            return AlarmEvent::Approach;
        }
    }
    // Reached when no active slot is in range. Going beyond the distance resets the index, so a
    // departure is reported once; at exactly the alarm distance neither event occurs.
    if (lastAlarmSlot >= 0 && lastAlarmSlot < static_cast<int>(targets.entries.size())) {
        const TargetSlot& slot = targets.entries[static_cast<std::size_t>(lastAlarmSlot)];
        if (HorizontalDistance(lon, lat, slot.lon.load(), slot.lat.load()) > kAlarmDistance) {
            lastAlarmSlot = -1;
            return AlarmEvent::Departure;
        }
    }
    return AlarmEvent::None;
}

void ApproachAlarmThread(AlarmPlayer& player, std::atomic<std::int32_t>& alarmRepeat, std::uint32_t generation) {
    const bool sound = player.soundFileExists;
    // The count starts at 1 and grows after each sound, so a limit of plays + 1 gives exactly
    // kApproachPlays sounds.
    const int limit = sound ? kApproachPlays + 1 : kApproachBeeps + 1;
    const int gap = sound ? kApproachPlayGapMs : kBeepGapMs;
    for (;;) {
        const std::int32_t repeat = alarmRepeat.load();
        if (repeat <= 0 || repeat >= limit) break;
        PlayOrBeep(player, sound);
        alarmRepeat.fetch_add(1);
        AlarmPause(player, gap, generation);
        // A newer alarm owns the count now: leave it alone.
        if (Superseded(player, generation)) return;
        if (alarmRepeat.load() <= 0) break;
    }
    // Zero lets ShowStatusAndAlarm check the targets again.
    alarmRepeat.store(0);
}

void DepartureSoundThread(AlarmPlayer& player) {
    if (player.soundFileExists) {
        PlayOrBeep(player, true);
        return;
    }
    PlayOrBeep(player, false);
    // Generation 0: a new approach alarm does not cut the gap between the two beeps short, a stop
    // does.
    AlarmPause(player, kBeepGapMs, 0);
    {
        std::lock_guard guard(player.lock);
        if (player.stopping) return;
    }
    PlayOrBeep(player, false);
}

void StartApproachAlarm(AlarmPlayer& player, std::atomic<std::int32_t>& alarmRepeat) {
    std::thread older;
    std::uint32_t generation = 0;
    {
        std::lock_guard guard(player.lock);
        if (player.stopping) return;
        generation = player.approachGeneration.fetch_add(1) + 1;
        if (generation == 0) generation = player.approachGeneration.fetch_add(1) + 1;  // 0 means "no alarm"
        older = std::move(player.approach);
    }
    player.wake.notify_all();
    // Joined without the lock, which the older thread needs to come out of its pause. The join
    // must precede the assignment below, since assigning over a joinable thread terminates the
    // program.
    if (older.joinable()) older.join();
    std::lock_guard guard(player.lock);
    // Tested again because StopAlarms may have run while the lock was free; a thread started now
    // would be joined by nobody.
    if (player.stopping) return;
    player.approach = std::thread(ApproachAlarmThread, std::ref(player), std::ref(alarmRepeat), generation);
}

void StartDepartureSound(AlarmPlayer& player) {
    std::thread older;
    {
        std::lock_guard guard(player.lock);
        if (player.stopping) return;
        older = std::move(player.departure);
    }
    // No generation is raised here, so an earlier departure sound is played out and the caller
    // waits for it.
    if (older.joinable()) older.join();
    std::lock_guard guard(player.lock);
    if (player.stopping) return;
    player.departure = std::thread(DepartureSoundThread, std::ref(player));
}

void StopAlarms(AlarmPlayer& player) {
    std::thread approach, departure;
    {
        std::lock_guard guard(player.lock);
        player.stopping = true;
        // Makes a woken approach thread see itself as superseded and return instead of sounding
        // again.
        player.approachGeneration.fetch_add(1);
        approach = std::move(player.approach);
        departure = std::move(player.departure);
    }
    player.wake.notify_all();
    // The threads were moved out under the lock, so a second call, such as the destructor's after
    // an explicit stop, finds nothing to join.
    if (approach.joinable()) approach.join();
    if (departure.joinable()) departure.join();
}

AlarmPlayer::~AlarmPlayer() { StopAlarms(*this); }

// ---------------------------------------------------------- the display

void LiveDisplayStarted(LiveDisplay& display) {
    display.dc = GetDC(display.window);
    // A fix draws its marker, disc, arrow and status lines one after the
    // other: shown together once the line is handled.
    if (display.dc) HoldShows(display.dc);
    display.green = CreateSolidBrush(kLiveGreen);
    // The brush stays selected for the thread's whole run and fills the marker, disc and arrow
    // alike.
    if (display.dc) SelectObject(display.dc, display.green);
    ReadClientSize(display);
}

void LiveDisplayEnding(LiveDisplay& display) {
    display.silent.store(false);
    DeleteObject(display.green);
    display.green = {};
    if (display.dc) ReleaseDC(display.window, display.dc);
    display.dc = nullptr;
}

void ShowLiveFix(LiveDisplay& display, const GpsFix& fix) {
    display.silent.store(false);
    if (!display.dc || !display.hike || !display.settings) return;
    ReadClientSize(display);
    const int W = display.width;
    const int H = display.height;
    const MapTransform map = display.transform ? display.transform->Get() : MapTransform{};
    // Without a map the georeference has no scale and the fix no window
    // position: no marker, and nothing is recorded that could ask for a repaint.
    if (map.georef.mapLoaded) {
        const WindowPixel at = GeoToScreenRounded(map.georef, map.view, fix.lon, fix.lat);
        const Rect marker = MarkerBounds(at);
        Ellipse(display.dc, marker.left, marker.top, marker.right, marker.bottom);
        const bool autoMove = display.settings->Get().autoMove != 0;
        // Without a recorder the count is 0, so the recentring at count 2 never happens and the
        // periodic one remains.
        const std::uint32_t recorded = display.recorder ? RecordedFixCount(*display.recorder) : 0;
        if (WantsRecentre(autoMove, display.hike->fixesSinceTouch.load(), recorded, at, W, H)) {
            InvalidateRect(display.window, true);
        }
    }
    // Drawn with or without a map. The filled disc covers the previous arrow, so it has to come
    // before the new one.
    const Rect disc = DirectionDisc(W);
    Ellipse(display.dc, disc.left, disc.top, disc.right, disc.bottom);
    const std::array<Point, 3> arrow = DirectionArrow(fix.course, W);
    Polygon(display.dc, arrow);
}

void ShowTargetDistance(LiveDisplay& display, const GpsFix& fix) {
    if (!display.dc || !display.hike) return;
    const double lon = display.hike->mapTarget.lon.load();
    // Longitude 0 means that no target is set on the map.
    if (lon == 0) return;
    const double lat = display.hike->mapTarget.lat.load();
    ReadClientSize(display);
    ExtTextOut(display.dc, 0, display.height - kTargetLineFromBottom,
               TargetDistanceText(TargetDistanceMetres(fix, lon, lat)));
}

void ShowStatusAndAlarm(LiveDisplay& display, const GpsFix& fix) {
    if (!display.hike || !display.settings) return;
    if (display.dc) {
        ReadClientSize(display);
        ExtTextOut(display.dc, 0, display.height - kStatusLineFromBottom, StatusText(fix));
    }
    if (!fix.rmcValid) return;
    // A non-zero count means an approach alarm is still sounding; departures go unchecked until it
    // ends, too.
    if (!display.settings->Get().approachSound || display.hike->alarmRepeat.load() != 0) return;
    switch (CheckApproachAlarm(display.hike->targets, display.lastAlarmSlot, display.hike->alarmRepeat, fix.lon,
                               fix.lat)) {
        case AlarmEvent::Approach: StartApproachAlarm(display.alarms, display.hike->alarmRepeat); break;
        case AlarmEvent::Departure: StartDepartureSound(display.alarms); break;
        case AlarmEvent::None: break;
    }
}

void ShowSilence(LiveDisplay& display) {
    display.silent.store(true);
    if (!display.dc) return;
    ReadClientSize(display);
    ExtTextOut(display.dc, 0, display.height - kStatusLineFromBottom, NoSignalStatusText());
    // Shown here directly, since no line is being handled during silence and `lineHandled` would
    // not do it.
    ShowDrawn(display.dc);
}

void PaintSilentStatus(const LiveDisplay& display, WindowHandle window) {
    if (!display.silent.load()) return;
    // Takes its own device context and size: `dc`, `width` and `height` belong to the reader
    // thread, and the atomic `silent` is all that is read from the display.
    if (DeviceContext* dc = GetDC(window)) {
        ExtTextOut(dc, 0, GetClientRect(window).bottom - kStatusLineFromBottom, NoSignalStatusText());
        ReleaseDC(window, dc);
    }
}

ReaderHooks LiveDisplayHooks(LiveDisplay& display) {
    ReaderHooks hooks;
    // The callbacks hold a reference, so the display must outlive the hooks and the reader thread
    // that calls them.
    hooks.threadStarted = [&display] { LiveDisplayStarted(display); };
    hooks.threadEnding = [&display] { LiveDisplayEnding(display); };
    hooks.showFix = [&display](const GpsFix& fix) { ShowLiveFix(display, fix); };
    hooks.showTargetDistance = [&display](const GpsFix& fix) { ShowTargetDistance(display, fix); };
    hooks.showStatusAndAlarm = [&display](const GpsFix& fix) { ShowStatusAndAlarm(display, fix); };
    hooks.showSilence = [&display] { ShowSilence(display); };
    hooks.lineHandled = [&display] {
        if (display.dc) ShowDrawn(display.dc);
    };
    return hooks;
}
