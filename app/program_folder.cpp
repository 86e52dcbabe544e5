/*
 * Picks the directory for the program's files by trying candidates in a fixed order and probing
 * each for write access, and can place a copy of ScreenOff.exe there. A requested folder ends the
 * search at once, writable or not. Seeding is a separate call that takes the chosen folder and a
 * source path.
 */
#include "app/program_folder.h"

#include <unistd.h>

bool FolderIsWritable(const std::filesystem::path& folder) {
    std::error_code ec;
    // Creating an entry in a directory needs search permission as well as write permission, hence
    // both flags.
    return std::filesystem::is_directory(folder, ec) && access(folder.c_str(), W_OK | X_OK) == 0;
}

ProgramFolderChoice ChooseProgramFolder(const std::filesystem::path& executable,
                                        const std::optional<std::filesystem::path>& requested,
                                        const std::string& xdgDataHome, const std::string& home) {
    if (requested) {
        std::error_code ec;
        // The error is dropped because the probe on the next line decides the result.
        std::filesystem::create_directories(*requested, ec);
        return {*requested, FolderIsWritable(*requested)};
    }
    const std::filesystem::path beside = executable.parent_path();
    if (!beside.empty() && FolderIsWritable(beside)) return {beside, true};
    std::filesystem::path data;
    // A relative value is passed over in favour of `home`.
    if (!xdgDataHome.empty() && std::filesystem::path(xdgDataHome).is_absolute()) {
        data = std::filesystem::path(xdgDataHome) / "vorneka";
    } else if (!home.empty()) {
        data = std::filesystem::path(home) / ".local" / "share" / "vorneka";
    }
    if (!data.empty()) {
        std::error_code ec;
        std::filesystem::create_directories(data, ec);
        if (FolderIsWritable(data)) return {data, true};
    }
    // Nothing writable: read what is beside the program, and say so.
    return {beside, false};
}

std::filesystem::path InstalledScreenOffProgram(const std::filesystem::path& executable) {
    return executable.parent_path().parent_path() / "share" / "vorneka" / "ScreenOff.exe";
}

bool SeedScreenOffProgram(const std::filesystem::path& programFolder, const std::filesystem::path& installed) {
    std::error_code ec;
    const std::filesystem::path target = programFolder / "ScreenOff.exe";
    // symlink_status does not follow links, so a dangling link named ScreenOff.exe also counts as
    // present.
    if (programFolder.empty() || std::filesystem::exists(programFolder / "VornekaA.cfg", ec) ||
        std::filesystem::exists(std::filesystem::symlink_status(target, ec)) ||
        !std::filesystem::is_regular_file(installed, ec) || !FolderIsWritable(programFolder)) {
        return false;
    }
    return std::filesystem::copy_file(installed, target, ec) && !ec;
}
