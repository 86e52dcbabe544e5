// The recorder's files on a card that fills up, loses files under it or has
// files planted in it: every file ends on a whole line, a backup that was
// whole stays whole, and no file the recorder did not make is written.
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/stat.h>
#include <sys/wait.h>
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

// Counts the bytes written to every descriptor but the track file's.
struct CountingCard {
    static inline std::atomic<int> trackFd{-1};
    static inline std::atomic<long> otherBytes{0};
    static ssize_t Write(int fd, const void* data, std::size_t size) {
        const ssize_t n = ::write(fd, data, size);
        if (n > 0 && fd != trackFd.load()) otherBytes += n;
        return n;
    }
};

// Once armed, the first piece of lines written to a file other than the
// track file gets half way to the card and the process is killed.
struct KillingCard {
    static inline std::atomic<int> trackFd{-1};
    static inline std::atomic<bool> armed{false};
    static ssize_t Write(int fd, const void* data, std::size_t size) {
        if (armed.load() && fd != trackFd.load() && size >= 100) {
            [[maybe_unused]] const ssize_t half = ::write(fd, data, size / 2);
            ::kill(::getpid(), SIGKILL);
        }
        return ::write(fd, data, size);
    }
};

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
// byte for byte and nothing beside it; the message says that copy is kept,
// and the next run once the card takes writes again extends it.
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
            FaultyCard::spaceLeft = 300;  // the rollback note fits, the new lines do not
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

// What killed runs left: a first run's temporary is removed and an
// extended backup is cut back to the length its note gives. What is not
// theirs, or belongs to a running program, stays.
TEST(Backups, WhatKilledRunsLeftIsUndoneAtTheNextStart) {
    RecordingRig rig;
    const fs::path& root = rig.root.path;
    const std::string ourPid = std::to_string(::getpid());
    const std::vector<std::string> kept = {"Bex10A-200901010000.bxt." + ourPid + ".0.tmp", "Bex10B-x.bxt.1.0.tmp",
                                           "Bex10B-200901010000.bxt.tmp", "notes.99999999.0.tmp",
                                           "notes.bxt.99999999.rollback", "Bex10B-200901010000.bxt.rollback"};
    for (const std::string& name : kept) std::ofstream(root / name) << "1\n";
    std::ofstream(root / "Bex10A-200901010000.bxt.99999999.3.tmp") << "t,1\n";
    std::ofstream(root / "Bex10B-200901010000-2.bxt.99999998.0.tmp") << "t,1\n";
    struct Backup {
        std::string name, text, note, after;
    };
    const Backup backups[] = {
        {"Bex10A-200901010000.bxt", "head\nt,1\nt,", "5\n", "head\n"},  // a killed run's lines go
        {"Bex10A-200901010001.bxt", "head\nt,1\n", "5", "head\nt,1\n"},  // the note itself was cut: nothing ran yet
        {"Bex10A-200901010002.bxt", "head\n", "9\n", "head\n"},            // shorter than noted: not that run's
    };
    for (const Backup& b : backups) {
        std::ofstream(root / b.name) << b.text;
        std::ofstream(root / (b.name + ".99999999.rollback")) << b.note;
    }
    std::ofstream(root / "Bex10B-200901010000.bxt") << "head\nt,1\n";
    std::ofstream(root / ("Bex10B-200901010000.bxt." + ourPid + ".rollback")) << "5\n";  // a run going on

    rig.CreateFile();
    std::vector<std::string> expected = kept;
    for (const Backup& b : backups) {
        EXPECT_EQ(FileText(root / b.name), b.after) << b.name;
        expected.push_back(b.name);
    }
    EXPECT_EQ(FileText(root / "Bex10B-200901010000.bxt"), "head\nt,1\n");
    expected.push_back("Bex10B-200901010000.bxt");
    expected.push_back("Bex10B-200901010000.bxt." + ourPid + ".rollback");
    expected.push_back("Vorneka-200903122135.bxt");
    std::sort(expected.begin(), expected.end());
    EXPECT_EQ(FolderNames(root), expected);
}

// kill -9 while a run extends a backup: at the next start what the run
// appended, cut line and all, is taken off again.
TEST(Backups, ARunKilledWhileExtendingABackupIsUndoneAtTheNextStart) {
    std::string before;
    {
        RecordingRig earlier(10);
        earlier.CreateFile();
        RecordFixes(earlier, 1, 1819);
        WaitForBackups(earlier.recorder);
        before = FileText(earlier.root.path / kA);
    }
    RecordingRig rig(10);
    const pid_t child = ::fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
        rig.recorder.writeBytes = KillingCard::Write;
        rig.CreateFile();
        KillingCard::trackFd = rig.recorder.file.fd;
        RecordFixes(rig, 1, 1819);
        WaitForBackups(rig.recorder);
        KillingCard::armed = true;
        RecordFixes(rig, 1820, 1820);  // A's second run
        WaitForBackups(rig.recorder);
        ::_exit(1);
    }
    int status = 0;
    ASSERT_EQ(::waitpid(child, &status, 0), child);
    ASSERT_TRUE(WIFSIGNALED(status) && WTERMSIG(status) == SIGKILL) << status;
    const fs::path a = rig.root.path / kA;
    const fs::path note = rig.root.path / (kA.string() + "." + std::to_string(child) + ".rollback");
    const std::string killed = FileText(a);
    ASSERT_GT(killed.size(), before.size());
    EXPECT_EQ(killed.compare(0, before.size(), before), 0);
    EXPECT_FALSE(EndsOnAWholeLine(killed));
    EXPECT_EQ(FileText(note), std::to_string(before.size()) + "\n");

    rig.CreateFile();  // the next start
    EXPECT_EQ(FileText(a), before);
    EXPECT_FALSE(fs::exists(note));
}

// A later run writes only what came since the run before it, however long
// the hike already is: its bytes are what the file grew by and the note.
TEST(Backups, ARunWritesOnlyWhatIsNewSinceTheLastOne) {
    RecordingRig rig(10);
    rig.recorder.writeBytes = CountingCard::Write;
    rig.CreateFile();
    CountingCard::trackFd = rig.recorder.file.fd;
    const fs::path a = rig.root.path / kA;
    RecordFixes(rig, 1, 610);
    WaitForBackups(rig.recorder);
    for (int n = 1820; n <= 6660; n += 1210) {  // A's later runs
        SCOPED_TRACE(n);
        RecordFixes(rig, n - 1209, n - 1);
        WaitForBackups(rig.recorder);
        const std::uintmax_t size = fs::file_size(a);
        const long written = CountingCard::otherBytes;
        RecordFixes(rig, n, n);
        WaitForBackups(rig.recorder);
        const std::uintmax_t grown = fs::file_size(a) - size;
        EXPECT_GE(grown, 121u * 40u);  // 121 new TrackPoints
        EXPECT_LE(static_cast<std::uintmax_t>(CountingCard::otherBytes - written), grown + 32);
    }
    EXPECT_EQ(FileText(a), BackupText(rig, StoreCount(rig.hike.stores.trackPoints)));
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
