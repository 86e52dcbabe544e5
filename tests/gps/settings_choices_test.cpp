/*
 * Checks how stored settings map to the entries of the choice lists and back: intervals, port
 * names, speeds and storage folders. A stored value that no entry matches must still land on a
 * defined entry, so exact matches are paired with near misses such as a wrong case or a missing
 * colon. The port and folder tests build real files, links and folders in a temporary folder, pass
 * its path to the functions and compare the results, including the Korean entry texts.
 */
#include "gps/settings_choices.h"

#include <gtest/gtest.h>

#include <unistd.h>

#include <filesystem>
#include <fstream>

namespace {

struct TempFolder {
    std::filesystem::path path;
    TempFolder() {
        // mkdtemp replaces the X characters in place, so the pattern has to be a writable array
        // and not a pointer to a literal.
        char pattern[] = "/tmp/vorneka-choices-XXXXXX";
        path = ::mkdtemp(pattern);
    }
    // remove_all deletes symbolic links themselves and does not follow them, so link targets
    // outside the folder survive.
    ~TempFolder() { std::filesystem::remove_all(path); }
};

}  // namespace

TEST(SettingsChoices, IntervalValueToEntryAndBack) {
    // Legend: configured value, the entry shown, the value that entry saves.
    struct Case {
        int value, entry, saved;
    };
    static const Case kCases[] = {
        {1, 0, 1},    {3, 1, 3},                 // the two small entries
        {5, 2, 5},    {7, 2, 5},                 // 7 / 5 + 1 = 2: shows "5", saved as 5
        {10, 3, 10},  {14, 3, 10}, {15, 4, 15},  // integer division within 5 .. 30
        {25, 6, 25},  {29, 6, 25}, {30, 7, 30},
        {60, 8, 60},
        {2, 1, 3},    {0, 1, 3},   {4, 1, 3},    // not in a range: entry 1, "3"
        {31, 1, 3},   {59, 1, 3},  {61, 1, 3},   {65535, 1, 3},
    };
    // Showing a value and saving it unchanged passes through both functions and may lose detail:
    // 29 gives 29 / 5 + 1 = 6, and entry 6 saves 25.
    for (const Case& c : kCases) {
        EXPECT_EQ(IntervalEntryFor(c.value), c.entry) << "value " << c.value;
        EXPECT_EQ(IntervalValueFor(IntervalEntryFor(c.value)), c.saved) << "value " << c.value;
    }
    // Every entry saves the number it shows.
    for (int entry = 0; entry < static_cast<int>(kIntervalValues.size()); ++entry)
        EXPECT_EQ(IntervalValueFor(entry), kIntervalValues[static_cast<std::size_t>(entry)]) << entry;
    // The two directions fall back differently: an unmatched value goes to entry 1, which saves 3,
    // while entry -1 saves 60.
    EXPECT_EQ(IntervalValueFor(-1), 60);  // no selection
    EXPECT_EQ(IntervalValueFor(9), 60);
}

TEST(SettingsChoices, PortAndSpeedEntriesFallBackToTheSecond) {
    EXPECT_EQ(PortEntryFor(u"COM1:"), 0);
    EXPECT_EQ(PortEntryFor(u"COM9:"), 8);
    EXPECT_EQ(PortEntryFor(u"GPSD:"), 9);
    EXPECT_EQ(PortEntryFor(u"com1:"), kFallbackPortEntry);  // exact comparison
    EXPECT_EQ(PortEntryFor(u"COM1"), kFallbackPortEntry);
    EXPECT_EQ(PortEntryFor(u""), kFallbackPortEntry);
    EXPECT_EQ(SpeedEntryFor(4800), 0);
    EXPECT_EQ(SpeedEntryFor(38400), 3);
    EXPECT_EQ(SpeedEntryFor(0), kFallbackSpeedEntry);
    EXPECT_EQ(SpeedEntryFor(115200), kFallbackSpeedEntry);
}

TEST(SettingsChoices, EachPortSaysWhereItLeadsAndWhetherThatIsThere) {
    TempFolder program;
    const std::filesystem::path device = program.path / "pty";
    // An empty regular file is enough to count as present; the target need not be a terminal.
    std::ofstream(device) << "";
    std::filesystem::create_symlink(device, program.path / "COM1:");
    // The target is never created. The dangling link must still win over a built-in device and be
    // reported as absent.
    std::filesystem::create_symlink(program.path / "gone", program.path / "COM2:");

    const PortDescription linked = DescribePort(u"COM1:", program.path, false);
    EXPECT_EQ(linked.route, PortRoute::ProgramFolderLink);
    EXPECT_EQ(linked.where, device.string());
    EXPECT_TRUE(linked.present);
    // The tab separates the port name from its description, which is what lets PortNameOfEntry
    // recover the name below.
    EXPECT_EQ(PortEntryText(u"COM1:", linked), u"COM1:\t링크 → " + device.u16string() + u" (있음)");

    const PortDescription dangling = DescribePort(u"COM2:", program.path, false);
    EXPECT_EQ(dangling.route, PortRoute::ProgramFolderLink);
    EXPECT_FALSE(dangling.present);

    const PortDescription builtIn = DescribePort(u"COM3:", program.path, false);
    EXPECT_EQ(builtIn.route, PortRoute::BuiltInDevice);
    EXPECT_EQ(builtIn.where, "/dev/rfcomm0");
    // Whether /dev/rfcomm0 exists depends on the machine running the test, so the expected text
    // follows the reported presence.
    EXPECT_EQ(PortEntryText(u"COM3:", builtIn),
              builtIn.present ? u"COM3:\t/dev/rfcomm0 (있음)" : u"COM3:\t/dev/rfcomm0 (없음)");

    const PortDescription gpsd = DescribePort(u"GPSD:", program.path, true);
    EXPECT_EQ(gpsd.route, PortRoute::Gpsd);
    EXPECT_EQ(PortEntryText(u"GPSD:", gpsd), u"GPSD:\tgpsd 127.0.0.1:2947 (있음)");

    // The configuration keeps the name alone.
    for (const std::u16string_view name : kPortNames)
        EXPECT_EQ(PortNameOfEntry(PortEntryText(name, DescribePort(name, program.path, false))), name);
}

TEST(SettingsChoices, FolderListHoldsTheRootAndTheFoldersDirectlyBelowIt) {
    TempFolder root;
    // The last three names must not be listed: a hidden folder, one whose comma would split the
    // settings line, and one with a character outside the code page.
    for (const char* name : {"Storage Card", "산행", "alpha", "Beta", ".hidden", "a,b", "x😀"})
        std::filesystem::create_directory(root.path / name);
    std::filesystem::create_directories(root.path / "alpha" / "deeper");
    std::ofstream(root.path / "file.bxt") << "";
    std::filesystem::create_directory_symlink(root.path / "Beta", root.path / "link-to-beta");
    std::filesystem::create_directory(root.path / std::string(96, 'n'));  // cut when read back
    std::filesystem::create_directory(root.path / std::string(95, 'k'));

    // The root comes first and the rest ignores case, since a plain byte order would put "Beta"
    // before "alpha". The link to a folder counts as a folder; "deeper", the plain file and the
    // 96-character name are left out, while 95 characters still fit.
    const std::vector<std::u16string> expected{
        u"\\", u"alpha", u"Beta", std::u16string(95, u'k'), u"link-to-beta", u"Storage Card", u"산행"};
    EXPECT_EQ(StorageFolderEntries(root.path), expected);

    EXPECT_TRUE(StorageFolderExists(root.path, u"\\"));
    EXPECT_TRUE(StorageFolderExists(root.path, u"산행"));
    EXPECT_FALSE(StorageFolderExists(root.path, u"vanished"));
    // The parent folder does exist on disk, so this must be refused by name and not by a lookup.
    EXPECT_FALSE(StorageFolderExists(root.path, u".."));
    EXPECT_FALSE(StorageFolderExists(root.path, u"file.bxt"));

    // The list is never empty: even an unreadable root leaves the root entry to choose.
    EXPECT_EQ(StorageFolderEntries(root.path / "missing"), std::vector<std::u16string>{u"\\"});
}
