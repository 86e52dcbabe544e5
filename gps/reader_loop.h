// The reader loop: one receiver line per pass. It frames bytes into lines,
// hands GGA and RMC sentences to the decoders, runs the recording once per
// accepted fix and calls the live display at its fixed points.
//
// Dispatch, per line. The working copy of a "$" line whose text ends in "*hh"
// is the text without the digits when the checksum matches; a line whose
// checksum fails is dropped whole (as a line without "$": nothing decoded, no
// flag changed). Any other "$" line gives the line without its last two
// characters.
//   1. a GGA line sets ggaValid from DecodeGga;
//   2. then, while ggaValid is set, an RMC line sets rmcValid from DecodeRmc;
//   3. then, while rmcValid is set: RecordFix and the live display of the fix;
//   4. every line: the target-distance line;
//   5. an RMC line: the status line and the alarm check, then the status
//      clock text and both flags are cleared;
//   6. the queued registered-point lines go to the track file.
// A receiver that falls silent is noticed between reads: once no line has
// come for kSilenceShownAfter while the source is open, the silence is shown
// once, until a fix is accepted again.
// The flags live across lines until the next RMC line, so a GGA may be
// followed by any number of other sentences before its RMC; an RMC is decoded
// only after an accepted GGA, the per-fix work runs exactly once per accepted
// RMC, and an RMC line always ends the epoch, accepted or not. Every GNSS
// talker counts alike.
//
// Threads: everything here runs on the one reader thread. The fix it
// decodes into is its own; other threads read the copy it publishes to
// `Hike::fix` after each line that changed it.
#pragma once

#include <atomic>
#include <chrono>
#include <functional>
#include <string_view>

#include "core/records.h"
#include "core/settings.h"
#include "gps/byte_source.h"
#include "gps/line_assembler.h"
#include "gps/nmea.h"
#include "gps/received_counts.h"
#include "gps/recording.h"

// The live display, drawn straight into the main window by the reader
// thread. Every hook may be empty. None may wait for the window thread
// (closing the port waits for the reader to finish its line).
struct ReaderHooks {
    std::function<void()> threadStarted;  // once: device context, brush, client size
    std::function<void()> threadEnding;   // once: release them
    std::function<void(const GpsFix& fix)> showFix;             // accepted RMC, after the recording: marker, re-centring, direction
    std::function<void(const GpsFix& fix)> showTargetDistance;  // after every line
    std::function<void(const GpsFix& fix)> showStatusAndAlarm;  // every RMC line, before the status text and flags are cleared
    std::function<void()> lineHandled;                          // after every line: what it drew goes to the screen
    std::function<void()> showSilence;                          // no line for kSilenceShownAfter: once until the next fix
};

inline constexpr std::chrono::seconds kSilenceShownAfter{5};

// What the loop works on. `recorder` may be null: nothing is recorded.
struct ReaderEnv {
    Hike& hike;
    SharedSettings& settings;
    Recorder* recorder = nullptr;
    ReaderHooks hooks;
    // The steady clock the silence is timed by; null: the system's. Read
    // only when a read comes back empty, never per line.
    std::function<std::chrono::steady_clock::time_point()> now = nullptr;
};

// The reader thread's own state.
struct ReaderLoop {
    LineAssembler assembler;
    GpsFix fix;
    NmeaDecoderState decoder;
    ReceivedCounts counts;
    bool ggaSeen = false;  // a GGA line came since the last RMC line
    // The silence watch: lines counted at the last empty read, and since when
    // none has come.
    std::uint64_t linesAtQuietRead = ~std::uint64_t{0};
    std::chrono::steady_clock::time_point quietSince{};
    bool silenceShown = false;
};

// The working copy of a finished line: with a matching checksum its text
// without the two digits (ending in '*'), whatever the line ending; for a
// corrupted line none at all; else the framing's working copy.
std::string_view CheckedWorkingCopy(const FinishedLine& line, LineChecksum& checksum);

// An empty read (time-out or failure): times the silence and shows it once
// it has lasted kSilenceShownAfter.
void NoteQuietRead(ReaderLoop& loop, ReaderEnv& env);

// Handles one finished line (steps 1 to 6 above).
void HandleLine(ReaderLoop& loop, ReaderEnv& env, const FinishedLine& line);

enum class ReaderStop {
    Stopped,      // `running` was found clear
    SourceEnded,  // the source has no more bytes; an unfinished last line is dropped
};

// What the loop does between two lines of a burst.
enum class LineRest {
    None,   // straight on (files, tests)
    Yield,  // lets other threads run first; a timed rest would wake the thread once more per line
};

// Reads and handles lines until `running` is clear or the source ends,
// resting as `rest` says after a line when the next one is already read (a
// burst), not when the loop would wait for the device anyway. The loop
// starts from the fix last published to `env.hike.fix`.
ReaderStop RunReaderLoop(ByteSource& source, ReaderLoop& loop, ReaderEnv& env, const std::atomic<bool>& running,
                         LineRest rest);
