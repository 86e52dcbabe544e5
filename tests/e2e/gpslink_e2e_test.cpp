// The receiver simulator, the recorder and the program end to end: real
// processes, real pseudo-terminals, the files checked line by line.
#include <arpa/inet.h>
#include <gtest/gtest.h>
#include <netinet/in.h>
#include <sys/socket.h>

#include <algorithm>
#include <cmath>
#include <fstream>
#include <iterator>
#include <map>
#include <set>
#include <sstream>

#include <QCryptographicHash>
#include <QJsonDocument>
#include <QJsonObject>

#include "core/text.h"
#include "tests/e2e/process_rig.h"
#include "sim/nmea_synth.h"
#include "sim/sim_route.h"
#include "gps/track_format.h"

namespace {

// A route of `count` points one second apart, on whole ten-thousandths of a
// minute so that the simulator's sentences carry them exactly.
std::filesystem::path WriteRoute(const std::filesystem::path& dir, int count) {
    const auto path = dir / "route.bxt";
    std::ofstream out(path, std::ios::binary);
    out << kTrackHeader;
    for (int k = 0; k < count; ++k) {
        const double lon = 126.0 + (57.0 + 0.0005 * k) / 60.0;
        const double lat = 37.0 + (33.0 + 0.0003 * k) / 60.0;
        const int seconds = 21 * 3600 + k;
        out << FormatTrackLine(lon, lat, "2009-03-12",
                               FormatC("%02d:%02d:%02d", seconds / 3600 % 24, seconds / 60 % 60, seconds % 60),
                               500.0f + static_cast<float>(k % 100) * 0.5f, 0.9f);
    }
    return path;
}

// The backup form of kept point k (1-based) of a hike recorded with interval
// 1: the position it was moved to by fix k + 1, its own date, time and
// altitude, and 0 for the HDOP.
std::string BackupLineOf(const std::vector<std::string>& track, std::size_t k) {
    auto fields = [](const std::string& line) {
        std::vector<std::string> out;
        std::size_t at = 0;
        for (std::size_t comma; (comma = line.find(',', at)) != std::string::npos; at = comma + 1) {
            out.push_back(line.substr(at, comma - at));
        }
        out.push_back(line.substr(at));
        return out;
    };
    const std::vector<std::string> own = fields(track[k - 1]), next = fields(track[k]);
    return "t," + next[1] + "," + next[2] + "," + own[3] + "," + own[4] + "," + own[5] + ",0";
}

std::vector<std::string> BackupRun(const std::vector<std::string>& track, std::size_t from, std::size_t to) {
    std::vector<std::string> lines;
    for (std::size_t k = from; k < to; ++k) lines.push_back(BackupLineOf(track, k));
    return lines;
}

const std::vector<std::string> kHeaderLines = {"Vorneka Version 1.0", "Safe and Joyful Climbing !! Start !!", ""};

// Runs the simulator with `simArgs` on a pseudo-terminal linked as COM1: in
// `dir`, and the recorder reading COM1: into dir/out until the hang-up.
ProgramRun RecordThroughPty(const std::filesystem::path& dir, std::vector<std::string> simArgs) {
    simArgs.insert(simArgs.begin(), {BuiltTool("sim"), "--pty", dir.string()});
    const pid_t sim = StartProcess(simArgs, dir, "sim");
    if (!WaitForPath(dir / "COM1:")) ADD_FAILURE() << "no COM1: link";
    std::filesystem::create_directory(dir / "out");
    const ProgramRun recorded = RunProcess({BuiltTool("record"), "--program-folder", dir.string(), "--folder",
                                          (dir / "out").string(), "--interval", "1", "--no-reconnect", "--clock",
                                          "2009-03-12 21:35:07", "COM1:"},
                                         dir);
    EXPECT_EQ(WaitProcess(sim, dir, "sim").status, 0);
    return recorded;
}

int FreeTcpPort() {
    const int fd = ::socket(AF_INET, SOCK_STREAM, 0);
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    ::bind(fd, reinterpret_cast<sockaddr*>(&address), sizeof address);
    socklen_t size = sizeof address;
    ::getsockname(fd, reinterpret_cast<sockaddr*>(&address), &size);
    ::close(fd);
    return ntohs(address.sin_port);
}

// The first and last written line of two logs, read by hand (UTC+9, the
// default line's zone): each from the GGA of its second, dated by the RMC
// after it; bu353s4's S is not read, and its last two seconds repeat the
// place and height of 03:07:41, so they are not written.
const std::map<std::string, std::string> kFirstLines = {
    {"ch-4701.log", "t, 27.580992,53.936907,2008-05-29,21:34:33,251.9,7.2"},
    {"bu353s4.log", "t,175.314897,-37.784788,2014-12-31,12:07:19,59.9,1.1"},
    {"mt3339.log", "t,-121.314192,44.068843,2015-04-14,05:26:40,1127.7,1.0"},
};
const std::map<std::string, std::string> kLastLines = {
    {"ch-4701.log", "t, 27.581108,53.936933,2008-05-29,21:34:59,255.7,6.0"},
    {"bu353s4.log", "t,175.314902,-37.784795,2014-12-31,12:07:41,60.2,1.1"},
    {"mt3339.log", "t,-121.314188,44.068828,2015-04-14,05:27:09,1127.4,1.0"},
};

}  // namespace

TEST(ToolArguments, HelpAndRefusals) {
    ScratchDir dir;
    struct Case {
        std::vector<std::string> argv;
        int status;
        const char* says;  // in standard output (help) or standard error (refusals)
    };
    const std::string record = BuiltTool("record"), sim = BuiltTool("sim");
    const Case cases[] = {
        {{record, "--help"}, 0, "사용법: vorneka-record"},
        {{sim, "--help"}, 0, "사용법: vorneka-sim"},
        {{record, "--version"}, 0, "vorneka-record 1.63\n"},
        {{record, "--interval=0"}, 2, "--interval"},
        {{record, "--clock", "2009-13-01 00:00:00"}, 2, "--clock"},
        {{record, "--folder", (dir.path / "missing").string()}, 2, "폴더가 없습니다"},
        {{record, "--bogus"}, 2, "알 수 없는 옵션"},
        {{record, "a.nmea", "b.nmea"}, 2, "입력은 하나만"},
        {{record, "--folder", dir.path.string(), (dir.path / "none.nmea").string()}, 1, "입력을 열 수 없습니다"},
        {{sim}, 2, "INPUT"},
        {{sim, "--rate", "0", "x.nmea"}, 2, "--rate"},
        {{sim, "--port", "COM10:", "x.nmea"}, 2, "--port"},
        {{sim, "--walk", "abc"}, 2, "--walk"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.argv.size() > 1 ? c.argv[1] : c.argv[0]);
        const ProgramRun done = RunProcess(c.argv, dir.path);
        EXPECT_EQ(done.status, c.status);
        EXPECT_NE((c.status == 0 ? done.out : done.err).find(c.says), std::string::npos) << done.out << done.err;
    }
}

// The simulator reads its route as vorneka-gpx reads it: what vorneka-gpx
// refuses, the simulator refuses in the same words before it sends a byte;
// a route on standard input plays as from its file.
TEST(Simulator, RefusesWhatVornekaGpxRefusesAndReadsStandardInput) {
    ScratchDir dir;
    const std::filesystem::path source(VORNEKA_SOURCE_DIR);
    auto write = [&](const char* name, const std::string& bytes) {
        std::ofstream(dir.path / name, std::ios::binary) << bytes;
        return dir.path / name;
    };
    struct Case {
        std::filesystem::path input;
        const char* gpxCommand;
        RouteFormat format;
    };
    const Case cases[] = {
        {source / "fuzz/regressions/gpx/gpx-leak-1.gpx", "import", RouteFormat::Gpx},
        {write("cut.gpx", "<gpx><trk><trkseg><trkpt lat=\"1\" lon=\"2\"/><trkpt"), "import", RouteFormat::Gpx},
        {write("plain.bxt", "t,126.959463,37.552057,2009-03-12,21:35:19,545.4,0.9\n"), "export", RouteFormat::TrackFile},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.input.filename().string());
        std::ifstream in(c.input, std::ios::binary);
        const std::string bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
        std::string error;
        ReadRoute(bytes, c.format, &error);
        ASSERT_FALSE(error.empty());
        const ProgramRun sim = RunProcess({BuiltTool("sim"), "--fast", c.input.string()}, dir.path);
        const ProgramRun gpx =
            RunProcess({BuiltTool("gpx"), c.gpxCommand, c.input.string(), "-o", (dir.path / "out").string()}, dir.path);
        EXPECT_EQ(sim.status, 1);
        EXPECT_EQ(sim.out, "");
        EXPECT_NE(sim.err.find(error), std::string::npos) << sim.err;
        EXPECT_NE(gpx.status, 0);
        EXPECT_NE(gpx.err.find(error), std::string::npos) << gpx.err;
    }

    const auto route = WriteRoute(dir.path, 30);
    const ProgramRun fromFile = RunProcess({BuiltTool("sim"), "--fast", route.string()}, dir.path);
    ProcessOptions piped;
    piped.stdinPath = route.string();
    const ProgramRun fromStdin =
        RunProcess({BuiltTool("sim"), "--fast", "--format", "bxt", "-"}, dir.path, piped, "sim");
    ASSERT_EQ(fromFile.status, 0) << fromFile.err;
    ASSERT_EQ(fromStdin.status, 0) << fromStdin.err;
    EXPECT_EQ(std::count(fromFile.out.begin(), fromFile.out.end(), '\n'), 30 * 6);  // GGA, GSA, 3 GSV, RMC
    EXPECT_EQ(fromStdin.out, fromFile.out);
}

// Every bundled receiver log through the recorder, with the reference
// counts of tests/data/nmea/README.md.
TEST(Recorder, RealReceiverLogsGiveTheReferenceCounts) {
    const std::pair<const char*, int> logs[] = {
        {"ch-4701.log", 26},      {"nokia-ld-4w.log", 19}, {"telit-he910.log", 55},
        {"bundg_zeus_9.log", 136}, {"gp-320fw-2019-03-28.log", 10}, {"ublox-lea-5h.log", 18},
        {"bu353s4.log", 19},      {"haicom-305N.log", 0},  {"mt3339.log", 9},
    };
    for (const auto& [name, recorded] : logs) {
        SCOPED_TRACE(name);
        ScratchDir dir;
        const std::string log = (std::filesystem::path(VORNEKA_SOURCE_DIR) / "tests/data/nmea" / name).string();
        const ProgramRun done = RunProcess({BuiltTool("record"), "--folder", dir.path.string(), "--interval", "1",
                                          "--clock", "2009-03-12 21:35:07", log},
                                         dir.path);
        const auto track = dir.path / "Vorneka-200903122135.bxt";
        if (recorded == 0) {
            // Nothing to record: no file is left behind, and the tool says so.
            EXPECT_EQ(done.status, 1);
            EXPECT_NE(done.err.find("기록할 위치가 없어 화일을 만들지 않았습니다"), std::string::npos) << done.err;
            // ... and why: haicom-305N's RMCs are all dated 2007.
            EXPECT_NE(done.err.find("RMC 74개 중 0개 받음"), std::string::npos) << done.err;
            EXPECT_NE(done.err.find("2008년 전 68,"), std::string::npos) << done.err;
            EXPECT_FALSE(std::filesystem::exists(track));
            continue;
        }
        ASSERT_EQ(done.status, 0) << done.err;
        EXPECT_EQ(done.out, FormatC("기록 %d개, TrackPoint %d개, %s\n", recorded, recorded, track.c_str()));
        const std::vector<std::string> lines = ReadLines(track);
        ASSERT_EQ(lines.size(), 3u + recorded + 3u);
        EXPECT_EQ(lines[lines.size() - 2], "Vorneka Good-Bye 0000");
        if (const auto first = kFirstLines.find(name); first != kFirstLines.end()) {
            EXPECT_EQ(lines[3], first->second);
            EXPECT_EQ(lines[3 + recorded - 1], kLastLines.at(name));
        }
    }
}

// Real logs played over and over, long enough for several runs of both
// backups, give the very bytes the recorder has always written: these are
// the SHA-256 sums and sizes of the track file and both backups as the
// recorder wrote them before the backups moved to their own thread.
TEST(Recorder, RepeatedRealLogsKeepTheirTrackAndBackupBytes) {
    struct Pinned {
        const char* file;
        std::uintmax_t size;
        const char* sha256;
    };
    struct Case {
        std::vector<std::pair<const char*, int>> logs;  // played in this order, this many times
        const char* interval;
        std::vector<Pinned> files;
    };
    const Case cases[] = {
        // 1846 fixes, every fifth kept: A at 610 and 1820, B at 1210.
        {{{"ch-4701.log", 71}},
         "5",
         {{"Vorneka-200903122135.bxt", 97920, "3e184397a38232192985f5933a2a1d58e1829ecbd4ff0031ab501e1549e6c1bf"},
          {"Bex10A-200903122135.bxt", 18571, "19f7116bc8427dde0d292c6a3218b7825f514b26c8819e2ea690f59372c7b83d"},
          {"Bex10B-200903122135.bxt", 12349, "f2188ea85e1a9e7b8ea74d1a17caa1bb8421d3840796a01f808c3e0f8a4bfd71"}}},
        // 7400 fixes of two receivers, each kept. Southern latitudes are
        // negative, and telit-he910's 64-character RMCs with a checksum count.
        {{{"bu353s4.log", 1}, {"telit-he910.log", 1}},
         "1",
         {{"Vorneka-200903122135.bxt", 392282, "6397234886cc67687cff56d9668aee6f0e285f1b38aa6d01bda15d915a41e72d"},
          {"Bex10A-200903122135.bxt", 339666, "1298f719d4b1e084952f24352673e596165fa1a8f8c6ce1fb4167e7470650eb5"},
          {"Bex10B-200903122135.bxt", 370267, "fe9019dd292ef973a8fb44292713bbf0abee001b4db27642be251f07473b87b1"}}},
    };
    const int rounds[] = {1, 100};
    for (std::size_t c = 0; c < std::size(cases); ++c) {
        const Case& test = cases[c];
        SCOPED_TRACE(test.logs.front().first);
        ScratchDir dir;
        std::string round;
        for (const auto& [name, times] : test.logs) {
            const std::string bytes = FileText(std::filesystem::path(VORNEKA_SOURCE_DIR) / "tests/data/nmea" / name);
            for (int k = 0; k < times; ++k) round += bytes;
        }
        const auto input = dir.path / "input.nmea";
        {
            std::ofstream out(input, std::ios::binary);
            for (int k = 0; k < rounds[c]; ++k) out << round;
        }
        std::filesystem::create_directory(dir.path / "out");
        const ProgramRun done = RunProcess({BuiltTool("record"), "--folder", (dir.path / "out").string(), "--interval",
                                          test.interval, "--clock", "2009-03-12 21:35:07", input.string()},
                                         dir.path);
        ASSERT_EQ(done.status, 0) << done.err;
        for (const Pinned& pinned : test.files) {
            SCOPED_TRACE(pinned.file);
            const std::string bytes = FileText(dir.path / "out" / pinned.file);
            EXPECT_EQ(bytes.size(), pinned.size);
            const QByteArray sum = QCryptographicHash::hash(QByteArrayView(bytes.data(), static_cast<qsizetype>(bytes.size())),
                                                            QCryptographicHash::Sha256);
            EXPECT_EQ(sum.toHex().toStdString(), pinned.sha256);
        }
        EXPECT_EQ(std::distance(std::filesystem::directory_iterator(dir.path / "out"), {}), 3);
    }
}

// A log converted without --clock is named after the local time of its first
// fix (ch-4701: 2008-05-29 21:34:33), and a second conversion in the same
// minute takes the next free name instead of replacing the first.
TEST(Recorder, LogFileIsNamedAfterItsFirstFixAndNeverReplacesAFile) {
    ScratchDir dir;
    const std::string log = (std::filesystem::path(VORNEKA_SOURCE_DIR) / "tests/data/nmea/ch-4701.log").string();
    const char* names[] = {"Vorneka-200805292134.bxt", "Vorneka-200805292134-2.bxt"};
    for (const char* name : names) {
        SCOPED_TRACE(name);
        const ProgramRun done = RunProcess({BuiltTool("record"), "--folder", dir.path.string(), log}, dir.path);
        ASSERT_EQ(done.status, 0) << done.err;
        const std::vector<std::string> lines = ReadLines(dir.path / name);
        ASSERT_EQ(lines.size(), 3u + 26u + 3u);
        EXPECT_EQ(lines[3], kFirstLines.at("ch-4701.log"));
    }
    EXPECT_EQ(FileText(dir.path / names[0]), FileText(dir.path / names[1]));
}

// Odd receivers through the simulator on a pseudo-terminal: an RMC that
// comes before its GGA, a GGA without a fix, and a 300-character line. Each
// second is written as read by hand from the sentences below (UTC+9; second
// k is 0.006' north and east of 37°33', 126°57').
TEST(SimulatorToRecorder, OddSentencesGiveTheLinesReadByHand) {
    ScratchDir dir;
    auto gga = [](int k, char quality) {
        return NmeaSentence(FormatC("GPGGA,12000%d.000,3733.%04d,N,12657.%04d,E,%c,08,0.9,50%d.0,M,0.0,M,,", k, 60 * k,
                                    60 * k, quality, k));
    };
    auto rmc = [](int k) {
        return NmeaSentence(
            FormatC("GPRMC,12000%d.000,A,3733.%04d,N,12657.%04d,E,0.00,0.00,120309,,,A", k, 60 * k, 60 * k));
    };
    const std::string log = rmc(0) + gga(0, '1') +         // RMC first: not decoded yet
                            rmc(1) + gga(1, '1') +         // completes second 0
                            rmc(2) +                       // completes second 1
                            gga(3, '0') + rmc(3) +         // no fix: nothing written
                            "$GPGGA," + std::string(293, '9') + "\r\n" +  // cut at 253, the tail a line of its own
                            gga(4, '1') + rmc(4);          // written
    {
        std::ofstream out(dir.path / "odd.nmea", std::ios::binary);
        out << log;
    }
    const ProgramRun recorded = RecordThroughPty(dir.path, {"--fast", (dir.path / "odd.nmea").string()});
    ASSERT_EQ(recorded.status, 0) << recorded.err;
    const std::vector<std::string> expected = {
        "t,126.950000,37.550000,2009-03-12,21:00:00,500.0,0.9",
        "t,126.950100,37.550100,2009-03-12,21:00:01,501.0,0.9",
        "t,126.950400,37.550400,2009-03-12,21:00:04,504.0,0.9",
    };
    EXPECT_EQ(TrackPointLines(dir.path / "out/Vorneka-200903122135.bxt"), expected);
}

TEST(Recorder, PortThatDoesNotExist) {
    ScratchDir dir;
    std::filesystem::create_symlink(dir.path / "nothing", dir.path / "COM1:");
    const ProgramRun done =
        RunProcess({BuiltTool("record"), "--folder", dir.path.string(), "--program-folder", dir.path.string(), "COM1:"},
                   dir.path);
    EXPECT_EQ(done.status, 1);
    EXPECT_NE(done.err.find("통신포트 열기 실패"), std::string::npos);
}

// The simulator on a pseudo-terminal linked as COM1:, sending GGA, GSA, GSV
// and RMC each second, as fast as the reader takes them; the recorder reads
// COM1: like the program. One line per second, the same as the route.
TEST(SimulatorToRecorder, EverySecondOnceThroughAPseudoTerminal) {
    ScratchDir dir;
    const auto route = WriteRoute(dir.path, 40);
    const ProgramRun recorded = RecordThroughPty(dir.path, {"--fast", route.string()});
    ASSERT_EQ(recorded.status, 0) << recorded.err;
    EXPECT_EQ(TrackPointLines(dir.path / "out/Vorneka-200903122135.bxt"), TrackPointLines(route));
    EXPECT_FALSE(std::filesystem::exists(std::filesystem::symlink_status(dir.path / "COM1:")));
}

// 1820 fixes as fast as possible: backup A at fix 610, B at 1210, and the
// append to A at 1820, each with exactly the kept points below the count.
TEST(SimulatorToRecorder, BackupsAt610And1210AndTheAppendAt1820) {
    ScratchDir dir;
    const auto route = WriteRoute(dir.path, 1825);
    const ProgramRun recorded = RecordThroughPty(dir.path, {"--fast", "--sentences", "GGA,RMC", route.string()});
    ASSERT_EQ(recorded.status, 0) << recorded.err;

    const std::vector<std::string> track = TrackPointLines(dir.path / "out/Vorneka-200903122135.bxt");
    ASSERT_EQ(track, TrackPointLines(route));
    std::vector<std::string> a = kHeaderLines, b = kHeaderLines;
    const std::vector<std::string> a1 = BackupRun(track, 1, 610), a2 = BackupRun(track, 610, 1820),
                                   b1 = BackupRun(track, 1, 1210);
    a.insert(a.end(), a1.begin(), a1.end());
    a.insert(a.end(), a2.begin(), a2.end());
    b.insert(b.end(), b1.begin(), b1.end());
    EXPECT_EQ(ReadLines(dir.path / "out/Bex10A-200903122135.bxt"), a);
    EXPECT_EQ(ReadLines(dir.path / "out/Bex10B-200903122135.bxt"), b);
}

// A real gpsd reading the simulator's pseudo-terminal; the recorder reads
// gpsd's NMEA through "GPSD:".
TEST(SimulatorToRecorder, ThroughARealGpsd) {
    const char* gpsd = "/usr/sbin/gpsd";
    if (::access(gpsd, X_OK) != 0) GTEST_SKIP() << "gpsd is not installed";
    ScratchDir dir;
    const auto route = WriteRoute(dir.path, 60);
    const pid_t sim = StartProcess({BuiltTool("sim"), "--pty", dir.path.string(), "--rate", "10", route.string()},
                                   dir.path, "sim");
    ASSERT_TRUE(WaitForPath(dir.path / "COM1:"));
    const std::string port = std::to_string(FreeTcpPort());
    const pid_t daemon = StartProcess({gpsd, "-N", "-n", "-b", "-S", port, "-F", (dir.path / "gpsd.sock").string(),
                                       std::filesystem::canonical(dir.path / "COM1:").string()},
                                      dir.path, "gpsd");
    std::this_thread::sleep_for(std::chrono::milliseconds(700));
    std::filesystem::create_directory(dir.path / "out");
    const pid_t recorder = StartProcess({BuiltTool("record"), "--gpsd-port", port, "--folder",
                                         (dir.path / "out").string(), "--interval", "1", "--clock",
                                         "2009-03-12 21:35:07", "GPSD:"},
                                        dir.path, "record");
    WaitProcess(sim, dir.path, "sim");
    std::this_thread::sleep_for(std::chrono::milliseconds(500));
    ::kill(recorder, SIGTERM);  // a live port ends when the user stops it
    const ProgramRun recorded = WaitProcess(recorder, dir.path, "record");
    ::kill(daemon, SIGTERM);
    WaitProcess(daemon, dir.path, "gpsd");
    ASSERT_EQ(recorded.status, 0) << recorded.err;

    // What arrived is an unbroken run of the route's points (at ten a second
    // the clock texts differ from the route's, so they are left out).
    auto places = [](std::vector<std::string> lines) {
        for (std::string& line : lines) {
            const std::size_t date = line.find(",2009-");
            line.erase(date, 20);  // ",YYYY-MM-DD,hh:mm:ss"
        }
        return lines;
    };
    const std::vector<std::string> got = places(TrackPointLines(dir.path / "out/Vorneka-200903122135.bxt"));
    const std::vector<std::string> sent = places(TrackPointLines(route));
    ASSERT_GE(got.size(), 20u) << FileText(dir.path / "gpsd.err");
    const auto first = std::find(sent.begin(), sent.end(), got.front());
    ASSERT_NE(first, sent.end()) << got.front();
    ASSERT_LE(got.size(), static_cast<std::size_t>(sent.end() - first));
    EXPECT_TRUE(std::equal(got.begin(), got.end(), first));
}

namespace {

// The distinct positions (lon, lat) of a track file's track lines.
std::vector<std::pair<double, double>> RecordedPositions(const std::filesystem::path& track) {
    std::vector<std::pair<double, double>> positions;
    for (const RoutePoint& point : ReadRoute(FileText(track), RouteFormat::TrackFile)) {
        positions.emplace_back(point.lon, point.lat);
    }
    std::sort(positions.begin(), positions.end());
    positions.erase(std::unique(positions.begin(), positions.end()), positions.end());
    return positions;
}

bool HasPosition(const std::vector<std::pair<double, double>>& positions, double lon, double lat) {
    return std::any_of(positions.begin(), positions.end(), [&](const auto& p) {
        return std::fabs(p.first - lon) <= 1e-6 && std::fabs(p.second - lat) <= 1e-6;
    });
}

// The processes whose parent is `parent`.
std::vector<pid_t> ChildrenOf(pid_t parent) {
    std::vector<pid_t> children;
    for (const auto& entry : std::filesystem::directory_iterator("/proc")) {
        const std::string name = entry.path().filename().string();
        if (name.find_first_not_of("0123456789") != std::string::npos) continue;
        const std::string stat = FileText(entry.path() / "stat");
        const std::size_t close = stat.rfind(')');
        if (close == std::string::npos) continue;
        int ppid = 0;
        if (std::sscanf(stat.c_str() + close + 1, " %*c %d", &ppid) == 1 && ppid == parent) {
            children.push_back(static_cast<pid_t>(std::stoi(name)));
        }
    }
    return children;
}

}  // namespace

// gpsd drives a u-blox receiver in its binary protocol; replayed by gpsfake,
// what "GPSD:" receives is gpsd's own NMEA of the session (asking for raw
// data would give hex dumps and no fix). Every fix recorded is one of
// gpsd's NMEA of the same bytes, as gpsdecode makes it offline.
TEST(GpsdLink, BinaryReceiverArrivesAsGpsdsOwnNmea) {
    if (::access("/usr/bin/gpsfake", X_OK) != 0 || ::access("/usr/bin/gpsdecode", X_OK) != 0) {
        GTEST_SKIP() << "gpsfake or gpsdecode is not installed";
    }
    ScratchDir dir;
    const std::string log = (std::filesystem::path(VORNEKA_SOURCE_DIR) / "tests/data/gpsd/ublox-neo-m8l.log").string();
    ProcessOptions fromLog;
    fromLog.stdinPath = log;
    const ProgramRun decoded = RunProcess({"/usr/bin/gpsdecode", "-n"}, dir.path, fromLog, "gpsdecode");
    ASSERT_EQ(decoded.status, 0) << decoded.err;
    {
        std::ofstream nmea(dir.path / "gpsd.nmea", std::ios::binary);
        nmea << decoded.out;
    }
    std::filesystem::create_directories(dir.path / "offline");
    std::filesystem::create_directories(dir.path / "live");
    const std::vector<std::string> common = {"--interval", "1", "--clock", "2009-03-12 21:35:07"};
    std::vector<std::string> offline = {BuiltTool("record"), "--folder", (dir.path / "offline").string()};
    offline.insert(offline.end(), common.begin(), common.end());
    offline.push_back((dir.path / "gpsd.nmea").string());
    ASSERT_EQ(RunProcess(offline, dir.path).status, 0);
    const std::vector<std::string> expected = TrackPointLines(dir.path / "offline/Vorneka-200903122135.bxt");
    ASSERT_GE(expected.size(), 15u);

    const std::string port = std::to_string(FreeTcpPort());
    const pid_t fake = StartProcess({"/usr/bin/gpsfake", "-1", "-q", "-c", "0.01", "-P", port, log}, dir.path, "gpsfake");
    std::this_thread::sleep_for(std::chrono::milliseconds(1500));  // gpsfake starts its gpsd and waits for a client
    std::vector<std::string> live = {BuiltTool("record"), "--gpsd-port", port, "--no-reconnect", "--folder",
                                     (dir.path / "live").string()};
    live.insert(live.end(), common.begin(), common.end());
    live.push_back("GPSD:");
    const pid_t recorder = StartProcess(live, dir.path, "record");
    // gpsfake does not always end after its one pass: the replay is over
    // when the track has stopped growing for three seconds.
    const auto track = dir.path / "live/Vorneka-200903122135.bxt";
    std::size_t lines = 0;
    int still = 0;
    for (int waited = 0; waited < 60 && still < 6; ++waited) {
        std::this_thread::sleep_for(std::chrono::milliseconds(500));
        const std::size_t now = std::filesystem::exists(track) ? TrackPointLines(track).size() : 0;
        still = now == lines && now > 0 ? still + 1 : 0;
        lines = now;
    }
    ::kill(recorder, SIGTERM);
    const ProgramRun recorded = WaitProcess(recorder, dir.path, "record");
    // gpsfake may wait on after its pass and not heed a signal there: its
    // gpsd is stopped first, then gpsfake itself.
    for (const pid_t child : ChildrenOf(fake)) ::kill(child, SIGTERM);
    ::kill(fake, SIGKILL);
    WaitProcess(fake, dir.path, "gpsfake");
    ASSERT_EQ(recorded.status, 0) << recorded.err << FileText(dir.path / "gpsfake.err");
    // gpsd identifies the receiver first: the first seconds may be missed.
    // The first fix gpsd sends may lack what it learns later (HDOP): the
    // positions are compared.
    const std::vector<std::string> got = TrackPointLines(track);
    EXPECT_GE(got.size(), expected.size() / 2);
    const auto offlinePositions = RecordedPositions(dir.path / "offline/Vorneka-200903122135.bxt");
    for (const auto& [lon, lat] : RecordedPositions(track)) {
        EXPECT_TRUE(HasPosition(offlinePositions, lon, lat)) << lon << ", " << lat;
    }
}

// Every real log against gpsd's own decoder: each fix gpsdecode reports with
// mode 2 or 3, in a second with a GGA and an RMC dated 2008 or later, is
// recorded at the same position, sign included. (bundg_zeus_9 is left out:
// its RMC comes a second after its GGA with the GLL's position, 0.0001'
// away, and gpsd reports the RMC's where the program takes the GGA's.)
TEST(Recorder, RealLogsRecordEveryFixGpsdecodeFinds) {
    if (::access("/usr/bin/gpsdecode", X_OK) != 0) GTEST_SKIP() << "gpsdecode is not installed";
    for (const char* name : {"ch-4701.log", "nokia-ld-4w.log", "telit-he910.log", "gp-320fw-2019-03-28.log", "ublox-lea-5h.log", "bu353s4.log", "haicom-305N.log",
                             "mt3339.log"}) {
        SCOPED_TRACE(name);
        ScratchDir dir;
        const std::string log = (std::filesystem::path(VORNEKA_SOURCE_DIR) / "tests/data/nmea" / name).string();
        // The seconds (hhmmss) with a GGA, and those with an RMC of a year from 2008.
        std::set<std::string> ggaSeconds, rmcSeconds;
        for (const std::string& line : ReadLines(log)) {
            const std::vector<std::string> fields = [&] {
                std::vector<std::string> out;
                std::stringstream in(line.substr(0, line.find('*')));
                for (std::string field; std::getline(in, field, ',');) out.push_back(field);
                return out;
            }();
            if (fields.size() < 2 || fields[0].size() != 6 || fields[1].size() < 6) continue;
            const std::string second = fields[1].substr(0, 6), kind = fields[0].substr(3);
            if (kind == "GGA") ggaSeconds.insert(second);
            if (kind == "RMC" && fields.size() > 9 && fields[9].size() == 6 && std::stoi(fields[9].substr(4)) >= 8) {
                rmcSeconds.insert(second);
            }
        }
        ProcessOptions fromLog;
        fromLog.stdinPath = log;
        const ProgramRun decoded = RunProcess({"/usr/bin/gpsdecode"}, dir.path, fromLog, "gpsdecode");
        ASSERT_EQ(decoded.status, 0) << decoded.err;
        std::vector<std::pair<double, double>> expected;
        std::stringstream lines(decoded.out);
        for (std::string line; std::getline(lines, line);) {
            const QJsonObject report = QJsonDocument::fromJson(QByteArray::fromStdString(line)).object();
            if (report["class"].toString() != "TPV" || !(report["mode"].toDouble() >= 2)) continue;
            const std::string time = report["time"].toString().toStdString();  // 2015-04-13T12:28:00.000Z
            const std::size_t t = time.find('T');
            if (t == std::string::npos) continue;
            const std::string second = time.substr(t + 1, 2) + time.substr(t + 4, 2) + time.substr(t + 7, 2);
            if (ggaSeconds.count(second) == 0 || rmcSeconds.count(second) == 0) continue;
            expected.emplace_back(report["lon"].toDouble(std::nan("")), report["lat"].toDouble(std::nan("")));
        }
        const ProgramRun done = RunProcess({BuiltTool("record"), "--folder", dir.path.string(), "--interval", "1",
                                            "--clock", "2009-03-12 21:35:07", log},
                                           dir.path);
        const std::vector<std::pair<double, double>> recorded =
            done.status == 0 ? RecordedPositions(dir.path / "Vorneka-200903122135.bxt")
                             : std::vector<std::pair<double, double>>{};
        std::size_t missing = 0;
        for (const auto& [lon, lat] : expected) {
            if (!HasPosition(recorded, lon, lat)) {
                ++missing;
                ADD_FAILURE() << "not recorded: " << lon << ", " << lat;
            }
        }
        EXPECT_EQ(missing, 0u) << expected.size() << " fixes from gpsdecode";
        if (std::string(name) != "haicom-305N.log") {
            EXPECT_FALSE(expected.empty());
        }
    }
}

// The program, scripted and offscreen: a COM1: that leads nowhere, then the
// earlier-track commands before any map or track is there.
TEST(ProgramGpsLink, MissingPortAndEarlierTrackRefusals) {
    const std::filesystem::path dir = FreshFolder("missing-port");
    std::filesystem::create_symlink(dir / "nothing", dir / "program/COM1:");
    const ProgramRun done =
        RunProgram(dir, "wait 300\nanswer ok\ncommand 40008\nanswer ok\ncommand 40047\nanswer ok\nwait 200\nquit\n");
    EXPECT_EQ(done.status, 0) << done.err;
    const std::vector<std::string> expected = {"message 확인: 통신포트 열기 실패", "message 확인: 지도파일이 열려있지 않습니다",
                                               "message 확인: 기존궤적이 없습니다."};
    EXPECT_EQ(LoggedMessages(done.out), expected) << done.out;
}
