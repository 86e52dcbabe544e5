// The receiver link: opening the port named in the settings, the reader
// thread and closing it again.
//
// At most one reader thread exists at any time: CloseGpsPort wakes the
// reader and waits until it has ended, and OpenGpsPort closes a link that
// is still open before it opens the new one. A settings change is therefore
// close, 1000 ms, open with exactly one reader afterwards.
//
// Threads: OpenGpsPort and CloseGpsPort run on the window thread (or the
// recorder's main thread); GpsReaderThread is the only reader of the port.
#pragma once

#include <atomic>
#include <memory>
#include <mutex>
#include <string>
#include <thread>

#include "gps/byte_source.h"
#include "gps/reader_loop.h"
#include "gps/recording.h"

inline constexpr std::string_view kPortOpenFailedText = "통신포트 열기 실패";
inline constexpr std::string_view kPortSetupFailedText = "SetCommState false";
inline constexpr LineRest kReaderLineRest = LineRest::Yield;  // between the lines of a burst
inline constexpr std::chrono::milliseconds kPortReopenPause{1000};  // between close and open on a settings change

struct GpsLink {
    // Bound by the owner before the first OpenGpsPort.
    Hike* hike = nullptr;
    SharedSettings* settings = nullptr;
    Recorder* recorder = nullptr;   // null: the link shows the position but records nothing
    std::string programFolder;      // where "COMn:" links are looked for
    GpsdAddress gpsd;
    bool reconnect = true;          // false: a hang-up ends the reader (the recorder at end of a replay)
    // After "통신포트 열기 실패" a reader still runs and looks for the port
    // once a second, as after a hang-up: a receiver plugged in later is used
    // without a restart, and the failure is told only that once.
    bool keepLooking = true;
    ReaderHooks hooks;
    ShowMessageHook showMessage;    // the port failures, caption "확인"

    std::mutex lock;                // OpenGpsPort / CloseGpsPort
    std::unique_ptr<ByteSource> port;
    std::thread reader;
    std::atomic<bool> running{false};
    std::atomic<bool> readerEnded{true};  // the reader thread has left its loop
    ReaderLoop loop;                // reader thread; the decoder state outlives a reopen
};

// Opens the port of the settings and starts the reader. 1 on success; 0
// after "통신포트 열기 실패" (no such port, no access, gpsd not listening;
// with `keepLooking` the reader starts anyway and waits for the port) or
// "SetCommState false" (line settings refused; the port is closed again).
int OpenGpsPort(GpsLink& link);

// Stops the reader, waits for it to end and closes the port.
void CloseGpsPort(GpsLink& link);

// True while a reader thread is running.
bool GpsReaderRunning(const GpsLink& link);

// The thread procedure: the reader loop over the open port, until closed.
void GpsReaderThread(GpsLink& link);
