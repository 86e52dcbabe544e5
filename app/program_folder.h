// Where the configuration, names, sound and screen-off files live.
//
// The folder of the executable, as on the device, so that a portable copy
// keeps its files beside it. An installed program (its folder not writable,
// e.g. /usr/bin) uses a per-user data folder instead: $XDG_DATA_HOME/vorneka,
// or ~/.local/share/vorneka. A folder named on the command line wins.
#pragma once

#include <filesystem>
#include <optional>
#include <string>

struct ProgramFolderChoice {
    std::filesystem::path folder;  // empty when none could be found
    bool writable = false;         // the files can be (re)written there
};

// `executable` is the program's full path; `xdgDataHome` and `home` are the
// environment's values (empty when unset). Creates the per-user folder when
// it is chosen.
ProgramFolderChoice ChooseProgramFolder(const std::filesystem::path& executable,
                                        const std::optional<std::filesystem::path>& requested,
                                        const std::string& xdgDataHome, const std::string& home);

// True when a file can be created in `folder`.
bool FolderIsWritable(const std::filesystem::path& folder);

// The screen-off program an installed copy ships: <prefix>/share/vorneka/
// ScreenOff.exe beside <prefix>/bin of `executable`.
std::filesystem::path InstalledScreenOffProgram(const std::filesystem::path& executable);

// Gives a program folder on its first start (no configuration file yet) the
// installed screen-off program, when it has none. A user who removed it later
// keeps it removed. True when it was copied.
bool SeedScreenOffProgram(const std::filesystem::path& programFolder, const std::filesystem::path& installed);
