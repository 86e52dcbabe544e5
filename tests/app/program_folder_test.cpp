#include "app/program_folder.h"

#include <gtest/gtest.h>

#include <unistd.h>

#include <fstream>

TEST(ProgramFolder, BesideTheProgramOrThePerUserFolder) {
    const auto base = std::filesystem::path(VORNEKA_BINARY_DIR) / ("program-folder-" + std::to_string(getpid()));
    std::filesystem::remove_all(base);
    std::filesystem::create_directories(base / "portable");
    // A portable copy keeps its files beside it.
    ProgramFolderChoice c = ChooseProgramFolder(base / "portable" / "vorneka", std::nullopt, "", "");
    EXPECT_EQ(c.folder, base / "portable");
    EXPECT_TRUE(c.writable);
    // A folder that cannot be written (an installed program): the XDG data folder.
    c = ChooseProgramFolder(base / "missing" / "vorneka", std::nullopt, (base / "xdg").string(), "/nonexistent");
    EXPECT_EQ(c.folder, base / "xdg" / "vorneka");
    EXPECT_TRUE(std::filesystem::is_directory(c.folder));
    // Without XDG_DATA_HOME: ~/.local/share/vorneka.
    c = ChooseProgramFolder(base / "missing" / "vorneka", std::nullopt, "", (base / "home").string());
    EXPECT_EQ(c.folder, base / "home" / ".local" / "share" / "vorneka");
    // A relative XDG_DATA_HOME is ignored, as the convention says.
    c = ChooseProgramFolder(base / "missing" / "vorneka", std::nullopt, "relative", (base / "home").string());
    EXPECT_EQ(c.folder, base / "home" / ".local" / "share" / "vorneka");
    // A named folder wins.
    c = ChooseProgramFolder(base / "portable" / "vorneka", base / "named", "", "");
    EXPECT_EQ(c.folder, base / "named");
    EXPECT_TRUE(c.writable);
    // Nothing writable: said, not hidden.
    if (geteuid() != 0) {  // root may write anywhere
        c = ChooseProgramFolder("/proc/vorneka", std::nullopt, "", "");
        EXPECT_FALSE(c.writable);
    }
    std::filesystem::remove_all(base);
}

TEST(ProgramFolder, AFirstStartGetsTheInstalledScreenOffProgramOnce) {
    const auto base = std::filesystem::path(VORNEKA_BINARY_DIR) / ("screenoff-seed-" + std::to_string(getpid()));
    std::filesystem::remove_all(base);
    const auto installed = base / "usr" / "share" / "vorneka" / "ScreenOff.exe";
    std::filesystem::create_directories(installed.parent_path());
    std::ofstream(installed) << "#!/bin/sh\n";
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
    std::filesystem::remove(folder / "ScreenOff.exe");
    EXPECT_FALSE(SeedScreenOffProgram(folder, installed));
    EXPECT_FALSE(std::filesystem::exists(folder / "ScreenOff.exe"));
    // Nothing installed (a portable copy in the build tree): nothing to copy.
    EXPECT_FALSE(SeedScreenOffProgram(base / "other", base / "none" / "ScreenOff.exe"));
    std::filesystem::remove_all(base);
}
