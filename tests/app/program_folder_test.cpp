/*
 * Checks where the program keeps its own files and the user's, using real folder trees made under
 * the build directory. The executable's path and the environment are handed in as plain values, so
 * the tests work on a made-up home folder. Calls on the same tree build on each other: a first
 * call may create or move a folder, and the next one must find that done and report nothing new.
 */
#include "app/program_folder.h"

#include <gtest/gtest.h>

#include <unistd.h>

#include <fstream>

namespace {

// The process id separates runs that share a build directory. Leftovers go first, since the tests
// count on folders that are missing or empty; each caller removes the tree as its last step.
std::filesystem::path FreshBase(const std::string& name) {
    const auto base = std::filesystem::path(VORNEKA_BINARY_DIR) / (name + "-" + std::to_string(getpid()));
    std::filesystem::remove_all(base);
    std::filesystem::create_directories(base);
    return base;
}

}  // namespace

TEST(ProgramFolder, PortableOnlyFromABuildFolderOrOneMarkedSo) {
    const auto base = FreshBase("program-folder");
    namespace fs = std::filesystem;
    fs::create_directories(base / "build" / "CMakeFiles");
    fs::create_directories(base / "marked");
    std::ofstream(base / "marked" / "portable");
    fs::create_directories(base / "writable");  // like /usr/bin to root: writable, yet not portable
    // The three strings are the configuration, data and home folders, in that order.
    const FolderEnvironment env{(base / "config").string(), "", (base / "home").string()};
    // Legend: the executable's folder, the program folder chosen.
    const std::pair<fs::path, fs::path> cases[] = {
        {base / "build", base / "build"},
        {base / "marked", base / "marked"},
        {base / "writable", base / "config" / "vorneka"},
        {base / "missing", base / "config" / "vorneka"},
    };
    for (const auto& [beside, expected] : cases) {
        // No executable is created, so the answer has to come from the folder in its path and not
        // from the file.
        const ProgramFolderChoice c = ChooseProgramFolder(beside / "vorneka", std::nullopt, env);
        EXPECT_EQ(c.folder, expected) << beside;
        EXPECT_EQ(ProgramFolderPath(beside / "vorneka", env), expected) << beside;
        EXPECT_TRUE(c.writable) << beside;
        EXPECT_TRUE(c.movedFrom.empty());
    }
    EXPECT_TRUE(fs::is_empty(base / "writable"));
    // XDG_CONFIG_HOME unset or relative (which the convention ignores): ~/.config/vorneka.
    for (const char* config : {"", "relative"}) {
        const ProgramFolderChoice c =
            ChooseProgramFolder(base / "writable" / "vorneka", std::nullopt, {config, "", (base / "home").string()});
        EXPECT_EQ(c.folder, base / "home" / ".config" / "vorneka") << config;
    }
    // A named folder wins, portable or not.
    EXPECT_EQ(ChooseProgramFolder(base / "build" / "vorneka", base / "named", env).folder, base / "named");
    // No home to keep the files in: what is beside the program is read, nothing written there.
    const ProgramFolderChoice homeless = ChooseProgramFolder(base / "writable" / "vorneka", std::nullopt, {});
    EXPECT_EQ(homeless.folder, base / "writable");
    // The folder itself does take writes. The flag says whether the program may keep files there,
    // which the disk alone cannot tell.
    EXPECT_FALSE(homeless.writable);
    fs::remove_all(base);
}

TEST(ProgramFolder, AnEarlierVersionsFolderIsMovedOnceLinksAndAll) {
    namespace fs = std::filesystem;
    const auto base = FreshBase("program-folder-move");
    const fs::path home = base / "home", earlier = home / ".local" / "share" / "vorneka";
    fs::create_directories(earlier);
    std::ofstream(earlier / "VornekaA.cfg") << "COM1:,4800,1,0,1,1,1,5,1,\\,E";
    // The target need not exist. The move has to carry the link as a link, since following it
    // would look for a device; is_symlink below examines the link itself.
    fs::create_symlink("/dev/ttyUSB0", earlier / "COM1:");
    const FolderEnvironment env{"", "", home.string()};
    fs::create_directories(home / ".config" / "vorneka");  // empty: nothing in the way

    ProgramFolderChoice c = ChooseProgramFolder(base / "usr" / "bin" / "vorneka", std::nullopt, env);
    const fs::path now = home / ".config" / "vorneka";
    EXPECT_EQ(c.folder, now);
    EXPECT_EQ(c.movedFrom, earlier);
    EXPECT_TRUE(fs::is_regular_file(now / "VornekaA.cfg"));
    EXPECT_TRUE(fs::is_symlink(now / "COM1:"));
    EXPECT_FALSE(fs::exists(earlier));
    // Told once: the next start finds nothing to move.
    EXPECT_TRUE(ChooseProgramFolder(base / "usr" / "bin" / "vorneka", std::nullopt, env).movedFrom.empty());

    // A folder in both places: the new one is used, the old one left alone.
    const fs::path data = base / "data";
    fs::create_directories(data / "vorneka");
    // The data folder now comes from the second string instead of ~/.local/share. The new folder
    // holds the files moved above, so unlike the empty one at the start it stops a move.
    c = ChooseProgramFolder(base / "usr" / "bin" / "vorneka", std::nullopt, {"", data.string(), home.string()});
    EXPECT_EQ(c.folder, now);
    EXPECT_TRUE(c.movedFrom.empty());
    EXPECT_TRUE(fs::is_directory(data / "vorneka"));
    fs::remove_all(base);
}

TEST(StorageRoot, AFolderOfItsOwnInTheDocumentsMadeOnce) {
    namespace fs = std::filesystem;
    const auto base = FreshBase("storage-root");
    // Dokumente does not exist yet, so the missing parent is made along with the folder. made is
    // true for the call that creates it, and the repeat below gives false.
    StorageRootChoice c = ChooseStorageRoot(base / "Dokumente", "");
    EXPECT_EQ(c.folder, base / "Dokumente" / "Vorneka");
    EXPECT_TRUE(c.made);
    EXPECT_TRUE(fs::is_directory(c.folder));
    EXPECT_FALSE(ChooseStorageRoot(base / "Dokumente", "").made);
    // Documents unknown: ~/Documents.
    c = ChooseStorageRoot("", (base / "home").string());
    EXPECT_EQ(c.folder, base / "home" / "Documents" / "Vorneka");
    fs::remove_all(base);
}

TEST(ProgramFolder, AFirstStartGetsTheInstalledScreenOffProgramOnce) {
    const auto base = std::filesystem::path(VORNEKA_BINARY_DIR) / ("screenoff-seed-" + std::to_string(getpid()));
    std::filesystem::remove_all(base);
    const auto installed = base / "usr" / "share" / "vorneka" / "ScreenOff.exe";
    std::filesystem::create_directories(installed.parent_path());
    std::ofstream(installed) << "#!/bin/sh\n";
    // A file written by ofstream has no execute bit, so it is set here for the check below that
    // the copy keeps it.
    std::filesystem::permissions(installed, std::filesystem::perms::owner_all);
    EXPECT_EQ(InstalledScreenOffProgram(base / "usr" / "bin" / "vorneka"), installed);

    const auto folder = base / "data" / "vorneka";
    std::filesystem::create_directories(folder);
    EXPECT_TRUE(SeedScreenOffProgram(folder, installed));
    EXPECT_EQ(std::filesystem::status(folder / "ScreenOff.exe").permissions() & std::filesystem::perms::owner_exec,
              std::filesystem::perms::owner_exec);
    EXPECT_FALSE(SeedScreenOffProgram(folder, installed));  // already there

    // Removed by the user after the first start: it stays removed.
    std::ofstream(folder / "VornekaA.cfg") << "COM1:,4800,1,0,1,1,1,5,1,\\,E";
    // The settings file written just above is the sign of an earlier start: without it the folder
    // got its copy, with it a missing program is not put back.
    std::filesystem::remove(folder / "ScreenOff.exe");
    EXPECT_FALSE(SeedScreenOffProgram(folder, installed));
    EXPECT_FALSE(std::filesystem::exists(folder / "ScreenOff.exe"));
    // Nothing installed (a portable copy in the build tree): nothing to copy.
    EXPECT_FALSE(SeedScreenOffProgram(base / "other", base / "none" / "ScreenOff.exe"));
    std::filesystem::remove_all(base);
}
