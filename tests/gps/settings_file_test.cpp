/*
 * Checks the one-line, comma-separated settings file: parsing from bytes, formatting, and loading
 * and saving on disk. The parsing tests feed lines straight to LoadSettingsFromBytes and compare
 * the fields, including cut, missing and refused ones. The disk tests write through
 * WriteSettingsLine or WriteSettingsFile in a temporary folder, then compare raw bytes, the result
 * of LoadSettings, file modes and what is left in the folder. Text is UTF-16 in memory and code
 * page 949 in the file, so several expectations convert between the two.
 */
#include "gps/settings_file.h"

#include <gtest/gtest.h>

#include <sys/stat.h>
#include <unistd.h>

#include <array>
#include <filesystem>
#include <functional>
#include <fstream>
#include <iterator>
#include <string>

#include "core/cp949.h"
#include "core/safe_file.h"

namespace {

// Copies up to the terminating NUL, so EXPECT_EQ compares characters and not buffer addresses, and
// whatever lies behind the terminator is ignored.
std::u16string Wide(const char16_t* text) { return text; }

// autoMove, autoMoveEnabled, arrowKeys, pastPoints, trails, approachSound.
std::array<int, 6> Flags(const Settings& s) {
    return {s.autoMove, s.autoMoveEnabled, s.arrowKeysEnabled, s.pastPointsIncluded, s.trailsIncluded,
            s.approachSound};
}

// Binary mode keeps the bytes as stored, which the code page comparisons need. A file that cannot
// be opened yields an empty string.
std::string Slurp(const std::filesystem::path& path) {
    std::ifstream in(path, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

// A fresh folder per test, removed at the end.
struct TempFolder {
    std::filesystem::path path;
    TempFolder() {
        char pattern[] = "/tmp/vorneka-settings-XXXXXX";
        path = ::mkdtemp(pattern);
    }
    ~TempFolder() { std::filesystem::remove_all(path); }
};

}  // namespace

TEST(Settings, InitialValues) {
    const Settings s;
    EXPECT_EQ(Wide(s.portName), u"COM1:");
    EXPECT_EQ(s.baudRate, 4800);
    EXPECT_EQ(Flags(s), (std::array{1, 1, 0, 1, 1, 0}));
    EXPECT_EQ(s.trackInterval, 10);
    EXPECT_EQ(s.pastTrackInterval, 1);
    EXPECT_EQ(Wide(s.storageFolder), u"\\");
}

TEST(LoadSettings, ReadsEveryFieldOfTheLine) {
    Settings s;
    EXPECT_EQ(LoadSettingsFromBytes("COM3:,9600,0,1,0,1,0,10,3,Storage Card,E", s), SettingsLoad::kLoaded);
    EXPECT_EQ(Wide(s.portName), u"COM3:");
    EXPECT_EQ(s.baudRate, 9600);
    // The line carries five flags but six are compared: its third field, here 0, sets both
    // autoMove and autoMoveEnabled.
    EXPECT_EQ(Flags(s), (std::array{0, 0, 1, 0, 1, 0}));
    EXPECT_EQ(s.trackInterval, 10);
    EXPECT_EQ(s.pastTrackInterval, 3);
    EXPECT_EQ(Wide(s.storageFolder), u"Storage Card");

    Settings d;
    EXPECT_EQ(LoadSettingsFromBytes(kDefaultSettingsLine, d), SettingsLoad::kLoaded);
    EXPECT_EQ(d.approachSound, 1);  // the default line differs from the initial values here
    EXPECT_EQ(d.trackInterval, 5);
    EXPECT_EQ(Wide(d.storageFolder), u"\\");
}

TEST(LoadSettings, OddLines) {
    // Longer than the 95 characters that the folder field keeps.
    const std::string longFolder(120, 'f');
    struct Case {
        const char* legend;
        std::string line;
        SettingsLoad result;
        std::u16string port;
        int arrowKeys;
        int trackInterval;
        std::u16string folder;
    };
    // Values follow a few rules. A flag is on only when its field reads as the number 1, so "1x"
    // is on and "2" is off. Adjacent commas count as one separator, which is why "E" moves up into
    // an empty folder's place. An interval wraps at 16 bits before 0 is raised to 1: 65541 - 65536
    // = 5. In the overlong line, 6 + 40 + 19 = 65 characters precede the folder, leaving 127 - 65
    // = 62 of its 80. A refused folder leaves the root in place, but the fields before it are
    // still applied.
    const Case cases[] = {
        {"flag 1x is on, y is off", "COM2:,4800,1,1x,y,1,1,5,1,\\,E", SettingsLoad::kLoaded, u"COM2:", 1,
         5, u"\\"},
        {"flag 2 is off", "COM2:,4800,1,2,1,1,1,5,1,\\,E", SettingsLoad::kLoaded, u"COM2:", 0, 5, u"\\"},
        {"empty folder: E becomes the folder", "COM1:,4800,1,0,1,1,1,5,1,,E", SettingsLoad::kLoaded,
         u"COM1:", 0, 5, u"E"},
        {"comma in the folder: the rest is field 11", "COM1:,4800,1,0,1,1,1,5,1,My,Hike,E",
         SettingsLoad::kLoaded, u"COM1:", 0, 5, u"My"},
        {"fewer fields: the rest stays", "COM4:,38400,1,1", SettingsLoad::kLoaded, u"COM4:", 1, 10, u"\\"},
        {"port cut to 7 characters", "COMPORT99:,4800", SettingsLoad::kLoaded, u"COMPORT", 0, 10, u"\\"},
        {"folder cut to 95 characters", "COM1:,4800,1,0,1,1,1,5,1," + longFolder + ",E",
         SettingsLoad::kLoaded, u"COM1:", 0, 5, std::u16string(95, u'f')},
        {"longer than 127 characters: the line loses its end",
         "COM1:," + std::string(40, '0') + "4800,1,0,1,1,1,5,1," + std::string(80, 'f') + ",E",
         SettingsLoad::kLoaded, u"COM1:", 0, 5, std::u16string(127 - 65, u'f')},
        {"interval 0 keeps every fix", "COM1:,4800,1,0,1,1,1,0,0,\\,E", SettingsLoad::kLoaded, u"COM1:",
         0, 1, u"\\"},
        {"interval kept in 16 bits", "COM1:,4800,1,0,1,1,1,65541,1,\\,E", SettingsLoad::kLoaded, u"COM1:",
         0, 5, u"\\"},
        {"interval not a number reads as 0, so 1", "COM1:,4800,1,0,1,1,1,x,1,\\,E", SettingsLoad::kLoaded,
         u"COM1:", 0, 1, u"\\"},
        {"line terminator is not part of the folder", "COM1:,4800,1,0,1,1,1,5,1,Hike\r\n",
         SettingsLoad::kLoaded, u"COM1:", 0, 5, u"Hike"},
        {"only the first line counts", "COM5:\nCOM6:,9600", SettingsLoad::kLoaded, u"COM5:", 0, 10, u"\\"},
        {"folder climbing out of the root", "COM1:,4800,1,0,1,1,1,5,1,..,E", SettingsLoad::kFolderRefused,
         u"COM1:", 0, 5, u"\\"},
        {"folder with a slash", "COM1:,4800,1,0,1,1,1,5,1,a/b,E", SettingsLoad::kFolderRefused, u"COM1:",
         0, 5, u"\\"},
        {"folder with a backslash", "COM1:,4800,1,0,1,1,1,5,1,\\Storage Card,E",
         SettingsLoad::kFolderRefused, u"COM1:", 0, 5, u"\\"},
        {"empty file", "", SettingsLoad::kLoaded, u"COM1:", 0, 10, u"\\"},
        {"NUL ends the line", std::string("COM7:,96\0" "00,1,1", 15), SettingsLoad::kLoaded, u"COM7:", 0,
         10, u"\\"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.legend);
        // A new object for each case, so fields that the line does not reach show their initial
        // values, such as interval 10 and the root folder.
        Settings s;
        EXPECT_EQ(LoadSettingsFromBytes(c.line, s), c.result);
        EXPECT_EQ(Wide(s.portName), c.port);
        EXPECT_EQ(s.arrowKeysEnabled, c.arrowKeys);
        EXPECT_EQ(s.trackInterval, c.trackInterval);
        EXPECT_EQ(Wide(s.storageFolder), c.folder);
    }
}

TEST(LoadSettings, KoreanFolderIsConvertedFromTheCodePage) {
    Settings s;
    // The folder name has to be converted here because the source text is UTF-8 while the parser
    // expects code page bytes.
    const std::string line = "COM1:,4800,1,0,1,1,1,5,1," + Cp949FromUtf8("산행기록") + ",E";
    EXPECT_EQ(LoadSettingsFromBytes(line, s), SettingsLoad::kLoaded);
    EXPECT_EQ(Wide(s.storageFolder), u"산행기록");
}

TEST(SettingsFile, WritesTheLineByteForByteAndReadsItBack) {
    TempFolder folder;
    const auto path = folder.path / kSettingsFileName;
    Settings s;
    EXPECT_EQ(LoadSettings(path, s), SettingsLoad::kCannotOpen);  // missing: unchanged

    ASSERT_TRUE(WriteSettingsLine(path, kDefaultSettingsLine));
    EXPECT_EQ(Slurp(path), "COM1:,4800,1,0,1,1,1,5,1,\\,E");

    Settings chosen;
    // copy adds no terminator. The new name is as long as the initial "COM1:", so the NUL already
    // behind it still ends the string.
    std::u16string(u"COM3:").copy(chosen.portName, 5);
    chosen.baudRate = 9600;
    chosen.autoMove = 0;
    chosen.arrowKeysEnabled = 1;
    chosen.pastPointsIncluded = 0;
    chosen.approachSound = 0;
    chosen.trackInterval = 10;
    chosen.pastTrackInterval = 3;
    // Clearing the whole buffer first guarantees a terminator behind the two characters copied
    // next.
    std::fill(std::begin(chosen.storageFolder), std::end(chosen.storageFolder), u'\0');
    std::u16string(u"산행").copy(chosen.storageFolder, 2);
    ASSERT_TRUE(WriteSettingsFile(path, chosen));
    // The trails flag was not touched above, so its initial 1 appears as the fourth of the five
    // flags.
    EXPECT_EQ(Slurp(path), "COM3:,9600,0,1,0,1,0,10,3," + Cp949FromUtf8("산행") + ",E");

    Settings back;
    EXPECT_EQ(LoadSettings(path, back), SettingsLoad::kLoaded);
    EXPECT_EQ(Wide(back.portName), u"COM3:");
    EXPECT_EQ(back.baudRate, 9600);
    // autoMoveEnabled was left at 1 in the saved object. It comes back as 0 because the line holds
    // one flag for both fields, written from autoMove.
    EXPECT_EQ(back.autoMoveEnabled, 0);
    EXPECT_EQ(back.pastTrackInterval, 3);
    EXPECT_EQ(Wide(back.storageFolder), u"산행");

    // Nothing but the file itself is left in the folder.
    EXPECT_EQ(std::distance(std::filesystem::directory_iterator(folder.path),
                            std::filesystem::directory_iterator()),
              1);
}

TEST(SettingsFile, CharactersOutsideTheCodePageBecomeAQuestionMark) {
    Settings s;
    std::fill(std::begin(s.storageFolder), std::end(s.storageFolder), u'\0');
    // The emoji takes two UTF-16 units, hence 6 units for five visible characters. The pair must
    // turn into a single question mark, not two.
    std::u16string(u"Hike\U0001F600").copy(s.storageFolder, 6);
    EXPECT_EQ(SettingsLine(s), "COM1:,4800,1,0,1,1,0,10,1,Hike?,E");
}

TEST(SettingsFile, AFailedWriteLeavesTheOldFile) {
    TempFolder folder;
    const auto path = folder.path / kSettingsFileName;
    ASSERT_TRUE(WriteSettingsLine(path, kDefaultSettingsLine));
    // The parent folder does not exist, and saving must fail instead of creating it.
    EXPECT_FALSE(WriteSettingsLine(folder.path / "missing" / kSettingsFileName, "x"));
    std::filesystem::create_directory(folder.path / "blocked");
    EXPECT_FALSE(WriteSettingsLine(folder.path / "blocked", "x"));  // a folder stands there
    EXPECT_EQ(Slurp(path), kDefaultSettingsLine);
    // The two entries are the settings file and "blocked"; a temporary file left by a failed write
    // would raise the count.
    EXPECT_EQ(std::distance(std::filesystem::directory_iterator(folder.path),
                            std::filesystem::directory_iterator()),
              2);
}

// What stands at the file's name and is not a plain file of the program is
// neither read (a pipe would block the start, a device never ends) nor
// written through (a link would lend its target's mode or contents).
TEST(SettingsFile, ALinkAPipeOrADeviceIsNeitherReadNorWrittenThrough) {
    TempFolder folder;
    const auto path = folder.path / kSettingsFileName;
    const auto target = folder.path / "target";
    std::ofstream(target) << "COM9:,9600,0,1,0,1,0,10,3,x,E";
    ::chmod(target.c_str(), 0644);
    const struct {
        const char* what;
        // The ASSERT macro inside the pipe case returns from its function on failure, which
        // compiles only in one returning void.
        std::function<void()> make;
        SettingsLoad read;
    } cases[] = {
        {"pipe", [&] { ASSERT_EQ(::mkfifo(path.c_str(), 0666), 0); }, SettingsLoad::kRefused},
        {"link to /dev/zero", [&] { std::filesystem::create_symlink("/dev/zero", path); }, SettingsLoad::kRefused},
        {"link to a file", [&] { std::filesystem::create_symlink(target, path); }, SettingsLoad::kLoaded},
        {"too large", [&] { std::ofstream(path) << std::string(kSmallFileLimit + 1, ','); }, SettingsLoad::kRefused},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        // Frees the name for the next case. For a link this removes the link and leaves its
        // target; in the first round there is nothing to remove, which is not an error.
        std::filesystem::remove(path);
        c.make();
        Settings s;
        // Reading follows a link if it ends at a regular file, so that case loads, while the pipe,
        // the endless device and the oversized file are refused.
        EXPECT_EQ(LoadSettings(path, s), c.read);
        // symlink_status looks at the link itself, so both links count as not regular and the
        // write must fail. The oversized file is regular: it cannot be loaded, yet it can be
        // replaced by a good line.
        const bool regular = std::filesystem::is_regular_file(std::filesystem::symlink_status(path));
        EXPECT_EQ(WriteSettingsLine(path, kDefaultSettingsLine), regular);
    }
    // Unchanged contents prove that the refused write did not reach through the link.
    EXPECT_EQ(Slurp(target), "COM9:,9600,0,1,0,1,0,10,3,x,E");
    EXPECT_TRUE(std::filesystem::is_symlink(path) || std::filesystem::is_regular_file(path));
}

TEST(SettingsFile, SavingKeepsTheModeAndNeverWidensIt) {
    TempFolder folder;
    const auto path = folder.path / kSettingsFileName;
    for (const mode_t mode : {0600, 0640, 0604}) {
        std::ofstream(path) << "old";
        // The mode is set explicitly because the umask limits what a new file gets, and a file
        // kept from the previous round would still carry that round's mode.
        ASSERT_EQ(::chmod(path.c_str(), mode), 0);
        ASSERT_TRUE(WriteSettingsLine(path, kDefaultSettingsLine));
        struct stat info {};
        ASSERT_EQ(::lstat(path.c_str(), &info), 0);
        // The mask drops the file type bits and keeps the permission and special bits. An exact
        // match catches both a widened mode, such as 0600 becoming 0644, and a narrowed one.
        EXPECT_EQ(info.st_mode & 07777, mode);
    }
}
