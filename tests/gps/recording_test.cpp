#include "gps/recording.h"

#include <gtest/gtest.h>

#include <cerrno>
#include <condition_variable>
#include <fstream>
#include <regex>
#include <thread>

#include "core/text.h"
#include "gps/gps_rig.h"
#include "gps/track_format.h"
#include "support/faulty_card.h"

namespace {

void AddWaypoint(RecordingRig& rig, const char* name) {
    AppendRecord(rig.hike.stores.waypoints, [&](Waypoint& point) {
        CopyField(point.name, name);
        point.lon = 127.5;
        point.lat = 37.25;
        point.altitude = 612.5f;
        CopyField(point.dateText, "2009-03-12");
        CopyField(point.timeText, "21:52:07");
    });
}

// The lines a backup run writes for TrackPoints [from, to) and Waypoints [wFrom, wTo).
std::vector<std::string> BackupLines(RecordingRig& rig, std::uint32_t wFrom, std::uint32_t wTo, std::uint32_t from,
                                     std::uint32_t to) {
    std::vector<std::string> lines;
    auto add = [&](std::string line) {
        line.pop_back();  // the line feed
        lines.push_back(line);
    };
    for (std::uint32_t i = wFrom; i < wTo; ++i) add(FormatBackupPointLine(StoreAt(rig.hike.stores.waypoints, i)));
    for (std::uint32_t i = from; i < to; ++i) add(FormatBackupTrackLine(StoreAt(rig.hike.stores.trackPoints, i)));
    return lines;
}

std::vector<std::string> Header() { return {"Vorneka Version 1.0", "Safe and Joyful Climbing !! Start !!", ""}; }

std::vector<std::string> Join(std::vector<std::string> a, const std::vector<std::string>& b) {
    a.insert(a.end(), b.begin(), b.end());
    return a;
}

}  // namespace

TEST(CreateTrackFile, NamesTheFileAfterTheHikeStartInTheStorageFolder) {
    struct Case {
        const char16_t* folder;
        const char* expected;  // below the storage root
    };
    const Case cases[] = {
        {u"\\", "Vorneka-200903122135.bxt"},
        {u"Storage Card", "Storage Card/Vorneka-200903122135.bxt"},
    };
    for (const Case& c : cases) {
        RecordingRig rig;
        std::filesystem::create_directory(rig.root.path / "Storage Card");
        rig.settings.Update([&](Settings& s) { std::u16string(c.folder).copy(s.storageFolder, 127); });
        rig.CreateFile();
        EXPECT_EQ(rig.TrackPath(), rig.root.path / c.expected);
        // The header is on disk before any fix arrives.
        EXPECT_EQ(FileText(rig.TrackPath()), "Vorneka Version 1.0\nSafe and Joyful Climbing !! Start !!\n\n");
        EXPECT_EQ(rig.hike.start.minute, 35);
        EXPECT_EQ(rig.hike.start.second, 7);
    }
}

TEST(CreateTrackFile, FailureTellsTheUserAndRecordsNothing) {
    for (const char16_t* folder : {u"Missing", u".."}) {
        RecordingRig rig;
        rig.settings.Update([&](Settings& s) { std::u16string(folder).copy(s.storageFolder, 127); });
        EXPECT_EQ(CreateTrackFile(rig.recorder, rig.hike, rig.settings.Get(), SampleClock()), CreateTrackResult::Failed);
        ASSERT_EQ(rig.Messages().size(), 1u);
        EXPECT_EQ(rig.Messages()[0].text, "화일저장 오류");
        EXPECT_EQ(rig.Messages()[0].caption, "에러");
        RecordFixes(rig, 1, 3);
        EXPECT_EQ(RecordedFixCount(rig.recorder), 0u);
        EXPECT_EQ(StoreCount(rig.hike.stores.trackPoints), 0u);
    }
}

TEST(CreateTrackFile, SecondCallKeepsTheOpenFileButRestartsTheHike) {
    RecordingRig rig;
    rig.CreateFile();
    RecordFixes(rig, 1, 2);
    LocalTime later = SampleClock();
    later.minute = 50;
    EXPECT_EQ(CreateTrackFile(rig.recorder, rig.hike, rig.settings.Get(), later), CreateTrackResult::AlreadyOpen);
    EXPECT_EQ(rig.TrackPath(), rig.root.path / "Vorneka-200903122135.bxt");
    EXPECT_EQ(rig.hike.start.minute, 50);
    EXPECT_EQ(ReadLines(rig.TrackPath()).size(), 5u);  // not truncated
}

TEST(RecordFix, KeepsEveryNthFixAsTrackPoint) {
    struct Case {
        std::uint16_t interval;
        std::vector<int> kept;  // recorded fix numbers that became TrackPoints, of 12
    };
    const Case cases[] = {
        {5, {1, 6, 11}},
        {1, {1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12}},
        {0, {1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12}},  // 0 keeps every fix, never divides
        {20, {1}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.interval);
        RecordingRig rig(c.interval);
        rig.CreateFile();
        RecordFixes(rig, 1, 12);
        EXPECT_EQ(RecordedFixCount(rig.recorder), 12u);
        EXPECT_EQ(rig.hike.fixesSinceTouch.load(), 12u);
        ASSERT_EQ(StoreCount(rig.hike.stores.trackPoints), c.kept.size());
        for (std::size_t i = 0; i < c.kept.size(); ++i) {
            EXPECT_EQ(StoreAt(rig.hike.stores.trackPoints, static_cast<std::uint32_t>(i + 1)).altitude,
                      FixAt(c.kept[i]).altitude);
        }
    }
}

TEST(RecordFix, UnchangedFixIsSkippedAndTheFlagComesBack) {
    RecordingRig rig;
    rig.CreateFile();
    GpsFix fix = FixAt(1);
    fix.fixChanged = 0;
    RecordFix(rig.recorder, rig.hike, fix, rig.settings.Get());
    EXPECT_EQ(RecordedFixCount(rig.recorder), 0u);
    EXPECT_EQ(fix.fixChanged, 1);
}

// Backups at recorded fixes 610 (A, created), 1210 (B, created) and 1820
// (A, appended), each holding what the stores held at its fix, strictly
// below the counts.
TEST(Backups, AtTheirCountsWithExactlyTheNewPoints) {
    RecordingRig rig;
    std::vector<StoreScreenButtons> buttons;
    std::mutex buttonsLock;
    rig.recorder.setStoreScreenButtons = [&](StoreScreenButtons state) {
        std::lock_guard guard(buttonsLock);
        buttons.push_back(state);
    };
    rig.CreateFile();
    const auto a = rig.root.path / "Bex10A-200903122135.bxt";
    const auto b = rig.root.path / "Bex10B-200903122135.bxt";

    AddWaypoint(rig, "첫째");
    AddWaypoint(rig, "둘째");
    RecordFixes(rig, 1, 609);
    EXPECT_FALSE(std::filesystem::exists(a));
    RecordFixes(rig, 610, 610);
    AddWaypoint(rig, "셋째");  // after the fix: not in this run
    WaitForBackups(rig.recorder);
    const std::vector<std::string> firstA = Join(Header(), BackupLines(rig, 1, 2, 1, 610));
    EXPECT_EQ(ReadLines(a), firstA);
    EXPECT_FALSE(std::filesystem::exists(b));

    RecordFixes(rig, 611, 1210);
    WaitForBackups(rig.recorder);
    EXPECT_EQ(ReadLines(b), Join(Header(), BackupLines(rig, 1, 3, 1, 1210)));
    EXPECT_EQ(ReadLines(a), firstA);

    RecordFixes(rig, 1211, 1820);
    WaitForBackups(rig.recorder);
    EXPECT_EQ(ReadLines(a), Join(firstA, BackupLines(rig, 2, 3, 610, 1820)));
    EXPECT_EQ(ReadLines(rig.TrackPath()).size(), 3u + 1820u);  // the track file itself is untouched

    std::lock_guard guard(buttonsLock);
    const std::vector<StoreScreenButtons> expected = {
        StoreScreenButtons::Indeterminate, StoreScreenButtons::Enabled, StoreScreenButtons::Indeterminate,
        StoreScreenButtons::Enabled,       StoreScreenButtons::Indeterminate, StoreScreenButtons::Enabled};
    EXPECT_EQ(buttons, expected);
}

TEST(Backups, FailedRunLeavesNothingHalfAndTheNextRunWritesTheFileWhole) {
    RecordingRig rig(10);
    rig.CreateFile();
    const auto a = rig.root.path / "Bex10A-200903122135.bxt";
    std::filesystem::create_directory(a);  // the backup cannot be opened
    AddWaypoint(rig, "P01");
    AddWaypoint(rig, "P02");
    RecordFixes(rig, 1, 610);
    WaitForBackups(rig.recorder);
    EXPECT_TRUE(std::filesystem::is_directory(a));
    std::filesystem::remove(a);

    RecordFixes(rig, 611, 1820);
    WaitForBackups(rig.recorder);
    const std::uint32_t count = StoreCount(rig.hike.stores.trackPoints);
    EXPECT_EQ(count, 182u);
    EXPECT_EQ(ReadLines(a), Join(Header(), BackupLines(rig, 1, 2, 1, count)));
}

// A run that could not extend its file leaves it as it was; deleting the
// hike's files must still remove it.
TEST(Backups, FileAFailedAppendLeftIsDeletedWithTheHike) {
    RecordingRig rig(10);
    rig.recorder.writeBytes = FaultyCard::Write;
    rig.CreateFile();
    RecordFixes(rig, 1, 1819);
    WaitForBackups(rig.recorder);
    FaultyCard::full = true;
    RecordFixes(rig, 1820, 1820);  // the append to A
    WaitForBackups(rig.recorder);
    FaultyCard::full = false;
    EXPECT_TRUE(std::filesystem::exists(rig.root.path / "Bex10A-200903122135.bxt"));
    DeleteHikeFiles(rig.recorder);
    FinishRecorder(rig.recorder);
    EXPECT_TRUE(std::filesystem::is_empty(rig.root.path));
}

TEST(PendingPoints, WaitForTheTrackFileAndKeepTheirOrder) {
    RecordingRig rig;
    QueuePointLine(rig.recorder, "p,127.000000,37.000000,2009-03-12,21:00:00,100.0,P01,0,0,0");
    QueuePointLine(rig.recorder, "p,127.000001,37.000001,2009-03-12,21:00:05,100.0,P02,0,0,0");
    WritePendingPoints(rig.recorder);
    EXPECT_EQ(PendingPointCount(rig.recorder), 2u);

    rig.CreateFile();
    RecordFixes(rig, 1, 1);
    WritePendingPoints(rig.recorder);
    QueuePointLine(rig.recorder, "p,127.000002,37.000002,2009-03-12,21:00:09,100.0,P03,0,0,0");
    RecordFixes(rig, 2, 2);
    WritePendingPoints(rig.recorder);
    EXPECT_EQ(PendingPointCount(rig.recorder), 0u);

    const std::vector<std::string> lines = ReadLines(rig.TrackPath());
    ASSERT_EQ(lines.size(), 8u);
    EXPECT_EQ(lines[3][0], 't');
    EXPECT_EQ(lines[4], "p,127.000000,37.000000,2009-03-12,21:00:00,100.0,P01,0,0,0");
    EXPECT_EQ(lines[5], "p,127.000001,37.000001,2009-03-12,21:00:05,100.0,P02,0,0,0");
    EXPECT_EQ(lines[6][0], 't');
    EXPECT_EQ(lines[7], "p,127.000002,37.000002,2009-03-12,21:00:09,100.0,P03,0,0,0");
}

TEST(TrackFileWrites, FullCardIsToldOnceAndNothingIsLostWhenItRecovers) {
    RecordingRig rig;
    rig.recorder.writeBytes = FaultyCard::Write;
    rig.CreateFile();
    RecordFixes(rig, 1, 2);
    FaultyCard::full = true;
    RecordFixes(rig, 3, 6);
    QueuePointLine(rig.recorder, "p,1.000000,2.000000,2009-03-12,21:00:00,1.0,P01,0,0,0");
    WritePendingPoints(rig.recorder);
    EXPECT_EQ(RecordedFixCount(rig.recorder), 6u);  // recording goes on in memory
    EXPECT_EQ(StoreCount(rig.hike.stores.trackPoints), 6u);
    EXPECT_EQ(ReadLines(rig.TrackPath()).size(), 5u);
    FaultyCard::full = false;
    RecordFixes(rig, 7, 7);
    EXPECT_TRUE(CloseTrackFile(rig.recorder, true));
    FinishRecorder(rig.recorder);

    const std::vector<std::string> lines = ReadLines(rig.TrackPath());
    ASSERT_EQ(lines.size(), 3u + 7u + 1u + 3u);
    for (int k = 1; k <= 6; ++k) EXPECT_EQ(lines[2 + k] + "\n", FormatTrackLine(FixAt(k)));
    EXPECT_EQ(lines[9], "p,1.000000,2.000000,2009-03-12,21:00:00,1.0,P01,0,0,0");
    EXPECT_EQ(lines[10] + "\n", FormatTrackLine(FixAt(7)));
    EXPECT_EQ(lines[12], "Vorneka Good-Bye 0000");
    const std::vector<ShownMessage> messages = rig.Messages();
    ASSERT_EQ(messages.size(), 1u);
    EXPECT_EQ(messages[0].caption, "에러");
}

// The card is pulled out while recording and put back (the same card, or
// another one without the file): the lines written meanwhile arrive in order
// once the file's path can be opened again.
TEST(TrackFileWrites, PulledCardIsWrittenAgainOnceItIsBack) {
    for (const bool sameCard : {true, false}) {
        SCOPED_TRACE(sameCard ? "the same card" : "another card");
        RecordingRig rig;
        rig.recorder.writeBytes = FaultyCard::Write;
        rig.CreateFile();
        RecordFixes(rig, 1, 2);
        const std::filesystem::path card = rig.root.path, away = card.string() + ".away";
        FaultyCard::pulledFd = rig.recorder.file.fd;
        std::filesystem::rename(card, away);
        RecordFixes(rig, 3, 5);
        EXPECT_EQ(RecordedFixCount(rig.recorder), 5u);
        if (sameCard) {
            std::filesystem::rename(away, card);
        } else {
            std::filesystem::create_directory(card);
        }
        RecordFixes(rig, 6, 6);
        EXPECT_TRUE(CloseTrackFile(rig.recorder, true));
        FinishRecorder(rig.recorder);
        FaultyCard::pulledFd = -1;

        std::vector<std::string> expected = {"Vorneka Version 1.0", "Safe and Joyful Climbing !! Start !!", ""};
        for (int k = sameCard ? 1 : 3; k <= 6; ++k) {
            const std::string line = FormatTrackLine(FixAt(k));
            expected.push_back(line.substr(0, line.size() - 1));
        }
        expected.insert(expected.end(), {"", "Vorneka Good-Bye 0000", ""});
        EXPECT_EQ(ReadLines(rig.TrackPath()), expected);
        EXPECT_EQ(rig.Messages().size(), 1u) << "told once";
        std::filesystem::remove_all(away);
    }
}

TEST(TrackFileWrites, CloseWhileTheCardStaysFullReportsTheLoss) {
    RecordingRig rig;
    rig.recorder.writeBytes = FaultyCard::Write;
    rig.CreateFile();
    FaultyCard::full = true;
    RecordFixes(rig, 1, 2);
    EXPECT_FALSE(CloseTrackFile(rig.recorder, true));
    FaultyCard::full = false;
}

TEST(TrackFileWrites, DeleteRemovesTrackAndBackups) {
    RecordingRig rig;
    rig.CreateFile();
    RecordFixes(rig, 1, 1210);
    DeleteHikeFiles(rig.recorder);
    EXPECT_TRUE(std::filesystem::is_empty(rig.root.path));
}

// The reader keeps appending while the window thread closes the file: the
// end lines come last, after whole lines only, and nothing follows them.
TEST(TrackFileWrites, ConcurrentCloseNeverCutsALine) {
    RecordingRig rig;
    rig.CreateFile();
    std::atomic<bool> started{false};
    std::thread reader([&] {
        const Settings settings = rig.settings.Get();
        for (int k = 1; k <= 3000; ++k) {
            GpsFix fix = FixAt(k);
            RecordFix(rig.recorder, rig.hike, fix, settings);
            if (k % 7 == 0) QueuePointLine(rig.recorder, FormatC("p,1.0,2.0,d,t,3.0,P%d,0,0,0", k));
            WritePendingPoints(rig.recorder);
            if (k == 50) started = true;
        }
    });
    while (!started) std::this_thread::yield();
    EXPECT_TRUE(CloseTrackFile(rig.recorder, true));
    reader.join();

    const std::vector<std::string> lines = ReadLines(rig.TrackPath());
    ASSERT_GE(lines.size(), 3u + 50u + 3u);
    EXPECT_EQ(lines[lines.size() - 2], "Vorneka Good-Bye 0000");
    EXPECT_EQ(lines[lines.size() - 3], "");
    const std::regex whole(R"(t,\d{3}\.\d{6},\d{2}\.\d{6},2009-03-12,\d\d:\d\d:\d\d,\d+\.\d,1\.0|p,.*,0,0,0)");
    for (std::size_t i = 3; i + 3 < lines.size(); ++i) EXPECT_TRUE(std::regex_match(lines[i], whole)) << lines[i];
}

// Registrations from several threads while the reader writes: every line
// arrives once, in each thread's order.
TEST(PendingPoints, ConcurrentRegistrationsAreAllWrittenInOrder) {
    RecordingRig rig;
    rig.CreateFile();
    std::atomic<bool> done{false};
    std::thread reader([&] {
        const Settings settings = rig.settings.Get();
        for (int k = 1; !done || PendingPointCount(rig.recorder) > 0; ++k) {
            GpsFix fix = FixAt(k);
            RecordFix(rig.recorder, rig.hike, fix, settings);
            WritePendingPoints(rig.recorder);
        }
    });
    std::vector<std::thread> registrations;
    for (int t = 0; t < 4; ++t) {
        registrations.emplace_back([&rig, t] {
            for (int i = 0; i < 50; ++i) QueuePointLine(rig.recorder, FormatC("p,%d,%d,0,0,0", t, i));
        });
    }
    for (std::thread& r : registrations) r.join();
    done = true;
    reader.join();

    int next[4] = {0, 0, 0, 0};
    for (const std::string& line : ReadLines(rig.TrackPath())) {
        int t = 0, i = 0;
        if (std::sscanf(line.c_str(), "p,%d,%d,", &t, &i) == 2) {
            ASSERT_TRUE(t >= 0 && t < 4);
            EXPECT_EQ(i, next[t]++);
        }
    }
    for (int t = 0; t < 4; ++t) EXPECT_EQ(next[t], 50);
}

// A restart within the hike's minute keeps the earlier hike: the new one
// takes the next free name of that minute, and its backups follow it.
TEST(CreateTrackFile, NeverReplacesAnEarlierHikeOfTheSameMinute) {
    struct Case {
        std::vector<const char*> existing;  // files already in the folder
        const char* track;                  // the name the new hike gets
        const char* backup;
    };
    const Case cases[] = {
        {{"Vorneka-200903122135.bxt"}, "Vorneka-200903122135-2.bxt", "Bex10A-200903122135-2.bxt"},
        {{"Bex10A-200903122135.bxt"}, "Vorneka-200903122135-2.bxt", "Bex10A-200903122135-2.bxt"},  // a crash left a backup only
        {{"Vorneka-200903122135.bxt", "Vorneka-200903122135-2.bxt", "Bex10B-200903122135-3.bxt"},
         "Vorneka-200903122135-4.bxt", "Bex10A-200903122135-4.bxt"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.track);
        RecordingRig rig(10);
        for (const char* name : c.existing) std::ofstream(rig.root.path / name) << "earlier hike\n";
        rig.CreateFile();
        EXPECT_EQ(rig.TrackPath(), rig.root.path / c.track);
        RecordFixes(rig, 1, 610);
        WaitForBackups(rig.recorder);
        EXPECT_TRUE(std::filesystem::exists(rig.root.path / c.backup));
        for (const char* name : c.existing) EXPECT_EQ(FileText(rig.root.path / name), "earlier hike\n");
    }
}

// Backup writes held up (a slow card) never hold up the reader: it records
// on through three backup counts, and the runs then end in order with the
// buttons grey once for the lot.
std::mutex gGateLock;
std::condition_variable gGateOpened;
bool gGateOpen = true;
std::atomic<int> gTrackFd{-1};
ssize_t WriteBackupsThroughGate(int fd, const void* data, std::size_t size) {
    if (fd != gTrackFd.load()) {
        std::unique_lock lock(gGateLock);
        gGateOpened.wait(lock, [] { return gGateOpen; });
    }
    return ::write(fd, data, size);
}

TEST(Backups, TheReaderNeverWaitsForThem) {
    RecordingRig rig(10);
    std::vector<StoreScreenButtons> buttons;
    std::mutex buttonsLock;
    rig.recorder.setStoreScreenButtons = [&](StoreScreenButtons state) {
        std::lock_guard guard(buttonsLock);
        buttons.push_back(state);
    };
    rig.recorder.writeBytes = WriteBackupsThroughGate;
    rig.CreateFile();
    gTrackFd = rig.recorder.file.fd;
    {
        std::lock_guard lock(gGateLock);
        gGateOpen = false;
    }
    RecordFixes(rig, 1, 2500);  // runs at 610, 1210, 1820 and 2420 are all waiting
    EXPECT_EQ(RecordedFixCount(rig.recorder), 2500u);
    EXPECT_EQ(ReadLines(rig.TrackPath()).size(), 3u + 2500u);
    {
        std::lock_guard lock(gGateLock);
        gGateOpen = true;
    }
    gGateOpened.notify_all();
    WaitForBackups(rig.recorder);
    // Kept points at fixes 1, 11, 21, ...: 61 of them at fix 610, 121 at 1210.
    EXPECT_EQ(ReadLines(rig.root.path / "Bex10A-200903122135.bxt"), Join(Header(), BackupLines(rig, 1, 1, 1, 182)));
    EXPECT_EQ(ReadLines(rig.root.path / "Bex10B-200903122135.bxt"), Join(Header(), BackupLines(rig, 1, 1, 1, 242)));
    std::lock_guard guard(buttonsLock);
    EXPECT_EQ(buttons, (std::vector{StoreScreenButtons::Indeterminate, StoreScreenButtons::Enabled}));
}

// A full card fails the run of A at fix 610: the user is told once, naming
// the file, and A is run again, whole, at the first fix the track file
// takes again, not 1210 fixes later. Its later runs append as usual.
TEST(Backups, FailedRunIsToldOnceAndRunAgainWhenTheCardTakesWritesAgain) {
    RecordingRig rig(10);
    rig.recorder.writeBytes = FaultyCard::Write;
    rig.CreateFile();
    AddWaypoint(rig, "P01");
    AddWaypoint(rig, "P02");
    RecordFixes(rig, 1, 609);
    FaultyCard::full = true;
    RecordFixes(rig, 610, 610);
    WaitForBackups(rig.recorder);
    RecordFixes(rig, 611, 640);  // still full: nothing is tried
    EXPECT_FALSE(std::filesystem::exists(rig.root.path / "Bex10A-200903122135.bxt"));
    FaultyCard::full = false;
    RecordFixes(rig, 641, 641);  // the backlog goes out, then A runs again
    const std::uint32_t retryCount = StoreCount(rig.hike.stores.trackPoints);
    WaitForBackups(rig.recorder);
    const auto a = rig.root.path / "Bex10A-200903122135.bxt";
    const std::vector<std::string> retried = Join(Header(), BackupLines(rig, 1, 2, 1, retryCount));
    EXPECT_EQ(ReadLines(a), retried);

    RecordFixes(rig, 642, 1820);
    WaitForBackups(rig.recorder);
    EXPECT_EQ(ReadLines(a), Join(retried, BackupLines(rig, 2, 2, retryCount, 182)));

    // A second spell, at the append to B, is told again, naming B; the retry
    // writes B whole.
    RecordFixes(rig, 1821, 2419);
    FaultyCard::full = true;
    RecordFixes(rig, 2420, 2425);
    WaitForBackups(rig.recorder);
    FaultyCard::full = false;
    RecordFixes(rig, 2426, 2426);
    const std::uint32_t retryCountB = StoreCount(rig.hike.stores.trackPoints);
    WaitForBackups(rig.recorder);
    EXPECT_EQ(ReadLines(rig.root.path / "Bex10B-200903122135.bxt"), Join(Header(), BackupLines(rig, 1, 2, 1, retryCountB)));
    EXPECT_EQ(ReadLines(rig.TrackPath()).size(), 3u + 2426u);

    FinishRecorder(rig.recorder);  // the notices have been shown
    const std::vector<ShownMessage> messages = rig.Messages();
    ASSERT_EQ(messages.size(), 4u);
    EXPECT_EQ(messages[0].text, kWriteErrorText);
    EXPECT_EQ(messages[1].text,
              "백업화일 저장 오류: Bex10A-200903122135.bxt\n"
              "저장카드가 가득 찼거나 빠졌습니다. 궤적화일이 다시 저장되면 백업을 다시 만듭니다.");
    EXPECT_EQ(messages[1].caption, "에러");
    EXPECT_EQ(messages[2].text, kWriteErrorText);
    EXPECT_NE(messages[3].text.find("Bex10B-200903122135.bxt"), std::string::npos) << messages[3].text;
}

// A backup file that fails while the track file is written fine (its name
// is taken by a folder): one retry at the next fix, then its usual count.
TEST(Backups, FileThatKeepsFailingIsToldOnceAndWaitsForItsCount) {
    RecordingRig rig(10);
    rig.CreateFile();
    const auto a = rig.root.path / "Bex10A-200903122135.bxt";
    std::filesystem::create_directory(a);
    RecordFixes(rig, 1, 610);
    WaitForBackups(rig.recorder);
    RecordFixes(rig, 611, 700);  // the retry at 611 fails too
    WaitForBackups(rig.recorder);
    std::filesystem::remove(a);
    RecordFixes(rig, 701, 1819);
    WaitForBackups(rig.recorder);
    EXPECT_FALSE(std::filesystem::exists(a));  // no run since the retry at 611
    RecordFixes(rig, 1820, 1820);
    WaitForBackups(rig.recorder);
    EXPECT_EQ(ReadLines(a), Join(Header(), BackupLines(rig, 1, 1, 1, 182)));
    FinishRecorder(rig.recorder);
    ASSERT_EQ(rig.Messages().size(), 1u);
    EXPECT_NE(rig.Messages()[0].text.find("Bex10A-200903122135.bxt"), std::string::npos);
}

// Lines gathered before writing (a file conversion) give the same file.
TEST(TrackFileWrites, WriteBehindGivesTheSameBytes) {
    std::string files[2];
    for (int k = 0; k < 2; ++k) {
        RecordingRig rig(5);
        rig.recorder.writeBehindBytes = k == 0 ? 0 : 4096;
        rig.recorder.backupYield = std::chrono::milliseconds(0);
        rig.CreateFile();
        RecordFixes(rig, 1, 1300);
        QueuePointLine(rig.recorder, "p,1.000000,2.000000,2009-03-12,21:00:00,1.0,P01,0,0,0");
        WritePendingPoints(rig.recorder);
        RecordFixes(rig, 1301, 1400);
        EXPECT_TRUE(CloseTrackFile(rig.recorder, true));
        FinishRecorder(rig.recorder);
        files[k] = FileText(rig.TrackPath()) + FileText(rig.root.path / "Bex10A-200903122135.bxt") +
                   FileText(rig.root.path / "Bex10B-200903122135.bxt");
    }
    EXPECT_EQ(files[1], files[0]);
    EXPECT_GT(files[0].size(), 60'000u);
}
