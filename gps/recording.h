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
// - the backup runs go, in the order they were started, to one backup
//   thread of the recorder. A run is fixed at the fix that started it (the
//   store counts then) and reads records below those counts, which no thread
//   changes any more, taking their pointers under the stores' locks: what a
//   backup file holds does not depend on timing, and the reader never waits
//   for a backup to end.
#pragma once

#include <sys/types.h>

#include <array>
#include <atomic>
#include <chrono>
#include <condition_variable>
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
// A backup run that could not be written: told once until a run of that
// file succeeds again; %s is the backup file's name. A run that fails cuts
// the backup back to the copy the last good run left, which the second
// text says.
inline constexpr const char* kBackupWriteErrorFormat =
    "백업화일 저장 오류: %s\n저장카드가 가득 찼거나 빠졌습니다. 궤적화일이 다시 저장되면 백업을 다시 만듭니다.";
// The backup's name was taken by a file the recorder did not make (a link
// or a folder put there after the start): it is left alone.
inline constexpr const char* kBackupNameTakenFormat =
    "백업화일 저장 오류: %s\n같은 이름의 다른 화일이나 폴더가 있어 백업을 쓰지 않았습니다. 그 화일은 그대로 두며, "
    "궤적화일이 다시 저장되면 백업을 다시 시도합니다.";
inline constexpr const char* kBackupWriteErrorKeptFormat =
    "백업화일 저장 오류: %s\n저장카드가 가득 찼거나 빠졌습니다. 이전 백업은 그대로 남아 있으며, 궤적화일이 다시 "
    "저장되면 백업을 다시 만듭니다.";
// The track file was deleted, or another file took its name, while
// recording: %s the old name, %s the file the recording goes on in.
// The same when no new file can be made there yet (the folder is gone): the
// lines are kept and go to a new file as soon as one can be made; %s the
// old name.
inline constexpr const char* kTrackFileLostFormat =
    "궤적화일 %s 이(가) 지워졌거나 다른 화일로 바뀌었습니다.\n새 화일을 만들 수 없어 기록은 메모리에 계속되며 다시 시도합니다.";
inline constexpr const char* kTrackFileReplacedFormat =
    "궤적화일 %s 이(가) 지워졌거나 다른 화일로 바뀌었습니다.\n기록은 새 화일 %s 에 이어집니다.";

// Backups start at recorded fix 610 (A), then every 605 fixes, alternately.
inline constexpr std::uint32_t kBackupPeriod = 1210;  // fixes between two runs of one file
inline constexpr std::uint32_t kBackupAOffset = 600;  // A runs where (n + 600) % 1210 == 0
inline constexpr std::uint32_t kBackupYieldLines = 300;
inline constexpr int kBackupYieldMs = 10;
inline constexpr int kBackupButtonsHoldMs = 1000;  // the buttons come back this long after the last run ends
inline constexpr std::size_t kBackupQueueRuns = 8;  // runs started and not yet ended; the reader waits only past this

// The open file of the current hike.
struct TrackFile {
    std::mutex lock;               // guards everything below
    int fd = -1;                   // -1 before creation, after closing and when creation failed
    std::string path;              // host path, empty until created
    std::string backlog;           // bytes the OS has not taken yet (a full or removed card, or write-behind);
                                   // after a failed write it starts at a line's start
    off_t size = 0;                // bytes in the file; it ends on a whole line unless a cut failed
    dev_t device = 0;              // the file opened, to tell whether its name still leads to it
    ino_t inode = 0;
    std::chrono::steady_clock::time_point nextCheck{};  // when the name is looked at again
    bool lostTold = false;         // the user knows the file is gone and no new one could be made yet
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

// When a backup file whose run failed is tried again.
enum class BackupRetry {
    None,        // its last run succeeded, or a retry is on its way
    NextWrite,   // at the next fix whose track line reaches the card
    RegularRun,  // at its usual count: a retry failed while the track file was written fine
};

// One backup run as its fix started it.
struct BackupJob {
    BackupVariant variant = BackupVariant::A;
    std::uint32_t trackCount = 0;     // TrackPoint count at the fix: indices below it are written
    std::uint32_t waypointCount = 0;  // Waypoint count at the fix
    bool retry = false;               // started by a recovered track file, not by the count
    std::array<char16_t, 128> storageFolder{};  // the folder a new file is made in (Settings)
};

struct BackupState {
    BackupCursor cursor;  // backup thread (reader thread only before the first run)
    std::string path;     // host path; empty until a run of the file succeeded
    std::string onDisk;   // the file the last good run left on disk
    dev_t device = 0;     // that file, as the run left it: a later run extends it in place only
    ino_t inode = 0;      // while its name still leads to it
    off_t size = 0;
    std::string rollbackNote;  // a failed run could not cut the file back yet: the note that undoes it
    bool told = false;    // the user knows this file's runs fail
    BackupRetry retry = BackupRetry::None;
    bool trackFailedSinceRetry = false;  // the track file failed while a retry was on its way
};

struct Recorder {
    // Set up before recording starts.
    std::string storageRoot;  // host folder standing for the device root "\"
    ShowMessageHook showMessage;
    StoreScreenButtonsHook setStoreScreenButtons;
    WriteBytesFunction writeBytes = nullptr;  // null: write(2)
    // A backup run rests this long after every 300 track lines so that a
    // receiver's reader gets the card; a file conversion has none and sets 0.
    std::chrono::milliseconds backupYield{kBackupYieldMs};
    // 0: every line goes to the OS at once (a live receiver: what was
    // recorded survives a crash). Else lines gather up to this many bytes
    // before one write (a file conversion, where the input keeps them).
    std::size_t writeBehindBytes = 0;
    // How often a write first checks that the track file's name still leads
    // to the file being written (0: before every write).
    std::chrono::milliseconds fileCheckInterval{1000};

    TrackFile file;
    std::atomic<std::uint32_t> recordedFixCount{0};  // track lines written since start, never reset
    HikeStart stamp;  // the hike start: stamps the backup names as it stamps the track file
    int stampSequence = 1;  // and the track file's place among the hikes of that minute

    // The backup thread and its runs; backupLock guards everything here.
    std::mutex backupLock;
    std::condition_variable backupWake;  // a run queued or ended, a stop
    BackupState backups[2];
    std::array<BackupJob, kBackupQueueRuns> backupQueue{};
    std::size_t queueHead = 0, queueSize = 0;
    bool backupRunning = false;  // a run is being written
    bool buttonsHeld = false;    // the three buttons are indeterminate
    std::chrono::steady_clock::time_point lastBackupEnd{};
    std::thread backupThread;    // started with the first run
    bool backupsStopped = false; // the track file was closed: no further backup starts
    std::atomic<int> retriesArmed{0};  // backups waiting for the track file's next good write

    std::mutex pendingLock;
    std::deque<std::string> pendingPoints;  // registered-point lines without their "\n", oldest first
    std::atomic<std::size_t> pendingCount{0};  // lets the reader pass by without the lock
    std::deque<std::string> writingPoints;  // reader thread: the lines taken from the queue

    std::mutex noticeLock;
    std::thread notice;                  // shows errors without holding up the reader
    std::deque<std::string> noticeTexts; // waiting to be shown, oldest first
    std::atomic<bool> noticeOpen{false};
};

enum class [[nodiscard]] CreateTrackResult {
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
// "Bex10B-..." of the given start; a later hike of the same minute
// (`sequence` 2, 3, ...) adds "-2", "-3", ... before ".bxt".
std::string HikeFileName(std::string_view prefix, const HikeStart& start, int sequence = 1);

// How many hikes of one minute get a name of their own.
inline constexpr int kMaxHikeFileSequence = 999;

// Takes `now` as the hike start (into `hike.start` and the backup stamp),
// then, unless the track file is already open, creates it in the storage
// folder and writes the header. An existing file is never replaced: when
// the name of that minute, or one of its backups, is taken, the next free
// name of the minute is used. What backup runs of an earlier, killed run
// left in the folder is undone: a first run's temporary is removed, and a
// backup a run was extending is cut back to the copy noted before the run
// began. Window thread.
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

// Waits until the backup runs started so far have ended and the buttons
// are back.
void WaitForBackups(Recorder& recorder);

// Stops further backups and waits for running ones. A write-error notice
// still shown is waited for too, unless `waitForNotice` is false (the window
// is going away and may no longer answer it).
void FinishRecorder(Recorder& recorder, bool waitForNotice = true);
