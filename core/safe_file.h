// Files the programs write and the small files they read at their start,
// handled so that a planted link, a device, a pipe or a crash can neither
// redirect, block nor half-write them.
#pragma once

#include <sys/types.h>

#include <cstddef>
#include <filesystem>
#include <string>
#include <string_view>

// Writes `bytes` to a new file beside `path`, flushes it to the disk and
// renames it over `path`. A replaced file keeps its access rights, never
// wider; a new one gets 0666 less the umask, as a file opened with "w"
// would. An existing file that is read-only, or that is not a regular file
// (a link, a device, a pipe, a folder), is left alone. Returns false,
// leaving `path` as it was, when any step fails.
bool ReplaceFileContents(const std::filesystem::path& path, std::string_view bytes);

// Writes all of `bytes` to `fd`, again after an interrupted write: false
// when a write fails.
bool WriteAll(int fd, std::string_view bytes);

// Creates `path` for writing, only when nothing of that name exists (a
// link counts, dangling or not): the descriptor, or -1 with errno set.
int CreateNewFile(const std::filesystem::path& path, mode_t mode = 0666);

// A new file beside `target`, named "<target's name>.<pid>.<n>.tmp", made
// as CreateNewFile makes it. `path` is empty and `fd` -1 when none could be
// made.
struct TemporaryFile {
    int fd = -1;
    std::filesystem::path path;
};
TemporaryFile CreateTemporaryBeside(const std::filesystem::path& target, mode_t mode = 0666);

// Whether `name` has the form CreateTemporaryBeside gives the temporaries
// of files named `stem`*: a leftover of a run that was killed.
bool IsTemporaryName(std::string_view name, std::string_view stem);

// Renames `from` to `to` only when `to` does not exist. Where the file
// system cannot say so atomically, a check just before the rename stands in.
bool RenameWithoutReplacing(const std::filesystem::path& from, const std::filesystem::path& to);

// Makes a rename or a creation in `folder` survive a power loss.
void SyncFolder(const std::filesystem::path& folder);

// Reading a small file of the program (settings, names) at its start.
enum class SmallFileRead {
    Read,
    Missing,     // nothing of that name
    NotRegular,  // a device, a pipe, a folder (or a link to one): never opened
    TooLarge,    // more than the limit
    Failed,      // there, but it could not be opened or read
};
inline constexpr std::size_t kSmallFileLimit = 65536;

// Reads the whole file into `bytes` when it is a regular file of at most
// `limit` bytes; `bytes` is cleared otherwise. Never blocks on a pipe.
SmallFileRead ReadSmallFile(const std::filesystem::path& path, std::string& bytes,
                            std::size_t limit = kSmallFileLimit);
