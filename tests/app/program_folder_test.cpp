#include "app/program_folder.h"

#include <gtest/gtest.h>

#include <unistd.h>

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
