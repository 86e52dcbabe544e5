/*
 * Checks how names in the device's backslash form become host paths below a storage root. A device
 * path may hold one folder at most and a file name; anything that could lead elsewhere yields no
 * path at all. The last test works on real folders, because matching without regard to case
 * depends on what exists on disk.
 */
#include "core/device_path.h"

#include <gtest/gtest.h>

#include <unistd.h>

#include <filesystem>
#include <fstream>

// The root is itself a backslash, so it must not get a second one in front of the file name.
TEST(DevicePath, BuildsTheDeviceFormOfAFileInTheStorageFolder) {
    EXPECT_EQ(DevicePathInFolder(u"\\", u"Vorneka-200903122135.bxt"), u"\\Vorneka-200903122135.bxt");
    EXPECT_EQ(DevicePathInFolder(u"Storage Card", u"Vorneka-200903122135.bxt"),
              u"\\Storage Card\\Vorneka-200903122135.bxt");
}

TEST(DevicePath, MapsBelowTheStorageRootAndRefusesEverythingElse) {
    const std::filesystem::path root = "/home/hiker";
    struct Case {
        const char16_t* device;
        const char* host;  // nullptr: refused
    };
    // The refused rows cover dot names, two folders in a row, a forward slash hidden in a name,
    // empty names at either end, and a missing leading backslash.
    static const Case cases[] = {
        {u"\\Vorneka-200903122135.bxt", "/home/hiker/Vorneka-200903122135.bxt"},
        {u"\\Storage Card\\Bex10A-200903122135.bxt", "/home/hiker/Storage Card/Bex10A-200903122135.bxt"},
        {u"\\산행\\Vorneka-1.bxt", "/home/hiker/산행/Vorneka-1.bxt"},
        {u"\\..\\Vorneka-1.bxt", nullptr},
        {u"\\a\\b\\Vorneka-1.bxt", nullptr},
        {u"\\a/..\\Vorneka-1.bxt", nullptr},
        {u"\\.\\x.bxt", nullptr},
        {u"\\\\x.bxt", nullptr},
        {u"\\a\\", nullptr},
        {u"x.bxt", nullptr},
        {u"", nullptr},
        {u"\\..", nullptr},
    };
    for (const Case& c : cases) {
        const auto host = HostPathFromDevicePath(root, c.device);
        if (c.host == nullptr) {
            // The streamed text is evaluated only if the expectation fails, which is when there is
            // a value to read.
            EXPECT_FALSE(host.has_value()) << host->string();
        } else {
            // This has to stop the test, since the next line reads the value.
            ASSERT_TRUE(host.has_value());
            EXPECT_EQ(host->string(), c.host);
        }
    }
    EXPECT_EQ(HostFolder(root, u"\\"), root);
    EXPECT_EQ(HostFolder(root, u"Storage Card"), root / "Storage Card");
    EXPECT_FALSE(HostFolder(root, u".."));
    EXPECT_FALSE(HostFolder(root, u"a\\b"));
    EXPECT_FALSE(IsStorageFolderName(u""));
    EXPECT_TRUE(IsStorageFolderName(u"My..Trip"));  // one harmless name
}

// The device ignores the case of letters in folder names: a configured
// "storage card" is the "Storage Card" that is there, an exact match wins,
// and a folder that is not there keeps its configured name.
TEST(DevicePath, TheStorageFolderIsFoundIgnoringCase) {
    // The process number keeps test runs that overlap out of each other's folders.
    const std::filesystem::path root =
        std::filesystem::temp_directory_path() / ("vorneka-case-" + std::to_string(::getpid()));
    std::filesystem::remove_all(root);
    std::filesystem::create_directories(root / "Storage Card");
    // Having both "maps" and "Maps" needs a file system that tells upper and lower case apart.
    std::filesystem::create_directories(root / "maps");
    std::filesystem::create_directories(root / "Maps");
    std::ofstream(root / "Card") << "a file, not a folder";
    EXPECT_EQ(HostFolder(root, u"storage card"), root / "Storage Card");
    EXPECT_EQ(HostPathFromDevicePath(root, u"\\STORAGE CARD\\Vorneka-1.bxt"), root / "Storage Card" / "Vorneka-1.bxt");
    EXPECT_EQ(HostFolder(root, u"Maps"), root / "Maps");
    EXPECT_EQ(HostFolder(root, u"maps"), root / "maps");
    // "Card" exists only as a file, so it does not count as a match and the configured spelling is
    // kept.
    EXPECT_EQ(HostFolder(root, u"card"), root / "card");
    EXPECT_EQ(HostFolder(root, u"Gone"), root / "Gone");
    std::filesystem::remove_all(root);
}
