#include "core/device_path.h"

#include <gtest/gtest.h>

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
            EXPECT_FALSE(host.has_value()) << host->string();
        } else {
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
