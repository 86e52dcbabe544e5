/*
 * Checks how 58 short names travel between memory and a CP949 text file with one name per line. A
 * table of byte strings goes through ReadNameBytes directly; the fixture then repeats the trip
 * with real files in a folder of its own, where ReadNameFile also has to tell a missing file from
 * one it refuses. Stores prefilled with "old" show which entries a read has set and which it has
 * left alone.
 */
#include "app/name_store.h"

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <filesystem>
#include <functional>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "core/cp949.h"
#include "core/safe_file.h"

namespace fs = std::filesystem;

namespace {

std::string Cp(const char* utf8) { return Cp949FromUtf8(utf8); }

std::string Lines(std::size_t count, const std::string& text) {
    std::string out;
    for (std::size_t i = 0; i < count; ++i) out += text + "\n";
    return out;
}

struct Entry {
    std::size_t index;
    std::u16string text;
};

struct NameReadCase {
    const char* legend;
    std::string bytes;
    std::size_t taken;             // entries the file sets
    std::vector<Entry> expected;   // a store whose entries all read "old" before
};

// Has to stand before kNameReads, whose initialisers use it: within one source file such objects
// are built in the order they are defined.
const std::string k31 = Cp("가나다라마바사아자차카타파하가나다라마바사아자차카타파하가나다");  // 31 characters, 62 bytes
const std::u16string k31u = u"가나다라마바사아자차카타파하가나다라마바사아자차카타파하가나다";

// Expected entries worked out by hand from the line rules.
const NameReadCase kNameReads[] = {
    {"three lines fill entries 0..2 and the rest keep theirs", Cp("백운대\n인수봉\n\n"), 3,
     {{0, u"백운대"}, {1, u"인수봉"}, {2, u""}, {3, u"old"}, {57, u"old"}}},
    {"empty file sets nothing", "", 0, {{0, u"old"}}},
    {"a last line without a line feed keeps its last character", "ab\ncd", 2,
     {{0, u"ab"}, {1, u"cd"}, {2, u"old"}}},
    {"31 Korean characters fit whole", k31 + "\nx\n", 2, {{0, k31u}, {1, u"x"}}},
    {"a longer line is cut and does not spill", std::string(70, 'a') + "\n" + k31 + "z\nnext\n", 3,
     {{0, std::u16string(31, u'a')}, {1, k31u}, {2, u"next"}, {3, u"old"}}},
    {"lines after the 58th are ignored", Lines(57, "n") + "last\nignored\n", 58,
     {{56, u"n"}, {57, u"last"}}},
    {"CR LF line ends", "ab\r\ncd\r\n", 2, {{0, u"ab"}, {1, u"cd"}}},
    {"a NUL byte ends the text of its line", std::string("ab\0cd\nef\n", 9), 2,
     {{0, u"ab"}, {1, u"ef"}}},
    {"bytes that are not CP949 become U+FFFD", "a\xFF" "b\n", 1, {{0, u"a\uFFFDb"}}},
};

// With "old" in every entry a blank line can be told from no line: three lines of which the last
// is blank must leave entry 2 empty and entry 3 at "old".
NameStore OldStore() {
    NameStore store;
    for (std::size_t i = 0; i < kNameCount; ++i) SetNameEntry(store, i, u"old");
    return store;
}

// Each case starts from a fresh store, so no text is carried over. In the NUL case the 9 bytes are
// ab, NUL, cd, LF, ef, LF: the line still runs to its line feed, so cd is dropped and ef becomes
// entry 1, not entry 2.
TEST(NameStore, ReadingLines) {
    for (const NameReadCase& c : kNameReads) {
        NameStore store = OldStore();
        EXPECT_EQ(ReadNameBytes(store, c.bytes), c.taken) << c.legend;
        for (const Entry& e : c.expected) {
            EXPECT_EQ(NameEntry(store, e.index), e.text) << c.legend << " / entry " << e.index;
        }
    }
}

TEST(NameStore, EntriesAreOneLineOf31Units) {
    NameStore store;
    SetNameEntry(store, 5, std::u16string(40, u'x'));
    EXPECT_EQ(NameEntry(store, 5), std::u16string(31, u'x'));
    // A break inside an entry would become an extra line in the file and push every later name
    // down by one.
    SetNameEntry(store, 5, u"top\nbottom");
    EXPECT_EQ(NameEntry(store, 5), u"top");
    // 30 units and a surrogate pair make 32. A plain cut at 31 would keep half the pair, so the
    // pair goes whole and 30 units remain.
    SetNameEntry(store, 5, std::u16string(30, u'x') + u"\U0001F600");  // a pair is not split
    EXPECT_EQ(NameEntry(store, 5), std::u16string(30, u'x'));
    // A line break put straight into the array still gives one line per entry.
    store.entries[6][0] = u'a';
    store.entries[6][1] = u'\n';
    store.entries[6][2] = u'b';
    const std::string bytes = NameFileBytes(store);
    EXPECT_EQ(std::count(bytes.begin(), bytes.end(), '\n'), 58);
}

class NameFiles : public ::testing::Test {
protected:
    void SetUp() override {
        dir_ = fs::temp_directory_path() /
               ("vorneka-names-" + std::to_string(::getpid()) + "-" +
                ::testing::UnitTest::GetInstance()->current_test_info()->name());
        fs::remove_all(dir_);
        fs::create_directories(dir_);
        path_ = dir_ / std::string(kNameFileName);
    }
    void TearDown() override { fs::remove_all(dir_); }

    std::string Contents() const {
        std::ifstream in(path_, std::ios::binary);
        return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
    }
    std::size_t FilesInDir() const {
        return static_cast<std::size_t>(std::distance(fs::directory_iterator(dir_), {}));
    }

    fs::path dir_;
    fs::path path_;
};

TEST_F(NameFiles, ThreeLinesReadAndSaveAs58) {
    std::ofstream(path_, std::ios::binary) << Cp("백운대\n인수봉\n만경대\n");
    NameStore store;
    ASSERT_EQ(ReadNameFile(store, path_), NameFileOutcome::Read);
    SetNameEntry(store, 57, u"끝");
    ASSERT_TRUE(WriteNameFile(store, path_));
    // 3 lines from the file, 54 empty ones for entries 3 to 56 and the one set at 57 make 58.
    EXPECT_EQ(Contents(), Cp("백운대\n인수봉\n만경대\n") + Lines(54, "") + Cp("끝\n"));
    EXPECT_EQ(FilesInDir(), 1u);  // no temporary file left behind

    // Starting from "old" proves that empty lines are read as empty names: an entry the file
    // skipped would still hold "old" and differ.
    NameStore again = OldStore();
    ASSERT_EQ(ReadNameFile(again, path_), NameFileOutcome::Read);
    EXPECT_EQ(again.entries, store.entries);
}

TEST_F(NameFiles, EveryEntryFullRoundTrips) {
    NameStore store;
    for (std::size_t i = 0; i < kNameCount; ++i) {
        SetNameEntry(store, i, i % 2 ? k31u : std::u16string(31, static_cast<char16_t>(u'A' + i % 26)));
    }
    ASSERT_TRUE(WriteNameFile(store, path_));
    NameStore again;
    ASSERT_EQ(ReadNameFile(again, path_), NameFileOutcome::Read);
    EXPECT_EQ(again.entries, store.entries);
}

TEST_F(NameFiles, LongLinesAcrossReadChunks) {
    // Of the 10000 bytes 31 are kept; the other 9969 must be passed over up to the line feed,
    // however many reads that takes, or b would not land in entry 1. The last line has no line
    // feed and still counts.
    std::ofstream(path_, std::ios::binary) << std::string(10000, 'a') << "\nb\n" << std::string(5000, 'c');
    NameStore store;
    ASSERT_EQ(ReadNameFile(store, path_), NameFileOutcome::Read);
    EXPECT_EQ(NameEntry(store, 0), std::u16string(31, u'a'));
    EXPECT_EQ(NameEntry(store, 1), u"b");
    EXPECT_EQ(NameEntry(store, 2), std::u16string(31, u'c'));
    EXPECT_EQ(NameEntry(store, 3), u"");
}

TEST_F(NameFiles, MissingAndUnreadableFilesChangeNothing) {
    NameStore store = OldStore();
    EXPECT_EQ(ReadNameFile(store, path_), NameFileOutcome::Missing);
    EXPECT_EQ(store.entries, OldStore().entries);
}

// Nothing but a regular file of a sane size is read: a device never ends, a
// pipe blocks the open, a folder cannot be read.
TEST_F(NameFiles, OnlyARegularFileWithinTheLimitIsRead) {
    const struct {
        const char* what;
        std::function<void(const fs::path&)> make;
    } cases[] = {
        {"folder", [](const fs::path& p) { fs::create_directory(p); }},
        {"link to /dev/zero", [](const fs::path& p) { fs::create_symlink("/dev/zero", p); }},
        {"pipe", [](const fs::path& p) { ASSERT_EQ(::mkfifo(p.c_str(), 0600), 0); }},
        {"too large", [](const fs::path& p) { std::ofstream(p, std::ios::binary) << std::string(kSmallFileLimit + 1, 'a'); }},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        fs::remove_all(path_);
        c.make(path_);
        NameStore store = OldStore();
        EXPECT_EQ(ReadNameFile(store, path_), NameFileOutcome::Refused);
        EXPECT_EQ(store.entries, OldStore().entries);
    }
    fs::remove_all(path_);
    // kSmallFileLimit - 3 characters and the 3 bytes after them come to exactly the limit, the
    // largest size still read; the last case above was one byte larger and refused.
    std::ofstream(path_, std::ios::binary) << std::string(kSmallFileLimit - 3, 'x') << "\nb\n";
    NameStore store;
    EXPECT_EQ(ReadNameFile(store, path_), NameFileOutcome::Read);
    EXPECT_EQ(NameEntry(store, 1), u"b");
}

TEST_F(NameFiles, AFailedWriteLeavesTheOldFileWhole) {
    NameStore store = OldStore();
    EXPECT_FALSE(WriteNameFile(store, dir_ / "no such folder" / std::string(kNameFileName)));

    fs::create_directory(path_);  // cannot be replaced by a file
    EXPECT_FALSE(WriteNameFile(store, path_));
    EXPECT_TRUE(fs::is_directory(path_));
    // The one entry is the folder made above, so the failed write has left no temporary file.
    EXPECT_EQ(FilesInDir(), 1u);
}

TEST_F(NameFiles, RewriteKeepsAccessRights) {
    std::ofstream(path_, std::ios::binary) << "a\n";
    // A new file under the common umask of 022 would get 0644, so finding 0640 afterwards means
    // the old file's rights were carried over.
    ASSERT_EQ(::chmod(path_.c_str(), 0640), 0);
    ASSERT_TRUE(WriteNameFile(OldStore(), path_));
    struct stat info {};
    ASSERT_EQ(::stat(path_.c_str(), &info), 0);
    EXPECT_EQ(info.st_mode & 0777, 0640u);
}

}  // namespace
