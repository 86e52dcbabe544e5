// Replacing a small file of the program (settings, names) so that it is
// always either the old file or the new one, never half written.
#pragma once

#include <filesystem>
#include <string_view>

// Writes `bytes` to a new file beside `path`, flushes it to the disk and
// renames it over `path`. A replaced file keeps its access rights; a new one
// gets 0666 less the umask, as a file opened with "w" would. An existing file
// that is read-only is left alone. Returns false, leaving `path` as it was,
// when any step fails.
bool ReplaceFileContents(const std::filesystem::path& path, std::string_view bytes);
