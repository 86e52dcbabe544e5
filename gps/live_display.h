// The live display of the reader thread: between repaints it draws straight
// into the main window - a green marker at each new position, the direction
// disc with the course arrow, the distance to the map target and the status
// line - asks for a repaint when the position drifts off the centre, and
// sounds the approach alarm within 40 m of an armed target.
//
// Threads: the drawing and the alarm check run on the reader thread through
// its own device context, beside the window thread's painting; the next paint
// replaces what they drew. The map transform is read from the copy the window
// thread publishes; TargetList, MapTarget and alarmRepeat are atomics shared
// with the window thread (which arms targets and silences alarms) and the
// alarm threads (which count alarmRepeat up and back to 0).
#pragma once

#include <array>
#include <atomic>
#include <condition_variable>
#include <cstdint>
#include <functional>
#include <mutex>
#include <string>
#include <thread>

#include "core/platform/platform.h"
#include "core/records.h"
#include "core/settings.h"
#include "gps/reader_loop.h"
#include "gps/recording.h"
#include "map/georef.h"

inline constexpr int kMarkerHalfSize = 3;               // window px
inline constexpr std::uint32_t kRecentreEvery = 10;     // fixes between two drift tests
inline constexpr int kRecentreTolerance = 30;           // window px off the centre
inline constexpr double kAlarmDistance = 40.0;          // metres
inline constexpr ColorRef kLiveGreen = Rgb(0, 255, 0);
inline constexpr int kApproachPlays = 3;                // with the sound file, 2000 ms apart
inline constexpr int kApproachBeeps = 5;                // without it, 1000 ms apart
inline constexpr int kApproachPlayGapMs = 2000;
inline constexpr int kBeepGapMs = 1000;

// ---------------------------------------------------------------- geometry

// The direction disc in a window W px wide: (W - 26, 26) .. (W - 2, 50).
Rect DirectionDisc(int W);

// The arrow's tip and two rear corners around (W - 14, 38) for `course`
// (degrees, north up): tip at course + 270, rear corners at (a + 180) - 25
// and a + 205, the sums in single precision; each angle times 1/180 in
// single precision, widened and times 3.14159; each offset 11 x cos/sin,
// plus 0.5, truncated toward zero.
std::array<Point, 3> DirectionArrow(float course, int W);

// The marker's bounds around the rounded window position of the fix.
Rect MarkerBounds(WindowPixel at);

// Whether the reader asks for a repaint (which re-centres the view): only
// while auto-move is on, at the second recorded fix, and at every fix whose
// fixesSinceTouch is 9 modulo 10 when the marker is more than 30 px off the
// centre (W/2, H/2) in either direction.
bool WantsRecentre(bool autoMove, std::uint32_t fixesSinceTouch, std::uint32_t recordedFixCount, WindowPixel marker,
                   int W, int H);

// ------------------------------------------------------------------ texts

// " 목표점 직선거리(2D) %dm " with the distance in whole metres.
std::u16string TargetDistanceText(int metres);
// The distance from the fix to the target, truncated to whole metres; 0
// while there is no fix yet (longitude 0).
int TargetDistanceMetres(const GpsFix& fix, double targetLon, double targetLat);
// The status line: " GPS시각 %s, 고도 %0.1f, HDOP %0.1f" and 23 blanks when
// `rmcValid` is set, else " GPS 신호가 없거나 불량" and 35 blanks; the
// blanks cover a longer text drawn before.
std::u16string StatusText(const GpsFix& fix);
// The status line's no-signal text, " GPS 신호가 없거나 불량" and 35 blanks.
std::u16string NoSignalStatusText();

// ------------------------------------------------------------------ alarm

enum class AlarmEvent {
    None,
    Approach,   // a slot came within 40 m: alarmRepeat is 1, its `active` cleared
    Departure,  // the last alarmed slot is more than 40 m away again
};

// One alarm check for the fix at (lon, lat): the first active slot 0 ..
// armedTrailCount below 40 m alarms (each slot once); otherwise, when a slot
// alarmed last and is now beyond 40 m, the departure is due. The caller has
// checked that the approach sound is on and no alarm is sounding.
AlarmEvent CheckApproachAlarm(TargetList& targets, int& lastAlarmSlot, std::atomic<std::int32_t>& alarmRepeat,
                              double lon, double lat);

// The alarm sounds and their threads. The sounds and the pause go through
// hooks so that tests can count them without waiting.
struct AlarmPlayer {
    std::string soundPath;         // host path of "Vorneka.wav"
    bool soundFileExists = false;  // noted at start; without it the alarms beep
    std::function<void(const std::string&)> play;  // null: PlaySound
    std::function<void()> beep;                     // null: MessageBeep
    std::function<void(int milliseconds)> pause;    // null: a wait that StopAlarms cuts short

    std::mutex lock;                      // guards the threads and the wake-up below
    std::condition_variable wake;
    bool stopping = false;
    std::atomic<std::uint32_t> approachGeneration{0};  // a newer alarm or a stop ends the older one
    std::thread approach;
    std::thread departure;

    AlarmPlayer() = default;
    AlarmPlayer(const AlarmPlayer&) = delete;
    AlarmPlayer& operator=(const AlarmPlayer&) = delete;
    ~AlarmPlayer();  // stops and waits for the threads
};

// The approach alarm, on a thread of its own: with the sound file three
// plays 2000 ms apart, else five beeps 1000 ms apart, while alarmRepeat
// counts up; a stylus press (alarmRepeat = 0) ends it after the current
// pause. It ends by setting alarmRepeat to 0 - unless a newer alarm has
// replaced it, whose count it must not reset.
void ApproachAlarmThread(AlarmPlayer& player, std::atomic<std::int32_t>& alarmRepeat, std::uint32_t generation);
// One play of the sound file, or two beeps 1000 ms apart.
void DepartureSoundThread(AlarmPlayer& player);

// Start the threads; an older thread of the same kind is ended first (an
// older approach alarm can only still be in its pause after a stylus press).
void StartApproachAlarm(AlarmPlayer& player, std::atomic<std::int32_t>& alarmRepeat);
void StartDepartureSound(AlarmPlayer& player);
// Cuts every pause short and waits for both threads (window teardown).
void StopAlarms(AlarmPlayer& player);

// ---------------------------------------------------------- the display

struct LiveDisplay {
    // Bound by the owner before the link opens.
    WindowHandle window = nullptr;
    Hike* hike = nullptr;
    SharedSettings* settings = nullptr;
    const Recorder* recorder = nullptr;          // null: no fix counts as recorded
    const MapTransformBoard* transform = nullptr;
    AlarmPlayer alarms;

    // Reader thread, from threadStarted to threadEnding.
    DeviceContext* dc = nullptr;
    Brush green;
    int width = 0, height = 0;  // client size when last drawn

    int lastAlarmSlot = -1;  // the slot of the last approach alarm, -1 = none

    // Set by the reader when the open port has been silent (no line) for a
    // while, cleared by the next accepted fix and when the port closes: the
    // window's paint then writes the no-signal status line again.
    std::atomic<bool> silent{false};
};

// The reader loop's hooks, drawing through `display`.
ReaderHooks LiveDisplayHooks(LiveDisplay& display);

// The hooks' work, one call each (reader thread).
void LiveDisplayStarted(LiveDisplay& display);
void LiveDisplayEnding(LiveDisplay& display);
void ShowLiveFix(LiveDisplay& display, const GpsFix& fix);
void ShowTargetDistance(LiveDisplay& display, const GpsFix& fix);
void ShowStatusAndAlarm(LiveDisplay& display, const GpsFix& fix);
void ShowSilence(LiveDisplay& display);
// The window's side: the no-signal status line at (0, H - 14) while the
// reader says the receiver is silent (window thread, after its paint).
void PaintSilentStatus(const LiveDisplay& display, WindowHandle window);
