#include "core/safe_file.h"

#include <fcntl.h>
#include <stdio.h>
#include <sys/stat.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <string>

bool WriteAll(int fd, std::string_view bytes) {
    while (!bytes.empty()) {
        const ssize_t n = ::write(fd, bytes.data(), bytes.size());
        if (n < 0) {
            if (errno == EINTR) continue;
            return false;
        }
        bytes.remove_prefix(static_cast<std::size_t>(n));
    }
    return true;
}

namespace {

std::filesystem::path FolderOf(const std::filesystem::path& path) {
    return path.has_parent_path() ? path.parent_path() : std::filesystem::path(".");
}

}  // namespace

int CreateNewFile(const std::filesystem::path& path, mode_t mode) {
    // O_EXCL refuses any existing name, a link included, and O_NOFOLLOW says
    // so explicitly for the file systems that need it.
    return ::open(path.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, mode);
}

TemporaryFile CreateTemporaryBeside(const std::filesystem::path& target, mode_t mode) {
    static std::atomic<unsigned> serial{0};
    const std::filesystem::path folder = FolderOf(target);
    for (int attempt = 0; attempt < 100; ++attempt) {
        std::filesystem::path temporary = folder / (target.filename().string() + "." + std::to_string(::getpid()) +
                                                    "." + std::to_string(serial.fetch_add(1)) + ".tmp");
        const int fd = CreateNewFile(temporary, mode);
        if (fd >= 0) return {fd, std::move(temporary)};
        if (errno != EEXIST) break;
    }
    return {};
}

bool IsTemporaryName(std::string_view name, std::string_view stem) {
    if (!name.starts_with(stem) || !name.ends_with(".tmp")) return false;
    // "<name>.<pid>.<n>.tmp": two runs of digits before ".tmp".
    std::string_view rest = name.substr(0, name.size() - 4);
    for (int part = 0; part < 2; ++part) {
        const std::size_t dot = rest.rfind('.');
        if (dot == std::string_view::npos || dot + 1 == rest.size()) return false;
        for (const char c : rest.substr(dot + 1)) {
            if (c < '0' || c > '9') return false;
        }
        rest = rest.substr(0, dot);
    }
    return rest.size() >= stem.size();
}

bool RenameWithoutReplacing(const std::filesystem::path& from, const std::filesystem::path& to) {
    if (::renameat2(AT_FDCWD, from.c_str(), AT_FDCWD, to.c_str(), RENAME_NOREPLACE) == 0) return true;
    if (errno != EINVAL && errno != ENOSYS) return false;
    struct stat there {};
    if (::lstat(to.c_str(), &there) == 0 || errno != ENOENT) {
        errno = EEXIST;
        return false;
    }
    return ::rename(from.c_str(), to.c_str()) == 0;
}

void SyncFolder(const std::filesystem::path& folder) {
    const int dir = ::open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (dir >= 0) {
        ::fsync(dir);
        ::close(dir);
    }
}

bool ReplaceFileContents(const std::filesystem::path& path, std::string_view bytes) {
    // lstat, not stat: the rights and the kind are those of the name itself,
    // so that a link to a device lends neither its mode nor its contents.
    struct stat current {};
    const bool exists = ::lstat(path.c_str(), &current) == 0;
    if (!exists && errno != ENOENT) return false;
    if (exists) {
        if (!S_ISREG(current.st_mode)) return false;
        // A read-only file is the user's choice: the rename of a new file
        // over it would still succeed, so it is asked for here, by its mode
        // bits too (the superuser may write any file).
        if ((current.st_mode & (S_IWUSR | S_IWGRP | S_IWOTH)) == 0 || ::access(path.c_str(), W_OK) != 0) return false;
    }
    // A replacement starts private and gets the old rights once written, so
    // that it is never readable by more users than the old file was.
    TemporaryFile temporary = CreateTemporaryBeside(path, exists ? 0600 : 0666);
    if (temporary.fd < 0) return false;
    bool written = WriteAll(temporary.fd, bytes);
    if (written && exists) written = ::fchmod(temporary.fd, current.st_mode & 0777) == 0;
    written = written && ::fsync(temporary.fd) == 0;
    written = ::close(temporary.fd) == 0 && written;
    if (written && ::rename(temporary.path.c_str(), path.c_str()) == 0) {
        SyncFolder(FolderOf(path));
        return true;
    }
    ::unlink(temporary.path.c_str());
    return false;
}

SmallFileRead ReadSmallFile(const std::filesystem::path& path, std::string& bytes, std::size_t limit) {
    bytes.clear();
    // The kind is asked before opening: opening a pipe can block and opening
    // a device can act on it.
    struct stat info {};
    if (::stat(path.c_str(), &info) != 0) return errno == ENOENT ? SmallFileRead::Missing : SmallFileRead::Failed;
    if (!S_ISREG(info.st_mode)) return SmallFileRead::NotRegular;
    if (static_cast<std::uintmax_t>(info.st_size) > limit) return SmallFileRead::TooLarge;
    const int fd = ::open(path.c_str(), O_RDONLY | O_NONBLOCK | O_NOCTTY | O_CLOEXEC);
    if (fd < 0) return errno == ENOENT ? SmallFileRead::Missing : SmallFileRead::Failed;
    // The name may have been swapped between the look and the open.
    SmallFileRead result = SmallFileRead::Read;
    if (::fstat(fd, &info) != 0) {
        result = SmallFileRead::Failed;
    } else if (!S_ISREG(info.st_mode)) {
        result = SmallFileRead::NotRegular;
    } else {
        // One byte past the limit tells a file that grew since.
        std::string read(limit + 1, '\0');
        std::size_t used = 0;
        while (used < read.size()) {
            const ssize_t n = ::read(fd, read.data() + used, read.size() - used);
            if (n < 0 && errno == EINTR) continue;
            if (n < 0) {
                result = SmallFileRead::Failed;
                break;
            }
            if (n == 0) break;
            used += static_cast<std::size_t>(n);
        }
        if (result == SmallFileRead::Read && used > limit) result = SmallFileRead::TooLarge;
        if (result == SmallFileRead::Read) {
            read.resize(used);
            bytes = std::move(read);
        }
    }
    ::close(fd);
    return result;
}
