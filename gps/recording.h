// Recording of the hike: the track file, one track line per new fix, the
// kept TrackPoints, the two alternating backup files and the hand-over of
// registered-point lines to the reader thread.
//
// Threads:
// - the reader thread calls RecordFix and WritePendingPoints; it is the only
//   writer of track lines and the only creator of TrackPoints;
// - the window thread calls CreateTrackFile, CloseTrackFile and
//   DeleteHikeFiles; `TrackFile::lock` keeps them apart from the reader's
//   appends, so a close never cuts a line in half and no line follows the end;
// - the registration thread calls QueuePointLine;
// - each backup run has a thread of its own that works on a copy of the
//   records taken on the reader thread, under the stores' locks, at the fix
//   that started it: what a backup file holds does not depend on timing.
#pragma once

#include <sys/types.h>

#include <atomic>
#include <cstddef>
#include <cstdint>
#include <deque>
#include <functional>
#include <mutex>
#include <string>
#include <string_view>
#include <thread>
#include <vector>

#include "core/captions.h"
#include "core/records.h"
#include "core/settings.h"

// Hands the user a message box over the main window: UTF-8 text and caption
// ("확인" notice, "에러" error). It may wait until the user answers; the
// reader thread therefore never calls it itself.
using ShowMessageHook = std::function<void(std::string_view text, std::string_view caption)>;

// The three command-bar buttons that open the screens walking the stores
// (hike summary 40036, registered-point list 40140, altitude profile 40038),
// set in that order.
enum class StoreScreenButtons { Indeterminate, Enabled };
using StoreScreenButtonsHook = std::function<void(StoreScreenButtons state)>;

// Writes bytes to a file descriptor the way write(2) does. Tests put a
// failing one in to stand for a full or removed card.
using WriteBytesFunction = ssize_t (*)(int fd, const void* data, std::size_t size);

inline constexpr std::string_view kTrackFileErrorText = "화일저장 오류";
inline constexpr std::string_view kWriteErrorText =
    "화일저장 오류: 저장카드가 가득 찼거나 빠졌습니다. 기록은 메모리에 계속되며 다시 저장을 시도합니다.";

// Backups start at recorded fix 610 (A), then every 605 fixes, alternately.
inline constexpr std::uint32_t kBackupPeriod = 1210;  // fixes between two runs of one file
inline constexpr std::uint32_t kBackupAOffset = 600;  // A runs where (n + 600) % 1210 == 0
inline constexpr std::uint32_t kBackupYieldLines = 300;
inline constexpr int kBackupYieldMs = 10;
inline constexpr int kBackupButtonsHoldMs = 1000;

// The open file of the current hike.
struct TrackFile {
    std::mutex lock;               // guards everything below
    int fd = -1;                   // -1 before creation, after closing and when creation failed
    std::string path;              // host path, empty until created
    std::string backlog;           // bytes the OS has not taken yet (a full or removed card)
    bool failing = false;          // the user was told of a write error that has not cleared yet
    std::atomic<bool> open{false}; // set only after the header: no track line can precede it
};

// Where a backup file's next run starts. A created file with nothing new
// still has a path; a file whose creation or writing failed has none and is
// written whole, header first, on its next run.
struct BackupCursor {
    std::uint32_t nextTrackPoint = 1;  // TrackPoint index
    std::uint32_t nextWaypoint = 1;    // Waypoint index
};

enum class BackupVariant { A = 0, B = 1 };

struct BackupState {
    BackupCursor cursor;  // reader thread between runs, the run's thread during one
    std::string path;     // host path; empty until the file is created
    std::string onDisk;   // the file a run left on disk, written whole or not
    std::thread run;      // the latest run; joined before the next one of this file
};

struct Recorder {
    // Set up before recording starts.
    std::string storageRoot;  // host folder standing for the device root "\"
    ShowMessageHook showMessage;
    StoreScreenButtonsHook setStoreScreenButtons;
    WriteBytesFunction writeBytes = nullptr;  // null: write(2)

    TrackFile file;
    std::atomic<std::uint32_t> recordedFixCount{0};  // track lines written since start, never reset
    HikeStart stamp;  // the hike start: stamps the backup names as it stamps the track file

    std::mutex backupLock;       // guards backups[].run and backupsStopped
    BackupState backups[2];
    bool backupsStopped = false; // the track file was closed: no further backup starts

    std::mutex pendingLock;
    std::deque<std::string> pendingPoints;  // registered-point lines without their "\n", oldest first

    std::mutex busyLock;
    int backupsRunning = 0;  // the buttons come back when the last running backup ends

    std::mutex noticeLock;
    std::thread notice;                  // shows a write error without holding up the reader
    std::atomic<bool> noticeOpen{false};
};

enum class CreateTrackResult {
    Created,
    AlreadyOpen,  // an earlier map load created it; path and file stay
    Failed,       // "화일저장 오류" shown; nothing is recorded in this run
};

// The host path of a file of the storage folder: "\name" when the folder is
// exactly "\", else "\folder\name", below `storageRoot`. Empty when the
// folder name could leave the storage root.
std::string StorageFilePath(const std::string& storageRoot, const char16_t* storageFolder,
                            std::string_view fileName);

// "Vorneka-%4d%02d%02d%02d%02d.bxt" and its backup forms "Bex10A-..." and
// "Bex10B-..." of the given start.
std::string HikeFileName(std::string_view prefix, const HikeStart& start);

// Takes `now` as the hike start (into `hike.start` and the backup stamp),
// then, unless the track file is already open, creates it with mode "w" in
// the storage folder and writes the header. Window thread.
CreateTrackResult CreateTrackFile(Recorder& recorder, Hike& hike, const Settings& settings,
                                  const LocalTime& now);

// The per-fix recording of one accepted RMC (reader thread): when the track
// file is open and the fix differs from the previous one, one track line,
// the counters, every Nth fix kept as a TrackPoint, and the backups at their
// counts. In every case `fix.fixChanged` is 1 afterwards.
void RecordFix(Recorder& recorder, Hike& hike, GpsFix& fix, const Settings& settings);

// Registration thread: hands one 'p' line (without its line feed) to the
// reader. Lines are written in the order they were queued; none is dropped.
void QueuePointLine(Recorder& recorder, std::string line);

// Reader thread: writes every queued 'p' line, each followed by "\n", once
// the track file exists. Until then they wait.
void WritePendingPoints(Recorder& recorder);

// Lines waiting for the track file.
std::size_t PendingPointCount(Recorder& recorder);

std::uint32_t RecordedFixCount(const Recorder& recorder);

// Writes the queued 'p' lines and whatever an earlier write left behind
// (opening the path afresh when the card came back). True when nothing waits
// any more. Any thread.
bool FlushTrackFile(Recorder& recorder);

// Closes the track file, after the queued 'p' lines and, when asked, the end
// lines. True when every byte reached the OS. Any thread.
bool CloseTrackFile(Recorder& recorder, bool writeEndLine);

// Closes the track file without end lines and deletes it and both backups.
void DeleteHikeFiles(Recorder& recorder);

// Waits until the backup runs started so far have ended.
void WaitForBackups(Recorder& recorder);

// Stops further backups and waits for running ones. A write-error notice
// still shown is waited for too, unless `waitForNotice` is false (the window
// is going away and may no longer answer it).
void FinishRecorder(Recorder& recorder, bool waitForNotice = true);
