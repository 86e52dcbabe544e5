// The recorder's files on a card that fills up, loses files under it or has
// files planted in it: every file ends on a whole line, a backup that was
// whole stays whole, and no file the recorder did not make is written.
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <functional>
#include <thread>

#include "core/text.h"
#include "gps/gps_rig.h"
#include "gps/recording.h"
#include "gps/track_format.h"
#include "support/faulty_card.h"

namespace fs = std::filesystem;

namespace {

GpsFix FixAt(int k) {
    GpsFix fix;
    fix.lon = 127.0 + 0.00001 * k;
    fix.lat = 37.5 + 0.00001 * k;
    fix.altitude = 100.0f + static_cast<float>(k % 50);
    fix.hdop = 1.0f;
    CopyField(fix.dateText, "2009-03-12");
    CopyField(fix.timeText, FormatC("%02d:%02d:%02d", 21 + k / 3600 % 3, k / 60 % 60, k % 60));
    return fix;
}

void RecordFixes(RecordingRig& rig, int from, int to) {
    const Settings settings = rig.settings.Get();
    for (int k = from; k <= to; ++k) {
        GpsFix fix = FixAt(k);
        RecordFix(rig.recorder, rig.hike, fix, settings);
    }
}

// The track file's text for fixes [1, n], with or without the end line.
std::string TrackText(int n, bool end) {
    std::string text(kTrackHeader);
    for (int k = 1; k <= n; ++k) text += FormatTrackLine(FixAt(k));
    if (end) text += kTrackEnd;
    return text;
}

// Backup lines of TrackPoints [1, to), header first.
std::string BackupText(RecordingRig& rig, std::uint32_t to) {
    std::string text(kTrackHeader);
    for (std::uint32_t i = 1; i < to; ++i) text += FormatBackupTrackLine(StoreAt(rig.hike.stores.trackPoints, i));
    return text;
}

std::vector<std::string> FolderNames(const fs::path& folder) {
    std::vector<std::string> names;
    for (const auto& entry : fs::directory_iterator(folder)) names.push_back(entry.path().filename().string());
    std::sort(names.begin(), names.end());
    return names;
}

bool EndsOnAWholeLine(const std::string& text) { return text.empty() || text.back() == '\n'; }

// The messages, once one naming `name` is there (a thread of the recorder
// shows them).
std::vector<ShownMessage> MessagesOnceShown(RecordingRig& rig, const std::string& name) {
    const auto until = std::chrono::steady_clock::now() + std::chrono::seconds(10);
    for (;;) {
        const std::vector<ShownMessage> messages = rig.Messages();
        if (!messages.empty() && messages.back().text.find(name) != std::string::npos) return messages;
        if (std::chrono::steady_clock::now() > until) return messages;
        std::this_thread::sleep_for(std::chrono::milliseconds(2));
    }
}

struct CardReset {
    ~CardReset() {
        FaultyCard::full = false;
        FaultyCard::spaceLeft = -1;
    }
};

const fs::path kA = "Bex10A-200903122135.bxt";

}  // namespace

// A card that takes only part of a write: what it took up to the last whole
// line stays, the cut line is taken back off, and once there is room again
// every line is there exactly once.
TEST(NearlyFullCard, TrackFileEndsOnAWholeLineAndLosesNothing) {
    CardReset reset;
    for (const long space : {0L, 1L, 2L, 30L, 75L, 200L}) {
        SCOPED_TRACE(space);
        RecordingRig rig;
        rig.recorder.writeBytes = FaultyCard::Write;
        rig.CreateFile();
        RecordFixes(rig, 1, 3);
        FaultyCard::spaceLeft = space;
        RecordFixes(rig, 4, 9);
        QueuePointLine(rig.recorder, "p,1.000000,2.000000,2009-03-12,21:00:00,1.0,P01,0,0,0");
        WritePendingPoints(rig.recorder);
        const std::string cut = FileText(rig.TrackPath());
        EXPECT_TRUE(EndsOnAWholeLine(cut)) << cut;
        EXPECT_EQ(TrackText(9, false).compare(0, cut.size(), cut), 0);
        FaultyCard::spaceLeft = -1;
        RecordFixes(rig, 10, 10);
        EXPECT_TRUE(CloseTrackFile(rig.recorder, true));
        std::string expected = TrackText(9, false) + "p,1.000000,2.000000,2009-03-12,21:00:00,1.0,P01,0,0,0\n" +
                               FormatTrackLine(FixAt(10)) + std::string(kTrackEnd);
        EXPECT_EQ(FileText(rig.TrackPath()), expected);
    }
}

// vorneka-record gathers lines and writes them at the end: a card that fills
// up then still leaves whole lines, and the close says that some were lost.
TEST(NearlyFullCard, GatheredLinesThatDoNotFitLeaveWholeLines) {
    CardReset reset;
    RecordingRig rig;
    rig.recorder.writeBytes = FaultyCard::Write;
    rig.recorder.writeBehindBytes = 65536;
    rig.CreateFile();
    RecordFixes(rig, 1, 40);
    FaultyCard::spaceLeft = 1000;
    EXPECT_FALSE(CloseTrackFile(rig.recorder, true));
    const std::string text = FileText(rig.TrackPath());
    EXPECT_TRUE(EndsOnAWholeLine(text));
    EXPECT_LE(text.size(), 1000u);
    EXPECT_EQ(TrackText(40, true).compare(0, text.size(), text), 0);
}

// A run that fails, however far it got, leaves the backup's earlier copy
// byte for byte and no temporary; the message says that copy is kept, and
// the next run once the card takes writes again extends it.
TEST(NearlyFullCard, AFailedBackupRunKeepsTheEarlierCopy) {
    CardReset reset;
    for (const bool partly : {false, true}) {
        SCOPED_TRACE(partly ? "the run got part of the way" : "nothing could be written");
        RecordingRig rig(10);
        rig.recorder.writeBytes = FaultyCard::Write;
        rig.CreateFile();
        RecordFixes(rig, 1, 1819);
        WaitForBackups(rig.recorder);
        const fs::path a = rig.root.path / kA;
        const std::string before = FileText(a);
        ASSERT_EQ(before, BackupText(rig, 61));
        if (partly) {
            FaultyCard::spaceLeft = static_cast<long>(before.size()) + 300;  // the copy fits, the new lines do not
        } else {
            FaultyCard::full = true;
        }
        RecordFixes(rig, 1820, 1820);
        WaitForBackups(rig.recorder);
        EXPECT_EQ(FileText(a), before);
        EXPECT_EQ(FolderNames(rig.root.path),
                  (std::vector<std::string>{"Bex10A-200903122135.bxt", "Bex10B-200903122135.bxt",
                                            "Vorneka-200903122135.bxt"}));
        const std::vector<ShownMessage> messages = MessagesOnceShown(rig, "Bex10A-200903122135.bxt");
        ASSERT_FALSE(messages.empty());
        EXPECT_NE(messages.back().text.find("Bex10A-200903122135.bxt"), std::string::npos);
        EXPECT_NE(messages.back().text.find("이전 백업은 그대로"), std::string::npos);

        FaultyCard::full = false;
        FaultyCard::spaceLeft = -1;
        RecordFixes(rig, 1821, 1821);  // the track file is written again: the retry
        WaitForBackups(rig.recorder);
        EXPECT_EQ(FileText(a), BackupText(rig, StoreCount(rig.hike.stores.trackPoints)));
        EXPECT_TRUE(CloseTrackFile(rig.recorder, true));
        EXPECT_EQ(FileText(rig.TrackPath()), TrackText(1821, true));
    }
}

// A run killed half way leaves only its temporary: the next start removes
// it, and leaves alone what is not one (or belongs to a running program).
TEST(Backups, TemporariesOfAKilledRunAreRemovedAtTheNextStart) {
    RecordingRig rig;
    const std::string ours = "Bex10A-200901010000.bxt." + std::to_string(::getpid()) + ".0.tmp";
    const std::vector<std::string> kept = {"Bex10A-200901010000.bxt", "Bex10B-x.bxt.1.0.tmp", ours,
                                           "Bex10B-200901010000.bxt.tmp", "notes.99999999.0.tmp"};
    for (const std::string& name : kept) std::ofstream(rig.root.path / name) << "t,1\n";
    std::ofstream(rig.root.path / "Bex10A-200901010000.bxt.99999999.3.tmp") << "t,1\n";
    std::ofstream(rig.root.path / "Bex10B-200901010000-2.bxt.99999998.0.tmp") << "t,1\n";
    rig.CreateFile();
    std::vector<std::string> expected = kept;
    expected.push_back("Vorneka-200903122135.bxt");
    std::sort(expected.begin(), expected.end());
    EXPECT_EQ(FolderNames(rig.root.path), expected);
}

// Links planted in the storage folder: neither the track file nor a backup
// is written through one, and the file a link points at stays as it was.
TEST(Backups, APlantedLinkIsNeverWrittenThrough) {
    RecordingRig rig(10);
    const fs::path target = rig.root.path / "target";
    std::ofstream(target) << "precious\n";
    fs::create_symlink(target, rig.root.path / "Vorneka-200903122135.bxt");
    rig.CreateFile();
    EXPECT_EQ(rig.TrackPath().filename(), "Vorneka-200903122135-2.bxt");
    fs::create_symlink(target, rig.root.path / "Bex10A-200903122135-2.bxt");  // after the start
    RecordFixes(rig, 1, 610);
    WaitForBackups(rig.recorder);
    EXPECT_EQ(FileText(target), "precious\n");
    EXPECT_TRUE(fs::is_symlink(rig.root.path / "Bex10A-200903122135-2.bxt"));
    ASSERT_FALSE(MessagesOnceShown(rig, "Bex10A-200903122135-2.bxt").empty());
    EXPECT_NE(rig.Messages().back().text.find("Bex10A-200903122135-2.bxt"), std::string::npos);
    // Told as it is: the card is neither full nor gone.
    EXPECT_NE(rig.Messages().back().text.find("같은 이름의 다른 화일"), std::string::npos);
    EXPECT_EQ(rig.Messages().back().text.find("가득"), std::string::npos);
    DeleteHikeFiles(rig.recorder);
    EXPECT_EQ(FileText(target), "precious\n");
    EXPECT_TRUE(fs::is_symlink(rig.root.path / "Bex10A-200903122135-2.bxt"));
}

// The track file's name stops leading to the file being written: the user
// is told once and the recording goes on in a new file that begins with
// what no remaining file holds.
TEST(TrackFileWrites, ADeletedOrReplacedTrackFileIsNoticedAndRecordingGoesOn) {
    const fs::path name = "Vorneka-200903122135.bxt";
    struct Case {
        const char* what;
        std::function<void(const fs::path& folder)> act;
        const char* goesOnIn;
        bool wholeHike;  // the new file holds all of it, not only what came after
    };
    const Case cases[] = {
        {"deleted", [&](const fs::path& f) { fs::remove(f / name); }, "Vorneka-200903122135.bxt", true},
        {"moved away", [&](const fs::path& f) { fs::rename(f / name, f / "kept.bxt"); },
         "Vorneka-200903122135.bxt", false},
        {"another file took its name",
         [&](const fs::path& f) {
             std::ofstream(f / "other") << "other\n";
             fs::rename(f / "other", f / name);
         },
         "Vorneka-200903122135-2.bxt", true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        RecordingRig rig;
        rig.recorder.fileCheckInterval = std::chrono::milliseconds(0);
        rig.CreateFile();
        RecordFixes(rig, 1, 5);
        c.act(rig.root.path);
        RecordFixes(rig, 6, 9);
        EXPECT_TRUE(CloseTrackFile(rig.recorder, true));
        FinishRecorder(rig.recorder);  // the notice is shown by a thread of its own
        EXPECT_EQ(rig.TrackPath(), rig.root.path / c.goesOnIn);
        std::string expected = std::string(kTrackHeader);
        for (int k = c.wholeHike ? 1 : 6; k <= 9; ++k) expected += FormatTrackLine(FixAt(k));
        EXPECT_EQ(FileText(rig.TrackPath()), expected + std::string(kTrackEnd));
        if (!c.wholeHike) {
            EXPECT_EQ(FileText(rig.root.path / "kept.bxt"), TrackText(5, false));
        }
        if (fs::exists(rig.root.path / name) && c.goesOnIn != name.string()) {
            EXPECT_EQ(FileText(rig.root.path / name), "other\n");
        }
        const std::vector<ShownMessage> messages = rig.Messages();
        ASSERT_EQ(messages.size(), 1u);
        EXPECT_NE(messages[0].text.find(c.goesOnIn), std::string::npos);
    }
}

// The whole storage folder deleted: the lines are kept (told once) and go
// to a new file with everything as soon as the folder is back.
TEST(TrackFileWrites, ADeletedFolderIsToldOnceAndTheFileComesBackWhole) {
    RecordingRig rig;
    rig.recorder.fileCheckInterval = std::chrono::milliseconds(0);
    fs::create_directory(rig.root.path / "hike");
    rig.settings.Update([](Settings& s) { std::u16string(u"hike").copy(s.storageFolder, 127); });
    rig.CreateFile();
    RecordFixes(rig, 1, 3);
    fs::remove_all(rig.root.path / "hike");
    RecordFixes(rig, 4, 6);
    fs::create_directory(rig.root.path / "hike");
    RecordFixes(rig, 7, 8);
    EXPECT_TRUE(CloseTrackFile(rig.recorder, true));
    FinishRecorder(rig.recorder);
    EXPECT_EQ(FileText(rig.root.path / "hike" / "Vorneka-200903122135.bxt"), TrackText(8, true));
    const std::vector<ShownMessage> messages = rig.Messages();
    ASSERT_EQ(messages.size(), 2u);
    EXPECT_NE(messages[0].text.find("메모리에 계속"), std::string::npos);
    EXPECT_NE(messages[1].text.find("새 화일 Vorneka-200903122135.bxt"), std::string::npos);
}
