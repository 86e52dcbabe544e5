// Where the configuration, names, sound and screen-off files live, and the
// storage root that stands for the device's "\".
//
// A portable copy keeps its files beside the executable, as on the device:
// one run from its build folder, or from a folder marked portable (a file
// named "portable" beside the executable). Every other copy is installed and
// writes nothing beside itself: its program folder is $XDG_CONFIG_HOME/vorneka
// (~/.config/vorneka), into which what an earlier version kept in
// $XDG_DATA_HOME/vorneka (~/.local/share/vorneka) is moved once. A folder
// named on the command line wins.
#pragma once

#include <filesystem>
#include <optional>
#include <string>

// The environment's values (empty when unset).
struct FolderEnvironment {
    std::string xdgConfigHome, xdgDataHome, home;
};
FolderEnvironment ProcessFolderEnvironment();

struct ProgramFolderChoice {
    std::filesystem::path folder;     // empty when none could be found
    bool writable = false;            // the files can be (re)written there
    std::filesystem::path movedFrom;  // an earlier version's folder moved to `folder` just now
};

// True when the executable in `folder` runs as a portable copy.
bool RunsPortable(const std::filesystem::path& folder);

// `executable` is the program's full path. Makes the per-user folder, and
// moves an earlier version's into it, when it is chosen.
ProgramFolderChoice ChooseProgramFolder(const std::filesystem::path& executable,
                                        const std::optional<std::filesystem::path>& requested,
                                        const FolderEnvironment& environment);

// The same choice without making or moving anything: for a tool that only
// looks there (the port links of the recorder).
std::filesystem::path ProgramFolderPath(const std::filesystem::path& executable, const FolderEnvironment& environment);

// True when a file can be created in `folder`.
bool FolderIsWritable(const std::filesystem::path& folder);

struct StorageRootChoice {
    std::filesystem::path folder;
    bool made = false;  // it did not exist and was made just now
};
// The default storage root: "Vorneka" in the user's documents folder
// (`documents`, Qt's documents location; ~/Documents when it is unknown),
// made when it is missing.
StorageRootChoice ChooseStorageRoot(const std::filesystem::path& documents, const std::string& home);

// The screen-off program an installed copy ships: <prefix>/share/vorneka/
// ScreenOff.exe beside <prefix>/bin of `executable`.
std::filesystem::path InstalledScreenOffProgram(const std::filesystem::path& executable);

// Gives a program folder on its first start (no configuration file yet) the
// installed screen-off program, when it has none. A user who removed it later
// keeps it removed. True when it was copied.
bool SeedScreenOffProgram(const std::filesystem::path& programFolder, const std::filesystem::path& installed);
