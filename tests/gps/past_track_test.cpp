/*
 * Checks how a past track file is read into two stores, one for track points and one for
 * waypoints, and how those stores are emptied again. Text goes in through one of four entries: fed
 * in pieces to a reader, as a whole string, as an open stream or by path. The tests then copy the
 * stores into plain vectors and compare them with figures written out by hand. A file that is read
 * ends its points with an all-zero separator, while a refused one leaves both stores as they were.
 * Tests on real files work in a temporary directory of their own.
 */
#include "gps/past_track.h"

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "core/text.h"
#include "tests/support/past_stores.h"

namespace fs = std::filesystem;

namespace {

struct Point {
    double lon, lat;
    float altitude;
    // Compares exactly, with no tolerance, so an expected altitude has to be written as a float
    // (545.4f): the double 545.4 is a different value.
    bool operator==(const Point&) const = default;
};
struct Named {
    std::string name;
    double lon, lat;
    bool operator==(const Named&) const = default;
};

// Copies the points out in the order ForEachRecord visits them, so one vector comparison checks
// number, order and values together, and a failure prints the whole list.
std::vector<Point> PointsOf(const PastStores& s) {
    std::vector<Point> out;
    ForEachRecord(s.points, [&](std::uint32_t, const PastTrackPoint& p) {
        out.push_back({p.lon, p.lat, p.altitude});
    });
    return out;
}
std::vector<Named> WaypointsOf(const PastStores& s) {
    std::vector<Named> out;
    ForEachRecord(s.waypoints, [&](std::uint32_t, const PastWaypoint& p) {
        out.push_back({std::string(FieldText(p.name)), p.lon, p.lat});
    });
    return out;
}

// Three lines: the mark, a greeting and an empty line. Only the first decides whether a file is
// accepted. It has to be defined above kReadCases, as do kSeparator and kLongName, because objects
// in one source file are initialised in order of definition.
const std::string kHeader = "Vorneka Version 1.0\nSafe and Joyful Climbing !! Start !!\n\n";
// Equal to what a bare "t" line gives, so the two can be told apart only by their place: the
// separator comes last in each file's points.
const Point kSeparator{0, 0, 0};

std::string TrackLines(int count) {
    std::string out;
    for (int i = 1; i <= count; ++i) {
        out += "t," + std::to_string(i) + ".5,37.5,2009-03-12,21:35:19," + std::to_string(i * 10) +
               ".0,0.9\n";
    }
    return out;
}

struct ReadCase {
    const char* legend;
    // May hold NUL bytes. Such cases pass the length to std::string, since a plain literal would
    // stop at the first NUL: the 33 is 15 bytes for the t line plus 18 for the p line. A changed
    // literal needs its length counted anew.
    std::string bytes;
    // The interval between kept track lines comes first, then whether point lines are read. With
    // {2, false} the lines t1, p9, t2, t3 keep t1 and t3; had the p line been counted, t2 would
    // have been kept instead.
    PastTrackOptions options;
    PastTrackOutcome outcome;
    std::vector<Point> points;     // separator included
    // A line starting with p adds a waypoint even when its fields are missing. 255 letters p in a
    // row are one field with nothing after it, hence the expected empty name at 0, 0.
    std::vector<Named> waypoints;
};

// Longer than both limits at once, the 255 bytes of a line and the 63 of a name. The 12 bytes
// before it leave room for 243 of its letters, so the name limit decides the result.
const std::string kLongName(300, 'x');

// Expected figures worked out by hand from the line rules.
const ReadCase kReadCases[] = {
    {"typical hike file with its end line",
     kHeader + "t,126.959463,37.552057,2009-03-12,21:35:19,545.4,0.9\n"
               "p,126.961230,37.553810,2009-03-12,21:52:07,601.0,Peak,0,0,0\n"
               "t,  8.500000,37.552057,2009-03-12,21:35:20,545.5,0.9\n"
               "\nVorneka Good-Bye 0000\n\n",
     {}, PastTrackOutcome::Read,
     {{126.959463, 37.552057, 545.4f}, {8.5, 37.552057, 545.5f}, kSeparator},
     {{"Peak", 126.96123, 37.55381}}},
    {"western and southern positions read signed",
     kHeader + "t,-121.314192,44.068843,2015-04-14,05:26:40,1127.7,1.0\n"
               "t,175.314897,-37.784788,2014-12-31,12:07:19,59.9,1.1\n"
               "t, -8.500000,-0.000001,2014-12-31,12:07:19,-4.0,1.1\n"
               "p,-0.500000,-37.553810,2009-03-12,21:52:07,601.0,Sud,0,0,0\n",
     {}, PastTrackOutcome::Read,
     {{-121.314192, 44.068843, 1127.7f}, {175.314897, -37.784788, 59.9f}, {-8.5, -0.000001, -4.0f}, kSeparator},
     {{"Sud", -0.5, -37.55381}}},
    {"empty file adds just the separator", "", {}, PastTrackOutcome::Read, {kSeparator}, {}},
    {"header only", kHeader, {}, PastTrackOutcome::Read, {kSeparator}, {}},
    {"first line without the mark", "Other Version 1.0\n" + TrackLines(2), {},
     PastTrackOutcome::NotATrackFile, {}, {}},
    {"mark on the second line only", "\nVorneka Version 1.0\n" + TrackLines(2), {},
     PastTrackOutcome::NotATrackFile, {}, {}},
    {"a single line feed has an empty first line", "\n", {}, PastTrackOutcome::NotATrackFile, {}, {}},
    {"mark anywhere in the first line", "xx Vorneka Version 1.0 yy\n" + TrackLines(1), {},
     PastTrackOutcome::Read, {{1.5, 37.5, 10}, kSeparator}, {}},
    {"first line is read like the others", "t,1,2,Vorneka Version 1.0,x,5\n", {},
     PastTrackOutcome::Read, {{1, 2, 5}, kSeparator}, {}},
    {"interval 5 of 12 lines keeps 1, 6, 11", kHeader + TrackLines(12), {5, true},
     PastTrackOutcome::Read, {{1.5, 37.5, 10}, {6.5, 37.5, 60}, {11.5, 37.5, 110}, kSeparator}, {}},
    {"interval 0 keeps every line like 1", kHeader + TrackLines(2), {0, true},
     PastTrackOutcome::Read, {{1.5, 37.5, 10}, {2.5, 37.5, 20}, kSeparator}, {}},
    {"point lines skipped when off, and not counted as track lines",
     kHeader + "t,1,1,d,t,1\np,9,9,d,t,9,P,0,0,0\nt,2,2,d,t,2\nt,3,3,d,t,3\n", {2, false},
     PastTrackOutcome::Read, {{1, 1, 1}, {3, 3, 3}, kSeparator}, {}},
    {"empty name field: the next field moves into its place",
     kHeader + "p,126.5,37.5,2009-03-12,21:52:07,601.0,,0,0,0\n", {}, PastTrackOutcome::Read,
     {kSeparator}, {{"0", 126.5, 37.5}}},
    {"missing later fields read as 0", kHeader + "t,1.5\nt\np,2.5\n", {}, PastTrackOutcome::Read,
     {{1.5, 0, 0}, {0, 0, 0}, kSeparator}, {{"", 2.5, 0}}},
    {"non-numbers read by their longest prefix", kHeader + "t,abc,2.5x,d,t,-1e2m\n", {},
     PastTrackOutcome::Read, {{0, 2.5, -100}, kSeparator}, {}},
    {"other first letters are ignored",
     kHeader + "T,1,1,d,t,1\n t,1,1\n,t,1,1\nx\n#t\nVorneka Good-Bye 0000\n", {},
     PastTrackOutcome::Read, {kSeparator}, {}},
    {"last line without a line feed", kHeader + "t,1,2,d,t,3", {}, PastTrackOutcome::Read,
     {{1, 2, 3}, kSeparator}, {}},
    {"CR LF line ends", "Vorneka Version 1.0\r\n\r\nt,1,2,d,t,3,0.9\r\np,4,5,d,t,6,Name\r\n", {},
     PastTrackOutcome::Read, {{1, 2, 3}, kSeparator}, {{"Name", 4, 5}}},
    {"a NUL byte ends the line", kHeader + std::string("t,1.5,2\0,9,9,9\np,3,4,d,t,5,A\0B,0\n", 33), {},
     PastTrackOutcome::Read, {{1.5, 2, 0}, kSeparator}, {{"A", 3, 4}}},
    {"a NUL byte in the first line hides the mark",
     std::string("x\0Vorneka Version 1.0\n", 22) + TrackLines(1), {},
     PastTrackOutcome::NotATrackFile, {}, {}},
    {"long name cut to 63 bytes", kHeader + "p,1,2,d,t,3," + kLongName + ",0,0,0\n", {},
     PastTrackOutcome::Read, {kSeparator}, {{std::string(63, 'x'), 1, 2}}},
    {"the rest of a line beyond 255 bytes is no line of its own",
     kHeader + std::string(255, ',') + "t,5,5,5\n" + std::string(255, 'p') + "p,7,7\nt,1,2,d,t,3\n",
     {}, PastTrackOutcome::Read, {{1, 2, 3}, kSeparator}, {{"", 0, 0}}},
    {"fields beyond byte 255 are not read",
     kHeader + "t,1.25,2.5,d," + std::string(250, 'x') + ",9\n", {}, PastTrackOutcome::Read,
     {{1.25, 2.5, 0}, kSeparator}, {}},
    {"a line of exactly 255 bytes keeps its last byte",
     kHeader + "t,1," + std::string(250, '0') + "7\n", {}, PastTrackOutcome::Read,
     {{1, 7, 0}, kSeparator}, {}},
};

// Feeds the bytes as a stream would deliver them; 20 bytes in pieces of 7 arrive as 7, 7 and 6.
// pieceSize must not be 0, or the loop would never advance.
PastTrackResult ReadInPieces(const std::string& bytes, std::size_t pieceSize,
                             const PastTrackOptions& options, PastStores& s) {
    PastTrackReader reader(options, s.points, s.waypoints);
    for (std::size_t pos = 0; pos < bytes.size(); pos += pieceSize) {
        // A false return means the reader wants no more. Finish is still called afterwards,
        // because it delivers the outcome, and for an empty file it is the only call made.
        if (!reader.Feed(std::string_view(bytes).substr(pos, pieceSize))) break;
    }
    return reader.Finish();
}

TEST(PastTrack, LineRules) {
    for (const ReadCase& c : kReadCases) {
        // Whole, and in pieces of 1 and 7 bytes: lines split between pieces read the same.
        for (std::size_t piece : {c.bytes.size() + 1, std::size_t{1}, std::size_t{7}}) {
            // Fresh stores for each piece size, otherwise the records of the run before would be
            // counted again.
            PastStores s;
            const PastTrackResult result = ReadInPieces(c.bytes, piece, c.options, s);
            EXPECT_EQ(result.outcome, c.outcome) << c.legend << " / piece " << piece;
            EXPECT_EQ(PointsOf(s), c.points) << c.legend << " / piece " << piece;
            EXPECT_EQ(WaypointsOf(s), c.waypoints) << c.legend << " / piece " << piece;
            // The separator counts as an added point, so a file with only a header reports 1 and a
            // refused file 0.
            EXPECT_EQ(result.pointsAdded, c.points.size()) << c.legend;
            EXPECT_EQ(result.waypointsAdded, c.waypoints.size()) << c.legend;
        }
    }
}

// Each character takes two bytes, so a plain cut at 63 would keep 31 characters and half of the
// next. The name has to end at 62 bytes instead, while single-byte text may use all 63.
TEST(PastTrack, KoreanNameCutWithoutSplittingACharacter) {
    std::string name;
    for (int i = 0; i < 40; ++i) name += "\xBB\xEA";  // 80 bytes of "산"
    PastStores s;
    ReadPastTrackBytes(kHeader + "p,1,2,d,t,3," + name + ",0,0,0\n", {}, s.points, s.waypoints);
    // Stops the test here if nothing was stored, since the next line reads record 1. Records are
    // numbered from 1.
    ASSERT_EQ(StoreCount(s.waypoints), 1u);
    EXPECT_EQ(FieldText(StoreAt(s.waypoints, 1).name), name.substr(0, 62));
}

TEST(PastTrack, FilesFollowEachOtherAndARefusedFileChangesNothing) {
    PastStores s;
    const std::string file = kHeader + TrackLines(2) + "p,4,5,d,t,6,A,0,0,0\n";
    ReadPastTrackBytes(file, {}, s.points, s.waypoints);
    // The refused text holds three well-formed track lines, so any of them reaching the store
    // would show up in the comparison below.
    EXPECT_EQ(ReadPastTrackBytes("not a track\n" + TrackLines(3), {}, s.points, s.waypoints).outcome,
              PastTrackOutcome::NotATrackFile);
    ReadPastTrackBytes(file, {}, s.points, s.waypoints);
    const std::vector<Point> one = {{1.5, 37.5, 10}, {2.5, 37.5, 20}, kSeparator};
    std::vector<Point> two = one;
    // Each file brings its own separator, so the expected list is 1.5, 2.5, separator, then the
    // same three again.
    two.insert(two.end(), one.begin(), one.end());
    EXPECT_EQ(PointsOf(s), two);
    EXPECT_EQ(WaypointsOf(s), (std::vector<Named>{{"A", 4, 5}, {"A", 4, 5}}));
}

TEST(PastTrack, RemovalResetsCountsAndTheNextReadReusesRecords) {
    PastStores s;
    const std::string file = kHeader + TrackLines(150) + "p,4,5,d,t,6,A,0,0,0\n";
    ReadPastTrackBytes(file, {}, s.points, s.waypoints);
    // 150 track lines and the separator.
    ASSERT_EQ(StoreCount(s.points), 151u);
    EXPECT_EQ(s.points.capacity, 601u);  // grown once by its step of 500
    std::vector<const PastTrackPoint*> records;
    // Kept to compare addresses later: records[0] is record 1 and records[150] is record 151. They
    // are taken after the read, when the store has already grown.
    for (std::uint32_t i = 1; i <= 151; ++i) records.push_back(&StoreAt(s.points, i));

    RemovePastTrack(s.points, s.waypoints);
    EXPECT_EQ(StoreCount(s.points), 0u);
    EXPECT_EQ(StoreCount(s.waypoints), 0u);
    // The count falls to 0 but the mark does not, as the records stay allocated for the next read.
    EXPECT_EQ(s.points.highWater, 151u);

    // A shorter file: every record comes from before the removal, and none
    // keeps a value of the old track.
    ReadPastTrackBytes(kHeader + "t,9,9\n", {}, s.points, s.waypoints);
    ASSERT_EQ(StoreCount(s.points), 2u);
    EXPECT_EQ(&StoreAt(s.points, 1), records[0]);
    EXPECT_EQ(&StoreAt(s.points, 2), records[1]);
    // Record 1 held altitude 10 from the old track and the new line gives none, so the 0 shows
    // that a reused record is cleared and not just overwritten field by field.
    EXPECT_EQ(PointsOf(s), (std::vector<Point>{{9, 9, 0}, kSeparator}));

    // The mark stays at its highest: a second removal of a shorter track keeps it.
    RemovePastTrack(s.points, s.waypoints);
    EXPECT_EQ(s.points.highWater, 151u);
    ReadPastTrackBytes(file, {}, s.points, s.waypoints);
    // Only two records were in use in between, yet record 151 is still the one allocated by the
    // first read.
    EXPECT_EQ(&StoreAt(s.points, 151), records[150]);
    EXPECT_EQ(StoreCount(s.points), 151u);
}

class PastTrackFiles : public ::testing::Test {
protected:
    void SetUp() override {
        // The process id and the test name keep tests that run at the same time out of each
        // other's directories.
        dir_ = fs::temp_directory_path() /
               ("vorneka-past-track-" + std::to_string(::getpid()) + "-" +
                ::testing::UnitTest::GetInstance()->current_test_info()->name());
        // Clears what an interrupted run with the same process id may have left; an existing link
        // or pipe would make its creation fail.
        fs::remove_all(dir_);
        fs::create_directories(dir_);
    }
    void TearDown() override { fs::remove_all(dir_); }

    fs::path Write(const std::string& name, const std::string& bytes) {
        const fs::path path = dir_ / name;
        // The unnamed stream is closed at the end of this statement, so the bytes are in the file
        // before the path is returned. Binary mode keeps line ends as given.
        std::ofstream(path, std::ios::binary) << bytes;
        return path;
    }

    fs::path dir_;
    PastStores s_;
};

TEST_F(PastTrackFiles, ReadsAFileByItsPath) {
    const fs::path path = Write("Vorneka-200903122135.bxt", kHeader + TrackLines(3));
    const fs::path recording = Write("Vorneka-201001010000.bxt", kHeader);
    // Another file is being recorded here, so the refusal has to depend on which file is chosen
    // and not on a recording being under way.
    const PastTrackResult result = ReadPastTrack(path, recording, {}, s_.points, s_.waypoints);
    EXPECT_EQ(result.outcome, PastTrackOutcome::Read);
    EXPECT_EQ(result.trackLines, 3u);
    EXPECT_EQ(StoreCount(s_.points), 4u);
}

TEST_F(PastTrackFiles, TheFileBeingRecordedIsRefusedHoweverItIsNamed) {
    const fs::path recording = Write("Vorneka-200903122135.bxt", kHeader + TrackLines(3));
    // Has to exist, because the system resolves "sub/.." by going through the directory.
    fs::create_directory(dir_ / "sub");
    fs::create_symlink(recording, dir_ / "link.bxt");
    fs::create_hard_link(recording, dir_ / "hard.bxt");
    // Comparing path text would miss the last three, and resolving links would still miss the hard
    // link, which is a second name for the same file with nothing to resolve.
    for (const fs::path& chosen : {recording, dir_ / "sub" / ".." / recording.filename(),
                                   dir_ / "link.bxt", dir_ / "hard.bxt"}) {
        EXPECT_EQ(ReadPastTrack(chosen, recording, {}, s_.points, s_.waypoints).outcome,
                  PastTrackOutcome::FileBeingRecorded)
            << chosen;
    }
    EXPECT_EQ(StoreCount(s_.points), 0u);
    // With no recording yet, the same file reads normally.
    EXPECT_EQ(ReadPastTrack(recording, {}, {}, s_.points, s_.waypoints).outcome,
              PastTrackOutcome::Read);
}

TEST_F(PastTrackFiles, FilesThatCannotBeReadChangeNothing) {
    EXPECT_EQ(ReadPastTrack(dir_ / "missing.bxt", {}, {}, s_.points, s_.waypoints).outcome,
              PastTrackOutcome::CannotOpen);
    // Opening a directory as a stream can succeed, as the read error test shows, so the path has
    // to be turned down before any reading starts.
    EXPECT_EQ(ReadPastTrack(dir_, {}, {}, s_.points, s_.waypoints).outcome,
              PastTrackOutcome::CannotOpen);
    // A named pipe would block the reader until someone writes to it.
    ASSERT_EQ(::mkfifo((dir_ / "pipe.bxt").c_str(), 0600), 0);
    EXPECT_EQ(ReadPastTrack(dir_ / "pipe.bxt", {}, {}, s_.points, s_.waypoints).outcome,
              PastTrackOutcome::CannotOpen);
    // Not even a separator is added when the file cannot be opened.
    EXPECT_EQ(StoreCount(s_.points), 0u);
}

TEST_F(PastTrackFiles, AReadErrorIsReportedAndTheStoresStayWhole) {
    // A directory opens as a stream on Linux but fails on its first read.
    std::FILE* stream = std::fopen(dir_.c_str(), "r");
    ASSERT_NE(stream, nullptr);
    // Takes a stream that is already open, which gets past the checks ReadPastTrack makes on a
    // path. Closing it stays with the caller.
    const PastTrackResult result = ReadPastTrackStream(stream, {}, s_.points, s_.waypoints);
    std::fclose(stream);
    EXPECT_EQ(result.outcome, PastTrackOutcome::ReadError);
    // Unlike a file that cannot be opened, a failed read still ends the track with its separator.
    EXPECT_EQ(PointsOf(s_), std::vector<Point>{kSeparator});
}

TEST_F(PastTrackFiles, LargeFileReadsAcrossStreamChunks) {
    // Lines straddle the reader's 64 KiB chunks.
    const fs::path path = Write("big.bxt", kHeader + TrackLines(20000));
    const PastTrackResult result = ReadPastTrack(path, {}, {7, true}, s_.points, s_.waypoints);
    // Counts every track line read, not just those the interval keeps.
    EXPECT_EQ(result.trackLines, 20000u);
    ASSERT_EQ(StoreCount(s_.points), 2859u);  // lines 1, 8, ... 20000: 2858 points and the separator
    EXPECT_EQ(StoreAt(s_.points, 2858).lon, 20000.5);
    EXPECT_EQ(StoreAt(s_.points, 2858).altitude, 200000.0f);
}

}  // namespace
