#include "gps/recording.h"

#include <fcntl.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>

#include "core/cp949.h"
#include "core/device_path.h"
#include "core/text.h"
#include "gps/track_format.h"

namespace {

ssize_t WriteBytes(const Recorder& recorder, int fd, const void* data, std::size_t size) {
    return recorder.writeBytes ? recorder.writeBytes(fd, data, size) : ::write(fd, data, size);
}

// Writes all of `bytes` or reports how far it got.
bool WriteAll(const Recorder& recorder, int fd, std::string_view& bytes) {
    while (!bytes.empty()) {
        const ssize_t done = WriteBytes(recorder, fd, bytes.data(), bytes.size());
        if (done > 0) {
            bytes.remove_prefix(static_cast<std::size_t>(done));
        } else if (done < 0 && errno == EINTR) {
            continue;
        } else {
            return false;
        }
    }
    return true;
}

// Tells the user of a write error without making the caller wait for the answer.
void TellWriteError(Recorder& recorder) {
    if (!recorder.showMessage || recorder.noticeOpen.exchange(true)) return;
    std::lock_guard guard(recorder.noticeLock);
    if (recorder.notice.joinable()) recorder.notice.join();  // the previous notice was answered
    recorder.notice = std::thread([&recorder] {
        recorder.showMessage(kWriteErrorText, kCaptionError);
        recorder.noticeOpen.store(false);
    });
}

// A write that failed because the descriptor no longer leads anywhere (the
// card was pulled out), not because the card is full: only a fresh open can
// get the bytes out once the card is back.
bool DescriptorIsDead(int error) {
    return error == EIO || error == ENODEV || error == ENXIO || error == EBADF || error == ESTALE;
}

// Opens the track file's path again for appending; a file that is not there
// any more (another card) starts with the header, so that it stays readable.
void ReopenTrackFile(TrackFile& file) {
    const int fd = ::open(file.path.c_str(), O_WRONLY | O_CREAT | O_APPEND | O_CLOEXEC, 0666);
    if (fd < 0) return;
    ::close(file.fd);
    file.fd = fd;
    if (::lseek(fd, 0, SEEK_END) == 0) file.backlog.insert(0, kTrackHeader);
}

// Appends `text` to the track file; file.lock held. Bytes the OS refuses
// stay in the backlog, in order, and go out first on the next append.
void AppendLocked(Recorder& recorder, std::string_view text) {
    TrackFile& file = recorder.file;
    if (file.fd < 0) return;
    if (file.backlog.empty()) {
        std::string_view rest = text;
        if (WriteAll(recorder, file.fd, rest)) return;
        file.backlog.assign(rest);
    } else {
        file.backlog.append(text);
        std::string_view rest = file.backlog;
        bool flushed = WriteAll(recorder, file.fd, rest);
        file.backlog.erase(0, file.backlog.size() - rest.size());
        if (!flushed && DescriptorIsDead(errno) && !file.path.empty()) {
            ReopenTrackFile(file);
            rest = file.backlog;
            flushed = WriteAll(recorder, file.fd, rest);
            file.backlog.erase(0, file.backlog.size() - rest.size());
        }
        if (flushed) {
            file.failing = false;
            return;
        }
    }
    if (!file.failing) {
        file.failing = true;
        TellWriteError(recorder);
    }
}

void SetStoreScreens(Recorder& recorder, bool busy) {
    std::lock_guard guard(recorder.busyLock);
    const int before = recorder.backupsRunning;
    recorder.backupsRunning += busy ? 1 : -1;
    if (!recorder.setStoreScreenButtons) return;
    if (busy && before == 0) recorder.setStoreScreenButtons(StoreScreenButtons::Indeterminate);
    if (!busy && recorder.backupsRunning == 0) recorder.setStoreScreenButtons(StoreScreenButtons::Enabled);
}

// What one backup run writes, copied when its fix started it.
struct BackupJob {
    BackupVariant variant = BackupVariant::A;
    std::string path;                 // the file to create, or the existing one to extend
    bool create = false;              // mode "w" with the header, else append
    std::vector<Waypoint> waypoints;  // indices cursor.nextWaypoint .. count - 1
    std::vector<TrackPoint> track;    // indices cursor.nextTrackPoint .. count - 1
    std::uint32_t firstTrackIndex = 1;
    BackupCursor after;               // the cursor once the run has written everything
};

void RunBackup(Recorder& recorder, BackupJob job) {
    SetStoreScreens(recorder, true);
    BackupState& state = recorder.backups[static_cast<int>(job.variant)];
    const int flags = O_WRONLY | O_CREAT | O_CLOEXEC | (job.create ? O_TRUNC : O_APPEND);
    const int fd = job.path.empty() ? -1 : ::open(job.path.c_str(), flags, 0666);
    bool ok = fd >= 0;
    auto put = [&](const std::string& line) {
        std::string_view rest = line;
        ok = ok && WriteAll(recorder, fd, rest);
    };
    if (ok && job.create) {
        put(std::string(kTrackHeaderFirst));
        put(std::string(kTrackHeaderSecond));
    }
    for (const Waypoint& point : job.waypoints) put(FormatBackupPointLine(point));
    for (std::size_t k = 0; k < job.track.size() && ok; ++k) {
        put(FormatBackupTrackLine(job.track[k]));
        if ((job.firstTrackIndex + k) % kBackupYieldLines == 0) {
            std::this_thread::sleep_for(std::chrono::milliseconds(kBackupYieldMs));
        }
    }
    if (fd >= 0 && ::close(fd) != 0) ok = false;
    if (ok) {
        state.path = job.path;
        state.onDisk = job.path;
        state.cursor = job.after;
    } else {
        // Nothing half-known is built on: the next run writes the file whole.
        // A file it extended stays on disk until then (the deletion of the
        // hike's files must still find it).
        if (job.create && fd >= 0) ::unlink(job.path.c_str());
        else if (fd >= 0) state.onDisk = job.path;
        state.path.clear();
        state.cursor = BackupCursor{};
    }
    std::this_thread::sleep_for(std::chrono::milliseconds(kBackupButtonsHoldMs));
    SetStoreScreens(recorder, false);
}

void StartBackup(Recorder& recorder, Hike& hike, const Settings& settings, BackupVariant variant) {
    std::lock_guard backupGuard(recorder.backupLock);
    if (recorder.backupsStopped) return;
    BackupState& state = recorder.backups[static_cast<int>(variant)];
    if (state.run.joinable()) state.run.join();  // one run at a time per file

    BackupJob job;
    job.variant = variant;
    job.create = state.path.empty();
    if (job.create) {
        const char* prefix = variant == BackupVariant::A ? "Bex10A" : "Bex10B";
        job.path = StorageFilePath(recorder.storageRoot, settings.storageFolder,
                                   HikeFileName(prefix, recorder.stamp));
    } else {
        job.path = state.path;
    }
    const BackupCursor from = job.create ? BackupCursor{} : state.cursor;
    {
        // Strictly below the counts: the newest TrackPoint still follows the
        // live position, and the newest Waypoint waits for the next run.
        std::lock_guard guard(hike.stores.waypoints.lock);
        const std::uint32_t count = hike.stores.waypoints.count.load(std::memory_order_relaxed);
        for (std::uint32_t i = from.nextWaypoint; i < count; ++i) {
            job.waypoints.push_back(StoreAt(hike.stores.waypoints, i));
        }
        job.after.nextWaypoint = std::max(count, from.nextWaypoint);
    }
    {
        std::lock_guard guard(hike.stores.trackPoints.lock);
        const std::uint32_t count = hike.stores.trackPoints.count.load(std::memory_order_relaxed);
        for (std::uint32_t i = from.nextTrackPoint; i < count; ++i) {
            job.track.push_back(StoreAt(hike.stores.trackPoints, i));
        }
        job.firstTrackIndex = from.nextTrackPoint;
        job.after.nextTrackPoint = std::max(count, from.nextTrackPoint);
    }
    state.run = std::thread(RunBackup, std::ref(recorder), std::move(job));
}

}  // namespace

std::string StorageFilePath(const std::string& storageRoot, const char16_t* storageFolder,
                            std::string_view fileName) {
    const std::u16string devicePath = DevicePathInFolder(storageFolder, Utf16FromUtf8(fileName));
    const std::optional<std::filesystem::path> host = HostPathFromDevicePath(storageRoot, devicePath);
    return host ? host->string() : std::string();
}

std::string HikeFileName(std::string_view prefix, const HikeStart& start) {
    return std::string(prefix) + FormatC("-%4d%02d%02d%02d%02d.bxt", start.year, start.month, start.day,
                                         start.hour, start.minute);
}

CreateTrackResult CreateTrackFile(Recorder& recorder, Hike& hike, const Settings& settings,
                                  const LocalTime& now) {
    hike.start = HikeStart{now.year, now.month, now.day, now.hour, now.minute, now.second};
    TrackFile& file = recorder.file;
    std::unique_lock guard(file.lock);
    if (file.fd >= 0) return CreateTrackResult::AlreadyOpen;
    recorder.stamp = hike.start;
    file.path = StorageFilePath(recorder.storageRoot, settings.storageFolder, HikeFileName("Vorneka", hike.start));
    file.fd = file.path.empty() ? -1 : ::open(file.path.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0666);
    if (file.fd < 0) {
        file.path.clear();
        guard.unlock();
        if (recorder.showMessage) recorder.showMessage(kTrackFileErrorText, kCaptionError);
        return CreateTrackResult::Failed;
    }
    AppendLocked(recorder, kTrackHeaderFirst);
    AppendLocked(recorder, kTrackHeaderSecond);
    file.open.store(true, std::memory_order_release);
    return CreateTrackResult::Created;
}

void RecordFix(Recorder& recorder, Hike& hike, GpsFix& fix, const Settings& settings) {
    bool written = false;
    if (recorder.file.open.load(std::memory_order_acquire) && fix.fixChanged != 0) {
        std::lock_guard guard(recorder.file.lock);
        written = recorder.file.open.load(std::memory_order_relaxed);  // not closed meanwhile
        if (written) AppendLocked(recorder, FormatTrackLine(fix));
    }
    if (written) {
        hike.fixesSinceTouch.fetch_add(1, std::memory_order_relaxed);
        const std::uint32_t n = recorder.recordedFixCount.fetch_add(1, std::memory_order_relaxed) + 1;
        const std::uint32_t interval = settings.trackInterval == 0 ? 1 : settings.trackInterval;
        if (interval == 1 || n % interval == 1) {
            AppendRecord(hike.stores.trackPoints, [&](TrackPoint& point) {
                point.lon = fix.lon;
                point.lat = fix.lat;
                point.altitude = fix.altitude;
                CopyField(point.dateText, FieldText(fix.dateText));
                CopyField(point.timeText, FieldText(fix.timeText));
            });
        }
        if ((n + kBackupAOffset) % kBackupPeriod == 0) StartBackup(recorder, hike, settings, BackupVariant::A);
        if (n % kBackupPeriod == 0) StartBackup(recorder, hike, settings, BackupVariant::B);
    }
    fix.fixChanged = 1;
}

void QueuePointLine(Recorder& recorder, std::string line) {
    std::lock_guard guard(recorder.pendingLock);
    recorder.pendingPoints.push_back(std::move(line));
}

void WritePendingPoints(Recorder& recorder) {
    if (!recorder.file.open.load(std::memory_order_acquire)) return;
    std::deque<std::string> lines;
    {
        std::lock_guard guard(recorder.pendingLock);
        if (recorder.pendingPoints.empty()) return;
        lines.swap(recorder.pendingPoints);
    }
    std::lock_guard guard(recorder.file.lock);
    for (std::string& line : lines) {
        line += '\n';
        AppendLocked(recorder, line);
    }
}

std::size_t PendingPointCount(Recorder& recorder) {
    std::lock_guard guard(recorder.pendingLock);
    return recorder.pendingPoints.size();
}

std::uint32_t RecordedFixCount(const Recorder& recorder) {
    return recorder.recordedFixCount.load(std::memory_order_relaxed);
}

static void StopBackups(Recorder& recorder) {
    std::lock_guard guard(recorder.backupLock);
    recorder.backupsStopped = true;
    for (BackupState& backup : recorder.backups) {
        if (backup.run.joinable()) backup.run.join();
    }
}

bool FlushTrackFile(Recorder& recorder) {
    WritePendingPoints(recorder);
    TrackFile& file = recorder.file;
    std::lock_guard guard(file.lock);
    if (file.fd < 0 || file.backlog.empty()) return true;
    AppendLocked(recorder, {});
    return file.backlog.empty();
}

bool CloseTrackFile(Recorder& recorder, bool writeEndLine) {
    WritePendingPoints(recorder);
    TrackFile& file = recorder.file;
    std::lock_guard guard(file.lock);
    if (file.fd < 0) return true;
    file.open.store(false, std::memory_order_release);
    if (writeEndLine) AppendLocked(recorder, kTrackEnd);
    bool ok = file.backlog.empty();
    if (!ok) {
        std::string_view rest = file.backlog;  // one last try
        ok = WriteAll(recorder, file.fd, rest);
    }
    if (::close(file.fd) != 0) ok = false;
    file.fd = -1;
    file.backlog.clear();
    return ok;
}

void DeleteHikeFiles(Recorder& recorder) {
    CloseTrackFile(recorder, false);
    StopBackups(recorder);
    {
        std::lock_guard guard(recorder.file.lock);
        if (!recorder.file.path.empty()) ::unlink(recorder.file.path.c_str());
    }
    std::lock_guard guard(recorder.backupLock);
    for (BackupState& backup : recorder.backups) {
        if (!backup.onDisk.empty()) ::unlink(backup.onDisk.c_str());
    }
}

void WaitForBackups(Recorder& recorder) {
    std::lock_guard guard(recorder.backupLock);
    for (BackupState& backup : recorder.backups) {
        if (backup.run.joinable()) backup.run.join();
    }
}

void FinishRecorder(Recorder& recorder, bool waitForNotice) {
    StopBackups(recorder);
    std::lock_guard guard(recorder.noticeLock);
    if (!recorder.notice.joinable()) return;
    if (waitForNotice || !recorder.noticeOpen.load()) {
        recorder.notice.join();
    } else {
        recorder.notice.detach();  // it ends on its own once answered
    }
}
