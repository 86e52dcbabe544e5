#include "gps/recording.h"

#include <fcntl.h>
#include <signal.h>
#include <sys/stat.h>
#include <unistd.h>

#include <array>
#include <cerrno>
#include <charconv>
#include <chrono>
#include <cstdlib>
#include <cstring>
#include <filesystem>

#include "core/cp949.h"
#include "core/device_path.h"
#include "core/safe_file.h"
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

// Shows an error over the main window without making the caller wait for
// the answer; errors that come while one is shown follow it in order.
void TellError(Recorder& recorder, std::string text) {
    if (!recorder.showMessage) return;
    std::lock_guard guard(recorder.noticeLock);
    recorder.noticeTexts.push_back(std::move(text));
    if (recorder.noticeOpen.load()) return;  // the notice thread shows it next
    if (recorder.notice.joinable()) recorder.notice.join();  // the previous notices were answered
    recorder.noticeOpen.store(true);
    recorder.notice = std::thread([&recorder] {
        for (;;) {
            std::string text;
            {
                std::lock_guard guard(recorder.noticeLock);
                if (recorder.noticeTexts.empty()) {
                    recorder.noticeOpen.store(false);
                    return;
                }
                text = std::move(recorder.noticeTexts.front());
                recorder.noticeTexts.pop_front();
            }
            recorder.showMessage(text, kCaptionError);
        }
    });
}

void TellWriteError(Recorder& recorder) { TellError(recorder, std::string(kWriteErrorText)); }

void ArmRetriesAfterTrackFailure(Recorder& recorder);

bool PathExists(const std::string& path) {
    struct stat info{};
    return ::lstat(path.c_str(), &info) == 0;
}

// A write that failed because the descriptor no longer leads anywhere (the
// card was pulled out), not because the card is full: only a fresh open can
// get the bytes out once the card is back.
bool DescriptorIsDead(int error) {
    return error == EIO || error == ENODEV || error == ENXIO || error == EBADF || error == ESTALE;
}

constexpr int kTrackOpenFlags = O_RDWR | O_CLOEXEC;  // readable: a deleted file's lines are copied out of it

// Creates a track file: never through a link, never over an existing file.
int CreateTrackFileAt(const std::string& path) {
    return ::open(path.c_str(), kTrackOpenFlags | O_CREAT | O_EXCL | O_NOFOLLOW, 0666);
}

void TakeIdentity(TrackFile& file) {
    struct stat info {};
    if (::fstat(file.fd, &info) != 0) return;
    file.device = info.st_dev;
    file.inode = info.st_ino;
}

std::string FileNameOf(const std::string& path) {
    const std::size_t slash = path.rfind('/');
    return slash == std::string::npos ? path : path.substr(slash + 1);
}

std::string FolderOf(const std::string& path) {
    const std::size_t slash = path.rfind('/');
    return slash == std::string::npos ? std::string(".") : path.substr(0, slash == 0 ? 1 : slash);
}

// Writes `text` at the end of the track file and returns how much of it is
// there. When the OS takes only part of it, the part up to its last whole
// line stays and a cut line is taken off the card again, so that the file
// ends on a whole line; the caller keeps the rest. errno is the write's.
std::size_t WriteWholeLines(Recorder& recorder, std::string_view text, bool& ok) {
    TrackFile& file = recorder.file;
    std::string_view rest = text;
    ok = WriteAll(recorder, file.fd, rest);
    std::size_t done = text.size() - rest.size();
    if (!ok && done > 0) {
        const int error = errno;
        const std::size_t newline = text.substr(0, done).rfind('\n');
        const std::size_t whole = newline == std::string_view::npos ? 0 : newline + 1;
        const off_t end = file.size + static_cast<off_t>(whole);
        if (whole < done && ::ftruncate(file.fd, end) == 0 && ::lseek(file.fd, end, SEEK_SET) == end) done = whole;
        errno = error;
    }
    file.size += static_cast<off_t>(done);
    return done;
}

// Opens the track file's path again for appending; a file that is not there
// any more (another card) starts with the header, so that it stays readable.
void ReopenTrackFile(TrackFile& file) {
    int fd = ::open(file.path.c_str(), kTrackOpenFlags | O_APPEND | O_NOFOLLOW);
    if (fd < 0 && errno == ENOENT) fd = CreateTrackFileAt(file.path);
    if (fd < 0) return;
    struct stat info {};
    if (::fstat(fd, &info) != 0 || !S_ISREG(info.st_mode)) {
        ::close(fd);
        return;
    }
    ::close(file.fd);
    file.fd = fd;
    file.size = ::lseek(fd, 0, SEEK_END);
    TakeIdentity(file);
    if (file.size == 0) file.backlog.insert(0, kTrackHeader);
}

// The whole of a deleted track file, still readable through its descriptor.
std::string ContentsOf(int fd, off_t size) {
    std::string bytes(static_cast<std::size_t>(size), '\0');
    std::size_t used = 0;
    while (used < bytes.size()) {
        const ssize_t n = ::pread(fd, bytes.data() + used, bytes.size() - used, static_cast<off_t>(used));
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) break;
        used += static_cast<std::size_t>(n);
    }
    bytes.resize(used);
    return bytes;
}

// The track file's name no longer leads to the file being written: it was
// deleted, or moved away, or another file took its name. The recording goes
// on in a new file of the same name (the next free name of the minute when
// the name is taken), which begins with what no remaining file holds: all
// of a deleted file, only the header when the old file still exists
// elsewhere. file.lock held.
void KeepTrackFileInPlace(Recorder& recorder) {
    TrackFile& file = recorder.file;
    struct stat opened {}, named {}, folder {};
    if (file.path.empty() || ::fstat(file.fd, &opened) != 0) return;
    const bool deleted = opened.st_nlink == 0;
    if (!deleted) {
        if (::lstat(file.path.c_str(), &named) == 0) {
            if (named.st_dev == file.device && named.st_ino == file.inode) return;
        } else if (errno != ENOENT) {
            return;  // cannot tell; the writes themselves say whether the card is there
        }
    }
    // A folder on another device than the file, or a folder gone while the
    // file still has its links, is a card that was pulled out (its mount
    // point left behind): nothing is made there, the writes tell.
    const std::string folderPath = FolderOf(file.path);
    const bool folderGone = ::stat(folderPath.c_str(), &folder) != 0;
    if (folderGone ? !deleted : folder.st_dev != opened.st_dev) return;
    std::string path = file.path;
    int fd = folderGone ? -1 : CreateTrackFileAt(path);
    for (int sequence = recorder.stampSequence + 1; fd < 0 && errno == EEXIST && sequence <= kMaxHikeFileSequence;
         ++sequence) {
        path = folderPath + "/" + HikeFileName("Vorneka", recorder.stamp, sequence);
        fd = CreateTrackFileAt(path);
    }
    if (fd < 0) {
        // The old file goes on taking the lines (a deleted one keeps them
        // for the copy); the next check tries again.
        if (!file.lostTold) {
            file.lostTold = true;
            TellError(recorder, FormatC(kTrackFileLostFormat, FileNameOf(file.path).c_str()));
        }
        return;
    }
    file.lostTold = false;
    std::string start = deleted ? ContentsOf(file.fd, file.size) : std::string(kTrackHeader);
    const std::string oldName = FileNameOf(file.path);
    ::close(file.fd);
    file.fd = fd;
    file.path = path;
    file.size = 0;
    TakeIdentity(file);
    file.backlog.insert(0, start);
    TellError(recorder, FormatC(kTrackFileReplacedFormat, oldName.c_str(), FileNameOf(path).c_str()));
}

// Removes `path` only while it is the file the recorder made there.
void UnlinkIfSame(const std::string& path, dev_t device, ino_t inode) {
    struct stat info {};
    if (::lstat(path.c_str(), &info) == 0 && info.st_dev == device && info.st_ino == inode) ::unlink(path.c_str());
}

// A run that extends a backup first notes the backup's length in a small
// file beside it, "<backup name>.<pid>.rollback": the length the last good
// run left, in decimal, and a line feed. Whatever a killed run appended
// beyond it is cut off at the next start.
constexpr std::string_view kRollbackSuffix = ".rollback";
constexpr std::size_t kRollbackNoteLimit = 32;

std::string RollbackNotePath(const std::string& backup) {
    return backup + "." + std::to_string(::getpid()) + std::string(kRollbackSuffix);
}

bool IsBackupName(std::string_view name) {
    return (name.starts_with("Bex10A-") || name.starts_with("Bex10B-")) && name.ends_with(".bxt");
}

// The process id in "<name>.<pid><suffix>", 0 when the name has no such form.
long PidBefore(std::string_view name, std::string_view suffix, std::string_view& stem) {
    if (!name.ends_with(suffix)) return 0;
    name.remove_suffix(suffix.size());
    const std::size_t dot = name.rfind('.');
    if (dot == std::string_view::npos) return 0;
    const std::string_view digits = name.substr(dot + 1);
    long pid = 0;
    const auto [end, error] = std::from_chars(digits.data(), digits.data() + digits.size(), pid);
    if (error != std::errc() || end != digits.data() + digits.size() || pid <= 0) return 0;
    stem = name.substr(0, dot);
    return pid;
}

// Writes the note for a run that is about to extend a backup of `length`
// bytes. Through the recorder's writes, so that a full card stops the run
// here, before the backup changed.
bool WriteRollbackNote(const Recorder& recorder, const std::string& note, off_t length) {
    const int fd = CreateNewFile(note);
    if (fd < 0) return false;
    std::array<char, kRollbackNoteLimit> text{};
    char* end = std::to_chars(text.data(), text.data() + text.size() - 1, length).ptr;
    *end++ = '\n';
    std::string_view bytes(text.data(), static_cast<std::size_t>(end - text.data()));
    bool ok = WriteAll(recorder, fd, bytes);
    ok = ::close(fd) == 0 && ok;
    if (!ok) ::unlink(note.c_str());
    return ok;
}

// Cuts the backup of a rollback note back to the length the note gives and
// removes the note; false, the note kept for a later try, only when the
// cut itself failed. The note is written whole before its run touches the
// backup, so a note without its line feed was left before anything
// changed, and one whose backup is gone, shorter, or not a file of this
// user has nothing to undo.
bool RollBack(const std::string& note) {
    std::string_view stem;
    if (PidBefore(note, kRollbackSuffix, stem) == 0) return false;
    const std::string backup(stem);
    std::string text;
    off_t length = -1;
    if (ReadSmallFile(note, text, kRollbackNoteLimit) == SmallFileRead::Read && text.ends_with('\n') &&
        text[0] >= '0' && text[0] <= '9') {
        const char* last = text.data() + text.size() - 1;
        const auto [end, error] = std::from_chars(text.data(), last, length);
        if (error != std::errc() || end != last) length = -1;
    }
    struct stat info {};
    const int fd = length < 0 ? -1 : ::open(backup.c_str(), O_WRONLY | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC);
    if (fd >= 0) {
        const bool cut = ::fstat(fd, &info) != 0 || !S_ISREG(info.st_mode) || info.st_uid != ::geteuid() ||
                         info.st_size <= length || ::ftruncate(fd, length) == 0;
        ::close(fd);
        if (!cut) return false;
    }
    return ::unlink(note.c_str()) == 0 || errno == ENOENT;
}

// What killed runs of the program (or of vorneka-record) left beside their
// backups: the temporary of a backup's first run, never whole, is removed;
// a rollback note cuts its backup back to the whole copy it noted. Those of
// a process still running, and files of other users, stay.
void TidyAfterKilledRuns(const std::string& folder) {
    std::error_code error;
    for (const auto& entry : std::filesystem::directory_iterator(folder, error)) {
        const std::string name = entry.path().filename().string();
        std::string_view stem;
        long pid = 0;
        const bool temporary = IsTemporaryName(name, "Bex10A-") || IsTemporaryName(name, "Bex10B-");
        if (temporary) {
            // "<name>.<pid>.<n>.tmp"
            const std::string_view rest = std::string_view(name).substr(0, name.size() - 4);
            pid = PidBefore(rest.substr(0, rest.rfind('.')), "", stem);
        } else {
            pid = PidBefore(name, kRollbackSuffix, stem);
            if (!IsBackupName(stem)) continue;
        }
        if (pid == 0) continue;
        struct stat info {};
        if (::lstat(entry.path().c_str(), &info) != 0 || !S_ISREG(info.st_mode) || info.st_uid != ::geteuid()) continue;
        if (pid == ::getpid() || (pid <= INT32_MAX && ::kill(static_cast<pid_t>(pid), 0) == 0)) continue;
        if (temporary) {
            ::unlink(entry.path().c_str());
        } else {
            RollBack(entry.path().string());
        }
    }
}

// Hands the backlog to the OS; false when some of it stays.
bool FlushBacklog(Recorder& recorder) {
    TrackFile& file = recorder.file;
    bool flushed = false;
    file.backlog.erase(0, WriteWholeLines(recorder, file.backlog, flushed));
    if (!flushed && DescriptorIsDead(errno) && !file.path.empty()) {
        ReopenTrackFile(file);
        file.backlog.erase(0, WriteWholeLines(recorder, file.backlog, flushed));
    }
    return flushed;
}

// Appends `text` to the track file; file.lock held. Bytes the OS refuses
// stay in the backlog, in order, and go out first on the next append.
void AppendLocked(Recorder& recorder, std::string_view text) {
    TrackFile& file = recorder.file;
    if (file.fd < 0) return;
    const auto now = std::chrono::steady_clock::now();
    if (now >= file.nextCheck) {
        file.nextCheck = now + recorder.fileCheckInterval;
        KeepTrackFileInPlace(recorder);
    }
    if (file.backlog.empty() && recorder.writeBehindBytes == 0) {
        bool ok = false;
        const std::size_t done = WriteWholeLines(recorder, text, ok);
        if (ok) return;
        file.backlog.assign(text.substr(done));
    } else {
        file.backlog.append(text);
        if (!file.failing && file.backlog.size() < recorder.writeBehindBytes) return;  // gathering
        if (FlushBacklog(recorder)) {
            file.failing = false;
            return;
        }
    }
    if (!file.failing) {
        file.failing = true;
        TellWriteError(recorder);
        ArmRetriesAfterTrackFailure(recorder);
    }
}

constexpr std::size_t kBackupChunkBytes = 16384;  // lines gathered before one write(2)
constexpr std::uint32_t kPointerBatch = 256;        // record pointers taken under one hold of a store's lock

// Lines of one backup run, gathered into a buffer on the backup thread's
// stack and written in pieces.
struct BackupWriter {
    const Recorder& recorder;
    int fd;
    bool ok;
    std::array<char, kBackupChunkBytes> chunk{};
    std::size_t used = 0;

    void Flush() {
        std::string_view rest(chunk.data(), used);
        ok = ok && WriteAll(recorder, fd, rest);
        used = 0;
    }
    void Put(std::string_view line) {
        if (used + line.size() > chunk.size()) Flush();
        if (line.size() > chunk.size()) {
            std::string_view rest = line;
            ok = ok && WriteAll(recorder, fd, rest);
            return;
        }
        std::memcpy(chunk.data() + used, line.data(), line.size());
        used += line.size();
    }
};

// Calls write(record) for the records [from, to) of a store. Their
// pointers are taken under the store's lock (the pointer array may move as
// the store grows); the records themselves never move, and below the count
// a run was started at no thread changes them.
template <typename Record, typename Write>
void ForEachBackupRecord(PointerStore<Record>& store, std::uint32_t from, std::uint32_t to, Write&& write) {
    std::array<const Record*, kPointerBatch> batch{};
    for (std::uint32_t first = from; first < to;) {
        const std::uint32_t n = std::min(to - first, kPointerBatch);
        {
            std::lock_guard guard(store.lock);
            for (std::uint32_t k = 0; k < n; ++k) batch[k] = &StoreAt(store, first + k);
        }
        for (std::uint32_t k = 0; k < n; ++k) write(first + k, *batch[k]);
        first += n;
    }
}

// The copy of a backup file that the last good run left.
struct EarlierBackup {
    bool exists = false;
    dev_t device = 0;
    ino_t inode = 0;
    off_t size = 0;
    BackupCursor cursor;
    std::string noteLeft;  // a failed run could not cut the file back: its rollback note stands
};

struct BackupRun {
    bool written = false;
    bool nameTaken = false;    // another file has the backup's name
    bool earlierKept = false;  // an earlier whole copy is still in place
    std::string noteLeft;      // the file could not be cut back yet: the note that undoes the run
    BackupCursor from;         // where the run started: the cursor, or the start when written whole
    dev_t device = 0;
    ino_t inode = 0;
    off_t size = 0;
};

// The new points of a run, then its new track lines, resting after every
// 300 of those so that a receiver's reader gets the card.
void PutRunLines(Recorder& recorder, Hike& hike, BackupWriter& out, const BackupCursor& from, const BackupJob& job) {
    TrackLineBuffer line;
    ForEachBackupRecord(hike.stores.waypoints, from.nextWaypoint, job.waypointCount,
                        [&](std::uint32_t, const Waypoint& point) { out.Put(FormatBackupPointLine(point, line)); });
    ForEachBackupRecord(hike.stores.trackPoints, from.nextTrackPoint, job.trackCount,
                        [&](std::uint32_t i, const TrackPoint& point) {
                            if (!out.ok) return;
                            out.Put(FormatBackupTrackLine(point, line));
                            if (i % kBackupYieldLines == 0 && recorder.backupYield.count() > 0) {
                                out.Flush();  // what was written before the rest is on its way
                                std::this_thread::sleep_for(recorder.backupYield);
                            }
                        });
    out.Flush();
}

void MarkWritten(BackupRun& run, const struct stat& info) {
    run.written = true;
    run.device = info.st_dev;
    run.inode = info.st_ino;
    run.size = info.st_size;
}

// The first run of a backup, or one whose earlier copy is gone: the file is
// written whole, header first, into a temporary beside it that takes the
// name only once whole and only while nothing else has it, so a failed or
// killed run leaves no half backup.
BackupRun CreateBackup(Recorder& recorder, Hike& hike, const std::string& path, const BackupJob& job) {
    BackupRun run;
    TemporaryFile temporary = CreateTemporaryBeside(path);
    if (temporary.fd < 0) return run;
    BackupWriter out{recorder, temporary.fd, true};
    out.Put(kTrackHeader);
    PutRunLines(recorder, hike, out, BackupCursor{}, job);
    struct stat info {};
    out.ok = out.ok && ::fstat(temporary.fd, &info) == 0;
    if (::close(temporary.fd) != 0) out.ok = false;
    if (out.ok && RenameWithoutReplacing(temporary.path, path)) {
        MarkWritten(run, info);
        return run;
    }
    run.nameTaken = out.ok && errno == EEXIST;
    ::unlink(temporary.path.c_str());
    return run;
}

// The backup as the last good run left it, open for writing: -1 when it is
// gone, is no longer that file or was cut shorter. `size` is its length now.
int OpenEarlierBackup(const std::string& path, const EarlierBackup& earlier, off_t& size) {
    auto same = [&](const struct stat& info) {
        return S_ISREG(info.st_mode) && info.st_dev == earlier.device && info.st_ino == earlier.inode &&
               info.st_size >= earlier.size;
    };
    // Looked at before opening: opening a pipe can block, a device can act.
    struct stat info {};
    if (::lstat(path.c_str(), &info) != 0 || !same(info)) return -1;
    const int fd = ::open(path.c_str(), O_WRONLY | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC);
    if (fd < 0) return -1;
    if (::fstat(fd, &info) != 0 || !same(info)) {
        ::close(fd);
        return -1;
    }
    size = info.st_size;
    return fd;
}

// A later run appends only what is new, in place, so that it costs what
// came since the last run and not the whole hike. A rollback note, written
// before the first byte, holds the length the last good run left: a run
// that fails cuts the file back to it at once, and one that is killed is
// cut back at the next start, so the earlier copy stays byte for byte and
// no cut line remains.
BackupRun ExtendBackup(Recorder& recorder, Hike& hike, const std::string& path, const EarlierBackup& earlier,
                       const BackupJob& job, int fd, off_t size) {
    BackupRun run;
    run.earlierKept = true;
    run.from = earlier.cursor;
    const std::string note = RollbackNotePath(path);
    if (!WriteRollbackNote(recorder, note, earlier.size)) {
        ::close(fd);
        return run;
    }
    // Bytes past the earlier copy are not of a good run.
    BackupWriter out{recorder, fd, (size == earlier.size || ::ftruncate(fd, earlier.size) == 0) &&
                                       ::lseek(fd, earlier.size, SEEK_SET) == earlier.size};
    PutRunLines(recorder, hike, out, earlier.cursor, job);
    // No fsync: a killed program leaves the note either way, and a flush per
    // run would make a log's conversion wait on the card.
    struct stat info {};
    out.ok = out.ok && ::fstat(fd, &info) == 0;
    const bool cut = !out.ok && ::ftruncate(fd, earlier.size) == 0;
    if (::close(fd) != 0 && out.ok) {
        out.ok = false;  // the bytes may not all have reached the card
        if (!RollBack(note)) run.noteLeft = note;
        return run;
    }
    if (out.ok) MarkWritten(run, info);
    if (out.ok || cut) {
        ::unlink(note.c_str());
    } else {
        run.noteLeft = note;
    }
    return run;
}

// Writes one run of a backup: in place after the copy its last good run
// left, or the whole file when there is none.
BackupRun WriteBackupRun(Recorder& recorder, Hike& hike, const std::string& path, const EarlierBackup& earlier,
                         const BackupJob& job) {
    BackupRun run;
    run.earlierKept = earlier.exists;
    if (path.empty()) return run;
    if (!earlier.noteLeft.empty() && !RollBack(earlier.noteLeft)) {
        run.noteLeft = earlier.noteLeft;
        return run;
    }
    if (earlier.exists) {
        off_t size = 0;
        const int fd = OpenEarlierBackup(path, earlier, size);
        if (fd >= 0) return ExtendBackup(recorder, hike, path, earlier, job, fd, size);
    }
    return CreateBackup(recorder, hike, path, job);  // nothing of an earlier copy is left to keep
}

// Runs one job on the backup thread; backupLock is held on entry and exit,
// not while the file is written.
void RunBackup(Recorder& recorder, Hike& hike, std::unique_lock<std::mutex>& lock, const BackupJob& job) {
    BackupState& state = recorder.backups[static_cast<int>(job.variant)];
    EarlierBackup earlier;
    std::string path = state.path;
    if (path.empty()) {
        const char* prefix = job.variant == BackupVariant::A ? "Bex10A" : "Bex10B";
        path = StorageFilePath(recorder.storageRoot, job.storageFolder.data(), HikeFileName(prefix, recorder.stamp, recorder.stampSequence));
    } else {
        earlier = {true, state.device, state.inode, state.size, state.cursor, {}};
    }
    earlier.noteLeft = state.rollbackNote;
    lock.unlock();
    const BackupRun run = WriteBackupRun(recorder, hike, path, earlier, job);
    lock.lock();
    state.rollbackNote = run.noteLeft;
    if (run.written) {
        state.path = path;
        state.onDisk = path;
        state.device = run.device;
        state.inode = run.inode;
        state.size = run.size;
        // Strictly below the counts: the newest TrackPoint still follows the
        // live position, and the newest Waypoint waits for the next run.
        state.cursor = {std::max(job.trackCount, run.from.nextTrackPoint), std::max(job.waypointCount, run.from.nextWaypoint)};
        state.told = false;
        if (state.retry == BackupRetry::NextWrite) recorder.retriesArmed.fetch_sub(1, std::memory_order_relaxed);
        state.retry = BackupRetry::None;
        return;
    }
    // The earlier copy, when there is one, stays the file's content and the
    // next run extends it; without one, the next run writes the file whole.
    if (!run.earlierKept) {
        state.path.clear();
        state.cursor = BackupCursor{};
    }
    // Tried again at the track file's next good write; a retry that fails
    // while the track file was written fine points at the backup file
    // itself, which then waits for its usual count.
    const bool giveUpUntilCount = job.retry && !state.trackFailedSinceRetry;
    if (state.retry == BackupRetry::None) {
        state.retry = giveUpUntilCount ? BackupRetry::RegularRun : BackupRetry::NextWrite;
        if (state.retry == BackupRetry::NextWrite) recorder.retriesArmed.fetch_add(1, std::memory_order_release);
    }
    if (!state.told) {
        state.told = true;
        const std::string name = FileNameOf(path);
        lock.unlock();
        const char* format = run.nameTaken     ? kBackupNameTakenFormat
                             : run.earlierKept ? kBackupWriteErrorKeptFormat
                                               : kBackupWriteErrorFormat;
        TellError(recorder, FormatC(format, name.c_str()));
        lock.lock();
    }
}

void SetButtons(Recorder& recorder, std::unique_lock<std::mutex>& lock, StoreScreenButtons buttons) {
    lock.unlock();
    recorder.setStoreScreenButtons(buttons);
    lock.lock();
}

// The backup thread: the runs in the order they were started. The three
// buttons turn indeterminate with the first run and come back a second
// after the last one ended, unless another starts meanwhile; that hold is
// the buttons' own and keeps no run waiting.
void BackupThread(Recorder& recorder, Hike& hike) {
    std::unique_lock lock(recorder.backupLock);
    for (;;) {
        if (recorder.queueSize == 0) {
            if (recorder.buttonsHeld) {
                const auto until = recorder.lastBackupEnd + std::chrono::milliseconds(kBackupButtonsHoldMs);
                recorder.backupWake.wait_until(lock, until, [&] {
                    return recorder.queueSize > 0 || recorder.backupsStopped;
                });
                if (recorder.queueSize > 0) continue;
                recorder.buttonsHeld = false;
                SetButtons(recorder, lock, StoreScreenButtons::Enabled);
                recorder.backupWake.notify_all();
                continue;
            }
            if (recorder.backupsStopped) return;
            recorder.backupWake.wait(lock, [&] { return recorder.queueSize > 0 || recorder.backupsStopped; });
            continue;
        }
        const BackupJob job = recorder.backupQueue[recorder.queueHead];
        recorder.queueHead = (recorder.queueHead + 1) % recorder.backupQueue.size();
        --recorder.queueSize;
        recorder.backupRunning = true;
        recorder.backupWake.notify_all();  // room in the queue
        if (!recorder.buttonsHeld && recorder.setStoreScreenButtons) {
            recorder.buttonsHeld = true;
            SetButtons(recorder, lock, StoreScreenButtons::Indeterminate);
        }
        RunBackup(recorder, hike, lock, job);
        recorder.backupRunning = false;
        recorder.lastBackupEnd = std::chrono::steady_clock::now();
        recorder.backupWake.notify_all();
    }
}

// Reader thread: queues a run fixed at the current counts.
void StartBackup(Recorder& recorder, Hike& hike, const Settings& settings, BackupVariant variant, bool retry) {
    BackupJob job;
    job.variant = variant;
    job.retry = retry;
    std::copy(std::begin(settings.storageFolder), std::end(settings.storageFolder), job.storageFolder.begin());
    job.storageFolder.back() = u'\0';
    job.waypointCount = StoreCount(hike.stores.waypoints);
    job.trackCount = StoreCount(hike.stores.trackPoints);

    std::unique_lock lock(recorder.backupLock);
    if (recorder.backupsStopped) return;
    // Full only when the card takes far longer than the runs come.
    recorder.backupWake.wait(lock, [&] {
        return recorder.queueSize < recorder.backupQueue.size() || recorder.backupsStopped;
    });
    if (recorder.backupsStopped) return;
    recorder.backupQueue[(recorder.queueHead + recorder.queueSize) % recorder.backupQueue.size()] = job;
    ++recorder.queueSize;
    if (!recorder.backupThread.joinable()) {
        recorder.backupThread = std::thread(BackupThread, std::ref(recorder), std::ref(hike));
    }
    recorder.backupWake.notify_all();
}

// The track file started failing: a retry that is on its way may fail with
// it, and must then be tried again when the card is back.
void ArmRetriesAfterTrackFailure(Recorder& recorder) {
    std::lock_guard guard(recorder.backupLock);
    for (BackupState& state : recorder.backups) {
        state.trackFailedSinceRetry = true;
        if (state.retry == BackupRetry::RegularRun) {
            state.retry = BackupRetry::NextWrite;
            recorder.retriesArmed.fetch_add(1, std::memory_order_release);
        }
    }
}

// Reader thread, after a track line reached the card: the backups whose
// run failed are run again now, holding everything recorded so far.
void StartRetries(Recorder& recorder, Hike& hike, const Settings& settings) {
    bool wanted[2] = {false, false};
    {
        std::lock_guard guard(recorder.backupLock);
        for (int v = 0; v < 2; ++v) {
            BackupState& state = recorder.backups[v];
            if (state.retry != BackupRetry::NextWrite) continue;
            state.retry = BackupRetry::None;
            state.trackFailedSinceRetry = false;
            recorder.retriesArmed.fetch_sub(1, std::memory_order_relaxed);
            wanted[v] = true;
        }
    }
    for (int v = 0; v < 2; ++v) {
        if (wanted[v]) StartBackup(recorder, hike, settings, static_cast<BackupVariant>(v), true);
    }
}

}  // namespace

std::string StorageFilePath(const std::string& storageRoot, const char16_t* storageFolder,
                            std::string_view fileName) {
    const std::u16string devicePath = DevicePathInFolder(storageFolder, Utf16FromUtf8(fileName));
    const std::optional<std::filesystem::path> host = HostPathFromDevicePath(storageRoot, devicePath);
    return host ? host->string() : std::string();
}

std::string HikeFileName(std::string_view prefix, const HikeStart& start, int sequence) {
    std::string name = std::string(prefix) + FormatC("-%4d%02d%02d%02d%02d", start.year, start.month, start.day,
                                                     start.hour, start.minute);
    if (sequence > 1) name += FormatC("-%d", sequence);
    return name + ".bxt";
}

CreateTrackResult CreateTrackFile(Recorder& recorder, Hike& hike, const Settings& settings,
                                  const LocalTime& now) {
    hike.start = HikeStart{now.year, now.month, now.day, now.hour, now.minute, now.second};
    TrackFile& file = recorder.file;
    std::unique_lock guard(file.lock);
    if (file.fd >= 0) return CreateTrackResult::AlreadyOpen;
    recorder.stamp = hike.start;
    // An earlier hike of the same minute (a restart after a crash) is kept:
    // this one takes the next free name, and its backups follow it.
    file.fd = -1;
    for (int sequence = 1; sequence <= kMaxHikeFileSequence && file.fd < 0; ++sequence) {
        auto pathOf = [&](std::string_view prefix) {
            return StorageFilePath(recorder.storageRoot, settings.storageFolder,
                                   HikeFileName(prefix, hike.start, sequence));
        };
        file.path = pathOf("Vorneka");
        if (file.path.empty()) break;
        if (PathExists(pathOf("Bex10A")) || PathExists(pathOf("Bex10B"))) continue;
        file.fd = CreateTrackFileAt(file.path);
        if (file.fd >= 0) recorder.stampSequence = sequence;
        if (file.fd < 0 && errno != EEXIST) break;
    }
    if (file.fd < 0) {
        file.path.clear();
        guard.unlock();
        if (recorder.showMessage) recorder.showMessage(kTrackFileErrorText, kCaptionError);
        return CreateTrackResult::Failed;
    }
    file.size = 0;
    TakeIdentity(file);
    file.nextCheck = std::chrono::steady_clock::now() + recorder.fileCheckInterval;
    TidyAfterKilledRuns(FolderOf(file.path));
    if (recorder.writeBehindBytes > 0) file.backlog.reserve(recorder.writeBehindBytes + sizeof(TrackLineBuffer));
    AppendLocked(recorder, kTrackHeaderFirst);
    AppendLocked(recorder, kTrackHeaderSecond);
    file.open.store(true, std::memory_order_release);
    return CreateTrackResult::Created;
}

void RecordFix(Recorder& recorder, Hike& hike, GpsFix& fix, const Settings& settings) {
    bool written = false;
    bool reachedCard = false;
    if (recorder.file.open.load(std::memory_order_acquire) && fix.fixChanged != 0) {
        TrackLineBuffer line;
        std::lock_guard guard(recorder.file.lock);
        written = recorder.file.open.load(std::memory_order_relaxed);  // not closed meanwhile
        if (written) AppendLocked(recorder, FormatTrackLine(fix, line));
        reachedCard = written && !recorder.file.failing;
    }
    // Runs that failed before this line reached the card; one this fix
    // starts and that fails at once waits for a later line.
    const bool retriesDue = reachedCard && recorder.retriesArmed.load(std::memory_order_acquire) > 0;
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
        if ((n + kBackupAOffset) % kBackupPeriod == 0) StartBackup(recorder, hike, settings, BackupVariant::A, false);
        if (n % kBackupPeriod == 0) StartBackup(recorder, hike, settings, BackupVariant::B, false);
        if (retriesDue) StartRetries(recorder, hike, settings);
    }
    fix.fixChanged = 1;
}

void QueuePointLine(Recorder& recorder, std::string line) {
    std::lock_guard guard(recorder.pendingLock);
    recorder.pendingPoints.push_back(std::move(line));
    recorder.pendingCount.store(recorder.pendingPoints.size(), std::memory_order_release);
}

void WritePendingPoints(Recorder& recorder) {
    // Every line and every silent second passes here: nothing is built
    // until a point is waiting.
    if (recorder.pendingCount.load(std::memory_order_acquire) == 0) return;
    if (!recorder.file.open.load(std::memory_order_acquire)) return;
    std::deque<std::string>& lines = recorder.writingPoints;
    {
        std::lock_guard guard(recorder.pendingLock);
        lines.swap(recorder.pendingPoints);
        recorder.pendingCount.store(0, std::memory_order_release);
    }
    std::lock_guard guard(recorder.file.lock);
    for (std::string& line : lines) {
        line += '\n';
        AppendLocked(recorder, line);
    }
    lines.clear();
}

std::size_t PendingPointCount(Recorder& recorder) {
    std::lock_guard guard(recorder.pendingLock);
    return recorder.pendingPoints.size();
}

std::uint32_t RecordedFixCount(const Recorder& recorder) {
    return recorder.recordedFixCount.load(std::memory_order_relaxed);
}

// Lets the runs started so far end, then the backup thread.
static void StopBackups(Recorder& recorder) {
    std::thread thread;
    {
        std::lock_guard guard(recorder.backupLock);
        recorder.backupsStopped = true;
        thread = std::move(recorder.backupThread);
    }
    recorder.backupWake.notify_all();
    if (thread.joinable()) thread.join();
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
    file.nextCheck = {};  // the end goes to a file that is still there
    if (writeEndLine) {
        AppendLocked(recorder, kTrackEnd);
    } else {
        KeepTrackFileInPlace(recorder);
    }
    bool ok = file.backlog.empty();
    if (!ok) {
        bool written = false;  // gathered lines, or one last try
        WriteWholeLines(recorder, file.backlog, written);
        ok = written;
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
        if (!recorder.file.path.empty()) UnlinkIfSame(recorder.file.path, recorder.file.device, recorder.file.inode);
    }
    std::lock_guard guard(recorder.backupLock);
    for (BackupState& backup : recorder.backups) {
        if (!backup.onDisk.empty()) UnlinkIfSame(backup.onDisk, backup.device, backup.inode);
        if (!backup.rollbackNote.empty()) ::unlink(backup.rollbackNote.c_str());
    }
}

void WaitForBackups(Recorder& recorder) {
    std::unique_lock lock(recorder.backupLock);
    recorder.backupWake.wait(lock, [&] {
        return recorder.queueSize == 0 && !recorder.backupRunning && !recorder.buttonsHeld;
    });
}

void FinishRecorder(Recorder& recorder, bool waitForNotice) {
    StopBackups(recorder);
    std::thread notice;
    {
        // The notice thread takes the lock itself to see whether more waits.
        std::lock_guard guard(recorder.noticeLock);
        notice = std::move(recorder.notice);
    }
    if (!notice.joinable()) return;
    if (waitForNotice || !recorder.noticeOpen.load()) {
        notice.join();
    } else {
        notice.detach();  // it ends on its own once answered
    }
}
