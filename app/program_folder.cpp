#include "app/program_folder.h"

#include <unistd.h>

#include <cstdlib>

namespace fs = std::filesystem;

namespace {

std::string Env(const char* name) {
    const char* value = std::getenv(name);
    return value ? std::string(value) : std::string();
}

// $VARIABLE/vorneka, or ~/fallback/vorneka when the variable is unset or
// relative, as the XDG convention says; empty without a home.
fs::path XdgFolder(const std::string& variable, const std::string& home, const char* fallback) {
    if (!variable.empty() && fs::path(variable).is_absolute()) return fs::path(variable) / "vorneka";
    if (home.empty()) return {};
    return fs::path(home) / fallback / "vorneka";
}

// Moves `from` to `to` (whose parent exists): renamed, or copied and then
// removed when they are on different file systems. Links (a port linked as
// COM1:) stay links. False, and `from` untouched, when it cannot be done.
bool MoveFolder(const fs::path& from, const fs::path& to) {
    std::error_code ec;
    fs::rename(from, to, ec);
    if (!ec) return true;
    fs::copy(from, to, fs::copy_options::recursive | fs::copy_options::copy_symlinks, ec);
    if (ec) {
        fs::remove_all(to, ec);
        return false;
    }
    fs::remove_all(from, ec);
    return true;
}

}  // namespace

FolderEnvironment ProcessFolderEnvironment() {
    return {Env("XDG_CONFIG_HOME"), Env("XDG_DATA_HOME"), Env("HOME")};
}

bool FolderIsWritable(const fs::path& folder) {
    std::error_code ec;
    return fs::is_directory(folder, ec) && access(folder.c_str(), W_OK | X_OK) == 0;
}

bool RunsPortable(const fs::path& folder) {
    std::error_code ec;
    // Every folder CMake builds into has its CMakeFiles.
    return !folder.empty() &&
           (fs::is_directory(folder / "CMakeFiles", ec) || fs::is_regular_file(folder / "portable", ec));
}

fs::path ProgramFolderPath(const fs::path& executable, const FolderEnvironment& environment) {
    const fs::path beside = executable.parent_path();
    if (RunsPortable(beside)) return beside;
    const fs::path config = XdgFolder(environment.xdgConfigHome, environment.home, ".config");
    return config.empty() ? beside : config;
}

ProgramFolderChoice ChooseProgramFolder(const fs::path& executable, const std::optional<fs::path>& requested,
                                        const FolderEnvironment& environment) {
    std::error_code ec;
    if (requested) {
        fs::create_directories(*requested, ec);
        return {*requested, FolderIsWritable(*requested), {}};
    }
    const fs::path beside = executable.parent_path();
    if (RunsPortable(beside)) return {beside, FolderIsWritable(beside), {}};
    const fs::path folder = ProgramFolderPath(executable, environment);
    // No home to keep them in: read what is beside the program, write nothing there.
    if (folder == beside) return {beside, false, {}};

    ProgramFolderChoice choice{folder, false, {}};
    const fs::path earlier = XdgFolder(environment.xdgDataHome, environment.home, ".local/share");
    // An empty folder (made by hand, or for a port link) holds nothing to keep.
    if (fs::is_directory(folder, ec) && fs::is_empty(folder, ec)) fs::remove(folder, ec);
    if (!earlier.empty() && earlier != folder && !fs::exists(fs::symlink_status(folder, ec)) &&
        fs::is_directory(earlier, ec)) {
        fs::create_directories(folder.parent_path(), ec);
        if (MoveFolder(earlier, folder)) {
            choice.movedFrom = earlier;
        } else if (FolderIsWritable(earlier)) {
            // Kept where it is rather than started afresh without the user's files.
            return {earlier, true, {}};
        }
    }
    fs::create_directories(folder, ec);
    choice.writable = FolderIsWritable(folder);
    return choice;
}

StorageRootChoice ChooseStorageRoot(const fs::path& documents, const std::string& home) {
    std::error_code ec;
    const fs::path base = !documents.empty() ? documents : !home.empty() ? fs::path(home) / "Documents" : fs::current_path(ec);
    StorageRootChoice choice{base / "Vorneka", false};
    if (!fs::is_directory(choice.folder, ec)) choice.made = fs::create_directories(choice.folder, ec) && !ec;
    return choice;
}

fs::path InstalledScreenOffProgram(const fs::path& executable) {
    return executable.parent_path().parent_path() / "share" / "vorneka" / "ScreenOff.exe";
}

bool SeedScreenOffProgram(const fs::path& programFolder, const fs::path& installed) {
    std::error_code ec;
    const fs::path target = programFolder / "ScreenOff.exe";
    if (programFolder.empty() || fs::exists(programFolder / "VornekaA.cfg", ec) ||
        fs::exists(fs::symlink_status(target, ec)) || !fs::is_regular_file(installed, ec) ||
        !FolderIsWritable(programFolder)) {
        return false;
    }
    return fs::copy_file(installed, target, ec) && !ec;
}
