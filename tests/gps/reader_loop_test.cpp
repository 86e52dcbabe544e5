#include "gps/reader_loop.h"

#include <gtest/gtest.h>

#include <span>

#include "gps/gps_rig.h"
#include "gps/track_format.h"

namespace {

// The sample fix at 12:35:19 UTC on 2009-03-12: its track line is
// t,126.959463,37.552057,2009-03-12,21:35:19,545.4,0.9 (local time UTC + 9).
const std::string kSampleGga = NmeaSentence("GPGGA,123519.000,3733.1234,N,12657.5678,E,1,08,0.9,545.4,M,46.9,M,,0000");
const std::string kSampleRmc = NmeaSentence("GPRMC,123519.000,A,3733.1234,N,12657.5678,E,0.13,309.62,120309,,,A");
const std::string kSampleTrackLine = "t,126.959463,37.552057,2009-03-12,21:35:19,545.4,0.9";

std::string Epoch(int k) {
    const SynthFix fix = StepFix(k);
    return SynthGga(fix) + SynthGsa(fix) + SynthGsv(fix) + SynthRmc(fix);
}

struct HookCounts {
    int fixes = 0, targetLines = 0, statusLines = 0, statusWithFix = 0;
    ReaderHooks Hooks() {
        ReaderHooks hooks;
        hooks.showFix = [this](const GpsFix&) { ++fixes; };
        hooks.showTargetDistance = [this](const GpsFix&) { ++targetLines; };
        hooks.showStatusAndAlarm = [this](const GpsFix& fix) {
            ++statusLines;
            if (fix.rmcValid != 0) ++statusWithFix;
        };
        return hooks;
    }
};

}  // namespace

TEST(LineAssembler, FramesLinesByTheByteRule) {
    struct Case {
        const char* legend;
        std::string bytes;
        std::vector<std::string> lines;  // FinishLine of each completed line
        std::vector<std::string> work;   // the working copy of each
    };
    const std::string longLine = "$GPGGA," + std::string(293, 'x');  // 300 bytes, no line feed
    const Case cases[] = {
        {"CR LF: the working copy ends in the star", "$GPXXX,1*4F\r\n", {"$GPXXX,1*4F"}, {"$GPXXX,1*"}},
        {"LF only: the last digit falls as the CR, the star goes too", "$GPXXX,1*4F\n", {"$GPXXX,1*4"}, {"$GPXXX,1"}},
        {"no dollar: nothing to decode", "GPGGA,1*00\r\n", {"GPGGA,1*00"}, {""}},
        {"a lone line feed", "\n", {""}, {""}},
        {"dollar and LF only", "$\n", {""}, {""}},
        {"two characters after the cut", "$G\r\n", {"$G"}, {""}},
        {"a NUL ends the line early", std::string("$GPAB\0CD,1*00\r\n", 15), {"$GPAB"}, {"$GP"}},
        {"300 bytes: 253 kept, the rest is a line of its own",
         longLine + "\r\n",
         {longLine.substr(0, 253), longLine.substr(255, 45)},
         {longLine.substr(0, 251), ""}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.legend);
        LineAssembler assembler;
        std::vector<std::string> lines, work;
        for (const char byte : c.bytes) {
            if (PushLineByte(assembler, static_cast<std::uint8_t>(byte))) {
                const std::string_view line = FinishLine(assembler);
                lines.emplace_back(line);
                work.emplace_back(WorkingCopy(line));
            }
        }
        EXPECT_EQ(lines, c.lines);
        EXPECT_EQ(work, c.work);
    }
}

// The reader takes bytes a piece at a time; every way of cutting the bytes
// into pieces must frame the same lines as the byte rule.
TEST(LineAssembler, PiecesFrameTheSameLinesAsSingleBytes) {
    std::string bytes = Epoch(1) + "$GPGGA," + std::string(600, 'x') + "\n" + std::string(254, 'y') + "\r\n" +
                        std::string("$GP\0\0,1*00\n\n\n", 13) + std::string(255, 'z') + "\n$GPRMC,2*00";
    auto frame = [&](auto&& pieceSize) -> std::vector<std::string> {
        std::vector<std::string> lines;
        LineAssembler assembler;
        std::size_t at = 0;
        while (at < bytes.size()) {
            std::span<const std::uint8_t> piece(reinterpret_cast<const std::uint8_t*>(bytes.data()) + at,
                                                std::min(pieceSize(at), bytes.size() - at));
            while (!piece.empty()) {
                bool complete = false;
                const std::size_t took = PushLineBytes(assembler, piece, complete);
                if (took == 0) return {"stuck"};
                piece = piece.subspan(took);
                at += took;
                if (complete) lines.emplace_back(FinishLine(assembler));
            }
        }
        lines.push_back(std::to_string(assembler.stored));  // the unfinished tail
        return lines;
    };
    std::vector<std::string> single;
    {
        LineAssembler assembler;
        for (const char byte : bytes) {
            if (PushLineByte(assembler, static_cast<std::uint8_t>(byte))) single.emplace_back(FinishLine(assembler));
        }
        single.push_back(std::to_string(assembler.stored));
    }
    EXPECT_EQ(frame([](std::size_t) { return std::size_t{1}; }), single);
    EXPECT_EQ(frame([](std::size_t) { return std::size_t{65536}; }), single);
    for (std::size_t size : {2u, 7u, 254u, 255u, 256u, 512u}) {
        SCOPED_TRACE(size);
        EXPECT_EQ(frame([size](std::size_t) { return size; }), single);
    }
    EXPECT_EQ(frame([](std::size_t at) { return 1 + at * 7919 % 300; }), single);
}

TEST(ReaderDispatch, GgaGsaGsvRmcEachSecondGivesOneTrackLinePerSecond) {
    RecordingRig rig;
    rig.CreateFile();
    HookCounts counts;
    const std::string first = kSampleGga + SynthGsa(StepFix(0)) + SynthGsv(StepFix(0)) + kSampleRmc;
    rig.Feed(first + Epoch(1) + Epoch(2), counts.Hooks());

    const std::vector<std::string> lines = ReadLines(rig.TrackPath());
    ASSERT_EQ(lines.size(), 6u);
    EXPECT_EQ(lines[0], "Vorneka Version 1.0");
    EXPECT_EQ(lines[1], "Safe and Joyful Climbing !! Start !!");
    EXPECT_EQ(lines[2], "");
    EXPECT_EQ(lines[3], kSampleTrackLine);
    // 12:00:01 UTC at 37.5501, 126.9501: hand-formatted from StepFix(1).
    EXPECT_EQ(lines[4], "t,126.950100,37.550100,2009-03-12,21:00:01,501.0,0.9");
    EXPECT_EQ(RecordedFixCount(rig.recorder), 3u);
    EXPECT_EQ(counts.fixes, 3);
    EXPECT_EQ(counts.statusLines, 3);
    EXPECT_EQ(counts.statusWithFix, 3);
    EXPECT_EQ(counts.targetLines, 3 * 6);  // GGA, GSA, three GSV, RMC
    EXPECT_EQ(rig.hike.fixesSinceTouch.load(), 3u);

    // The published fix ends the epoch with both flags and the status clock cleared.
    const GpsFix published = rig.hike.fix.Get();
    EXPECT_DOUBLE_EQ(published.lon, 126.9502);
    EXPECT_EQ(published.ggaValid, 0);
    EXPECT_EQ(published.rmcValid, 0);
    EXPECT_EQ(published.statusTimeText[0], u'\0');
}

TEST(ReaderDispatch, RmcBeforeGgaCompletesThePreviousSecondsGga) {
    RecordingRig rig;
    rig.CreateFile();
    std::string bytes;
    for (int k = 0; k < 3; ++k) bytes += SynthRmc(StepFix(k)) + SynthGga(StepFix(k));
    rig.Feed(bytes);

    // The first RMC comes before any GGA and is not decoded; each later one
    // carries the position and clock of the GGA of the second before.
    const std::vector<std::string> lines = TrackPointLines(rig.TrackPath());
    ASSERT_EQ(lines.size(), 2u);
    EXPECT_EQ(lines[0], "t,126.950000,37.550000,2009-03-12,21:00:00,500.0,0.9");
    EXPECT_EQ(lines[1], "t,126.950100,37.550100,2009-03-12,21:00:01,501.0,0.9");
}

TEST(ReaderDispatch, RmcAfterRejectedGgaShowsNoSignalAndResetsTheFlags) {
    RecordingRig rig;
    rig.CreateFile();
    HookCounts counts;
    // Fix quality 0: the GGA is rejected, so its RMC is not decoded.
    const std::string rejected = NmeaSentence("GPGGA,120000.000,3733.0000,N,12657.0000,E,0,00,0.0,0.0,M,0.0,M,,");
    rig.Feed(rejected + SynthRmc(StepFix(0)) + Epoch(1), counts.Hooks());

    EXPECT_EQ(counts.statusLines, 2);
    EXPECT_EQ(counts.statusWithFix, 1);  // the first status line is the no-signal one
    EXPECT_EQ(counts.fixes, 1);
    ASSERT_EQ(TrackPointLines(rig.TrackPath()).size(), 1u);
    EXPECT_EQ(TrackPointLines(rig.TrackPath())[0], "t,126.950100,37.550100,2009-03-12,21:00:01,501.0,0.9");
}

TEST(ReaderDispatch, OverlongLineIsCutAndTheNextSentenceStillCounts) {
    RecordingRig rig;
    rig.CreateFile();
    HookCounts counts;
    const std::string overlong = "$GPGGA," + std::string(293, '9');  // 300 characters, no line feed
    rig.Feed(overlong + "\r\n" + Epoch(1), counts.Hooks());
    EXPECT_EQ(counts.targetLines, 2 + 6);  // the 253-character line and its tail, then the epoch
    EXPECT_EQ(TrackPointLines(rig.TrackPath()).size(), 1u);
}

// A receiver that falls silent: the reader still writes a point registered
// meanwhile, at its next read time-out.
TEST(ReaderDispatch, PointRegisteredWhileTheReceiverIsSilentIsWritten) {
    struct SilentSource : ByteSource {
        RecordingRig* rig = nullptr;
        int timeouts = 0;
        ReadResult Peek(std::span<const std::uint8_t>&) override {
            if (timeouts == 1) {
                EXPECT_EQ(PendingPointCount(rig->recorder), 0u) << "written at the first time-out";
            }
            return ++timeouts > 2 ? ReadResult::Ended : ReadResult::TimedOut;
        }
        void Consume(std::size_t) override {}
    };
    RecordingRig rig;
    rig.CreateFile();
    QueuePointLine(rig.recorder, "p,127.000000,37.000000,2009-03-12,21:00:00,100.0,P01,0,0,0");
    SilentSource source;
    source.rig = &rig;
    ReaderEnv env{rig.hike, rig.settings, &rig.recorder, {}};
    std::atomic<bool> running{true};
    RunReaderLoop(source, rig.loop, env, running, LineRest::None);
    const std::vector<std::string> lines = ReadLines(rig.TrackPath());
    ASSERT_EQ(lines.size(), 4u);
    EXPECT_EQ(lines[3], "p,127.000000,37.000000,2009-03-12,21:00:00,100.0,P01,0,0,0");
}

// A receiver that falls silent is told once no line has come for five
// seconds, and once only until a fix is accepted: lines without a fix do
// not end it, an accepted fix does. Each empty read takes a second of the
// test's clock; failed reads (a pulled cable) count as empty.
TEST(ReaderDispatch, SilenceIsShownAfterFiveSecondsUntilAFixIsAccepted) {
    struct Step {
        std::string bytes;   // sent first
        int quietReads = 0;  // then this many empty reads
        bool failing = false;
    };
    struct ScriptedSource : ByteSource {
        std::vector<Step> steps;
        std::size_t step = 0, at = 0;
        int quiet = 0;
        std::chrono::steady_clock::time_point clock{};
        std::vector<int> silenceAtStep;
        ReadResult Peek(std::span<const std::uint8_t>& bytes) override {
            while (step < steps.size()) {
                const Step& s = steps[step];
                if (at < s.bytes.size()) {
                    bytes = {reinterpret_cast<const std::uint8_t*>(s.bytes.data()) + at, 1};
                    return ReadResult::Byte;
                }
                if (quiet < s.quietReads) {
                    ++quiet;
                    clock += std::chrono::seconds(1);
                    return s.failing ? ReadResult::Failed : ReadResult::TimedOut;
                }
                ++step, at = 0, quiet = 0;
            }
            return ReadResult::Ended;
        }
        void Consume(std::size_t count) override { at += count; }
    };
    const std::string rejected = NmeaSentence("GPGGA,120000.000,3733.0000,N,12657.0000,E,0,00,0.0,0.0,M,0.0,M,,");
    ScriptedSource source;
    source.steps = {
        {Epoch(0), 5},                                // silent for 4 s after the first empty read: not yet
        {Epoch(1), 6},                                // 5 s: told
        {rejected + SynthRmc(StepFix(2)), 8},         // lines, no fix: still told, not again
        {Epoch(3), 9, true},                          // a fix, then a pulled cable: told again
    };
    RecordingRig rig;
    rig.CreateFile();
    ReaderEnv env{rig.hike, rig.settings, &rig.recorder, {}};
    env.hooks.showSilence = [&source] { source.silenceAtStep.push_back(static_cast<int>(source.step)); };
    env.now = [&source] { return source.clock; };
    std::atomic<bool> running{true};
    RunReaderLoop(source, rig.loop, env, running, LineRest::None);
    EXPECT_EQ(source.silenceAtStep, (std::vector<int>{1, 3}));
}

// The rest after a line is for a burst that is already read, and asks the
// source once a line whether one is; a receiver whose lines come one at a
// time is waited for in the read alone.
TEST(ReaderDispatch, LineArrivingOnItsOwnIsHandledWithoutARest) {
    struct LineAtATime : ByteSource {
        std::vector<std::string> lines;
        std::size_t next = 0, taken = 0;
        mutable int asked = 0;
        ReadResult Peek(std::span<const std::uint8_t>& bytes) override {
            if (next >= lines.size()) return ReadResult::Ended;
            const std::string& line = lines[next];
            bytes = {reinterpret_cast<const std::uint8_t*>(line.data()) + taken, line.size() - taken};
            return ReadResult::Byte;
        }
        void Consume(std::size_t count) override {
            taken += count;
            if (taken == lines[next].size()) ++next, taken = 0;
        }
        bool BytesInHand() const override {
            ++asked;
            return taken != 0;
        }
    };
    LineAtATime source;
    for (int k = 0; k < 3; ++k) {
        const SynthFix fix = StepFix(k);
        source.lines.push_back(SynthGga(fix));
        source.lines.push_back(SynthRmc(fix));
    }
    RecordingRig rig;
    rig.CreateFile();
    ReaderEnv env{rig.hike, rig.settings, &rig.recorder, {}};
    std::atomic<bool> running{true};
    EXPECT_EQ(RunReaderLoop(source, rig.loop, env, running, LineRest::Yield), ReaderStop::SourceEnded);
    EXPECT_EQ(source.asked, 6);
    EXPECT_EQ(TrackPointLines(rig.TrackPath()).size(), 3u);
}

TEST(ReaderDispatch, RepeatedFixIsNeitherWrittenNorCounted) {
    RecordingRig rig;
    rig.CreateFile();
    SynthFix again = StepFix(1);
    again.utcMillis += 1000;  // same place and altitude a second later
    rig.Feed(Epoch(1) + SynthGga(again) + SynthRmc(again) + Epoch(2));
    EXPECT_EQ(TrackPointLines(rig.TrackPath()).size(), 2u);
    EXPECT_EQ(RecordedFixCount(rig.recorder), 2u);
    EXPECT_EQ(rig.hike.fix.Get().fixChanged, 1);
}

TEST(ReaderDispatch, OtherGnssTalkersCountLikeGps) {
    RecordingRig rig;
    rig.CreateFile();
    std::string gga = SynthGga(StepFix(0)), rmc = SynthRmc(StepFix(0));
    gga = NmeaSentence("GN" + gga.substr(3, gga.find('*') - 3));
    rmc = NmeaSentence("GN" + rmc.substr(3, rmc.find('*') - 3));
    rig.Feed(gga + rmc);
    EXPECT_EQ(RecordedFixCount(rig.recorder), 1u);
}

TEST(ReaderDispatch, NewestTrackPointFollowsTheLivePosition) {
    RecordingRig rig(5);
    rig.CreateFile();
    rig.Feed(Epoch(0) + Epoch(1) + Epoch(2));
    // Only fix 1 was kept, but it has moved with every later fix.
    ASSERT_EQ(StoreCount(rig.hike.stores.trackPoints), 1u);
    const TrackPoint& point = StoreAt(rig.hike.stores.trackPoints, 1);
    EXPECT_DOUBLE_EQ(point.lon, 126.9502);
    EXPECT_DOUBLE_EQ(point.lat, 37.5502);
    EXPECT_EQ(point.altitude, 500.0f);  // kept with fix 1's own altitude and time
    EXPECT_STREQ(point.timeText, "21:00:00");
}

TEST(ReaderDispatch, NothingIsRecordedBeforeTheTrackFileExists) {
    RecordingRig rig;
    HookCounts counts;
    rig.Feed(Epoch(0) + Epoch(1), counts.Hooks());
    EXPECT_EQ(RecordedFixCount(rig.recorder), 0u);
    EXPECT_EQ(StoreCount(rig.hike.stores.trackPoints), 0u);
    EXPECT_EQ(counts.fixes, 2);  // the live display still runs
}

// Every bundled receiver log through the reader loop, with the counts of
// tests/data/nmea/README.md (an independent reference model).
TEST(ReaderDispatch, RealReceiverLogsGiveTheReferenceCounts) {
    struct Case {
        const char* file;
        std::uint32_t recorded;
        const char* firstLine;  // read by hand from the log's first accepted GGA and its RMC
    };
    const Case cases[] = {
        // $GPGGA,123433.000,5356.21442,N,02734.85952,E,1,04,07.2,251.9 and RMC date 290508:
        // 53 + 0.5621442 x 5/3 = 53.936907, 27 + 0.3485952 x 5/3 = 27.580992, 12:34:33 + 9 h
        {"ch-4701.log", 26, "t, 27.580992,53.936907,2008-05-29,21:34:33,251.9,7.2"},
        {"nokia-ld-4w.log", 19, nullptr},
        {"telit-he910.log", 55, nullptr},
        {"bundg_zeus_9.log", 136, nullptr},
        {"gp-320fw-2019-03-28.log", 10, nullptr},
        {"ublox-lea-5h.log", 18, nullptr},
        // $GPGGA,030719.000,3747.0873,S,17518.8938,E,1,08,1.1,59.9 and RMC date 311214
        {"bu353s4.log", 19, "t,175.314897,-37.784788,2014-12-31,12:07:19,59.9,1.1"},
        {"haicom-305N.log", 0, nullptr},
        // $GPGGA,202640.000,4404.1306,N,12118.8515,W,2,10,0.98,1127.7 and RMC date 130415
        {"mt3339.log", 9, "t,-121.314192,44.068843,2015-04-14,05:26:40,1127.7,1.0"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.file);
        RecordingRig rig;
        rig.CreateFile();
        rig.Feed(FileText(std::filesystem::path(VORNEKA_SOURCE_DIR) / "tests/data/nmea" / c.file));
        EXPECT_EQ(RecordedFixCount(rig.recorder), c.recorded);
        const std::vector<std::string> lines = TrackPointLines(rig.TrackPath());
        EXPECT_EQ(lines.size(), c.recorded);
        EXPECT_EQ(StoreCount(rig.hike.stores.trackPoints), c.recorded);
        if (c.firstLine != nullptr && !lines.empty()) {
            EXPECT_EQ(lines[0], c.firstLine);
        }
    }
}

TEST(LineAssembler, ChecksumTextIsTheLineWithoutItsEnding) {
    struct Case {
        const char* legend;
        std::string bytes;
        std::string text;
    };
    const std::string longLine = "$GPGGA," + std::string(293, 'x');
    const Case cases[] = {
        {"CR LF", "$GPXXX,1,*7E\r\n", "$GPXXX,1,*7E"},
        {"LF only keeps the last digit", "$GPXXX,1,*7E\n", "$GPXXX,1,*7E"},
        {"every CR before the LF", "$GPXXX,1,*7E\r\r\n", "$GPXXX,1,*7E"},
        {"a NUL ends it", std::string("$GPXXX\0,1,*7E\n", 14), "$GPXXX"},
        {"a lone LF", "\n", ""},
        {"cut at 255 bytes: the first 253", longLine, longLine.substr(0, 253)},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.legend);
        LineAssembler assembler;
        std::string text = "unfinished";
        for (const char byte : c.bytes) {
            if (PushLineByte(assembler, static_cast<std::uint8_t>(byte))) {
                text = std::string(FinishReceivedLine(assembler).text);
                break;
            }
        }
        EXPECT_EQ(text, c.text);
    }
}

TEST(ReaderDispatch, CheckedLinesOfEitherEndingRecordAlikeAndACorruptedLineIsDroppedWhole) {
    const SynthFix fix = StepFix(1);
    const std::string gga = SynthGga(fix), rmc = SynthRmc(fix);
    auto lfOnly = [](std::string line) { return line.erase(line.size() - 2, 1); };
    auto corrupt = [](std::string line) {
        line[line.find("37")] = '4';  // one digit of the latitude: the checksum no longer matches
        return line;
    };
    // A rejected GGA would clear ggaValid; a decoded RMC would end the epoch.
    const std::string noFix = NmeaSentence("GPGGA,120001.000,3733.0000,N,12657.0000,E,0,00,0.0,0.0,M,0.0,M,,");
    struct Case {
        const char* legend;
        std::string bytes;
        int statusLines;
    };
    const Case cases[] = {
        {"CR LF", gga + rmc, 1},
        {"LF only", lfOnly(gga) + lfOnly(rmc), 1},
        {"a corrupted GGA between", gga + corrupt(noFix) + rmc, 1},
        {"a corrupted RMC before", gga + corrupt(rmc) + rmc, 1},
        {"a corrupted GGA alone", corrupt(gga) + rmc, 1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.legend);
        RecordingRig rig;
        rig.CreateFile();
        HookCounts counts;
        rig.Feed(c.bytes, counts.Hooks());
        EXPECT_EQ(counts.statusLines, c.statusLines);
        const std::vector<std::string> lines = TrackPointLines(rig.TrackPath());
        if (std::string(c.legend) == "a corrupted GGA alone") {
            EXPECT_TRUE(lines.empty());
            EXPECT_EQ(rig.loop.counts.rmcWithoutGga, 1u);
            EXPECT_EQ(rig.loop.counts.checksumFailed, 1u);
        } else {
            ASSERT_EQ(lines.size(), 1u);
            EXPECT_EQ(lines[0], "t,126.950100,37.550100,2009-03-12,21:00:01,501.0,0.9");
        }
    }
}

// South and west as a receiver sends them, through to the track line.
TEST(ReaderDispatch, SouthernAndWesternFixesAreRecordedSigned) {
    RecordingRig rig;
    rig.CreateFile();
    rig.Feed(NmeaSentence("GPGGA,030719.000,3747.0873,S,17518.8938,E,1,08,1.1,59.9,M,18.6,M,,") +
             NmeaSentence("GPRMC,030719.000,A,3747.0873,S,17518.8938,E,0.02,,311214,,,A") +
             NmeaSentence("GNGGA,202640.000,4404.1306,N,12118.8515,W,2,10,0.98,1127.7,M,-19.6,M,0000,0000") +
             NmeaSentence("GNRMC,202640.000,A,4404.1306,N,12118.8515,W,0.03,225.97,130415,,,D") +
             NmeaSentence("GAGGA,000000.000,0000.0000004,S,00000.0000001,W,1,08,1.0,1.0,M,0,M,,") +
             NmeaSentence("GARMC,000000.000,A,0000.0000004,S,00000.0000001,W,0,0,130415,,,A"));
    const std::vector<std::string> lines = TrackPointLines(rig.TrackPath());
    ASSERT_EQ(lines.size(), 3u);
    EXPECT_EQ(lines[0], "t,175.314897,-37.784788,2014-12-31,12:07:19,59.9,1.1");
    EXPECT_EQ(lines[1], "t,-121.314192,44.068843,2015-04-14,05:26:40,1127.7,1.0");
    EXPECT_EQ(lines[2], "t, -0.000000,-0.000000,2015-04-13,09:00:00,1.0,1.0");
    EXPECT_EQ(StoreAt(rig.hike.stores.trackPoints, 1).lon, -DegreesFromNmea(12118.8515));
}

TEST(ReaderDispatch, CountsTellWhyLinesWereRejected) {
    RecordingRig rig;
    rig.CreateFile();
    const SynthFix fix = StepFix(0);
    std::string corrupted = SynthGga(fix);
    corrupted[corrupted.find('*') - 1] ^= 1;
    const std::string good = SynthGga(fix) + SynthRmc(fix);
    rig.Feed(SynthRmc(fix) +                                                                   // no GGA before
             NmeaSentence("GPGGA,120000.000,3733.0,N,12657.0,E,0,00,0.0,0.0,M,0.0,M,,") +     // no fix
             SynthRmc(fix) +                                                                   // after a rejected GGA
             NmeaSentence("GPGGA,120000.000,0.0,N,12657.0,E,1,00,0.0,0.0,M,0.0,M,,") +         // zero position
             SynthRmc(fix) + SynthGga(fix) +
             NmeaSentence("GPRMC,120000.000,V,,,,,,,120309,,,N") +                             // void
             SynthGga(fix) + NmeaSentence("GPRMC,120000.000,A,3733.0,N,12657.0,E,0,0,120307,,,A") +  // year
             SynthGga(fix) + NmeaSentence("GPRMC,120000.000,A,3733.0,N,12657.0,E,0,0,1203,,,A") +    // date
             "$GPGGA,1,2,3*\r\n" +                                                             // length
             corrupted + good + "$GPGSA,A,3\r\n");
    const ReceivedCounts& c = rig.loop.counts;
    EXPECT_EQ(c.lines, 16u);
    EXPECT_EQ(c.gga, 7u);
    EXPECT_EQ(c.ggaAccepted, 4u);
    EXPECT_EQ(c.rmc, 7u);
    EXPECT_EQ(c.rmcAccepted, 1u);
    EXPECT_EQ(c.rmcWithoutGga, 1u);
    EXPECT_EQ(c.rmcAfterRejectedGga, 2u);
    EXPECT_EQ(c.checksumFailed, 1u);
    EXPECT_EQ(c.Rejected(NmeaRejection::NoFix), 1u);
    EXPECT_EQ(c.Rejected(NmeaRejection::ZeroPosition), 1u);
    EXPECT_EQ(c.Rejected(NmeaRejection::VoidStatus), 1u);
    EXPECT_EQ(c.Rejected(NmeaRejection::Year), 1u);
    EXPECT_EQ(c.Rejected(NmeaRejection::Date), 1u);
    EXPECT_EQ(c.Rejected(NmeaRejection::Length), 1u);
    EXPECT_EQ(FormatReceivedCounts(c),
              "읽은 줄 16개: GGA 7개 중 4개, RMC 7개 중 1개 받음\n"
              "거부한 이유: 위치 없음 1, 좌표 0 1, 상태 V 1, 2008년 전 1, 날짜 1, 길이 1, 체크섬 1, "
              "RMC 앞에 GGA 없음 1, 거부된 GGA 뒤 RMC 2\n");
}
