// vorneka-sim: a GPS receiver on standard output or on a pseudo-terminal.
// It plays an NMEA log, or sends GGA, GSA, GSV and RMC at a given rate along
// a track file, a GPX track or a straight walk.
#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <sys/ioctl.h>
#include <sys/stat.h>
#include <termios.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include "common/cli.h"
#include "core/platform/command_line.h"
#include "core/text.h"
#include "sim/nmea_synth.h"
#include "sim/sim_route.h"

namespace {

ProgramUsage Usage() {
    ProgramUsage usage;
    usage.name = "vorneka-sim";
    usage.version = "vorneka-sim " VORNEKA_VERSION;
    usage.head =
        "사용법: vorneka-sim [옵션] INPUT\n"
        "        vorneka-sim [옵션] --walk LON,LAT[,COUNT]\n"
        "\n"
        "GPS 수신기 흉내: NMEA 기록을 그대로 보내거나, 궤적화일(.bxt)이나 GPX 궤적을 따라\n"
        "GGA, GSA, GSV, RMC 문장을 만들어 보냅니다.\n"
        "  INPUT              .bxt 또는 .gpx 는 궤적, 그 밖의 화일은 NMEA 기록 (- 는 표준입력)\n";
    usage.options = {
        {{"format"}, "F", "nmea, bxt, gpx 중 하나로 INPUT 을 읽음 (기본: 확장자로 판단)"},
        {{"walk"}, "LON,LAT[,N]", "그 점에서 북동쪽으로 걷는 궤적 (N 개 위치, 기본: 끝없이)"},
        {{"rate"}, "HZ", "초당 위치 수 (0.1..50, 기본: 1); NMEA 기록은 RMC 문장마다 쉼,\n"
                         "모든 점에 시각이 있는 궤적은 빠르기와 상관없이 그 시각을 씀"},
        {{"fast"}, "", "기다리지 않고 최대한 빨리 보냄"},
        {{"sentences"}, "LIST", "보낼 문장 (기본: GGA,GSA,GSV,RMC)"},
        {{"start"}, "TIME", "첫 위치의 UTC 시각 \"YYYY-MM-DD HH:MM:SS\" (기본: 궤적의 시각, 없으면 지금)"},
        {{"pty"}, "DIR", "가상 단말을 만들어 DIR/COM1: 로 연결하고 그리로 보냄"},
        {{"port"}, "NAME", "연결 이름, --pty 와 함께 씀 (COM1: .. COM9:, 기본: COM1:)"},
        {{"drain-timeout"}, "S", "끝난 뒤 읽는 쪽이 다 읽기를 기다리는 초 (기본: 30). 가상 단말을 이만큼\n"
                                 "아무도 읽지 않으면 읽는 쪽이 없는 것으로 보고 끝냅니다."},
    };
    return usage;
}

// Polled by each wait and send loop here. The handler does nothing but set it, which is all a
// signal handler needs to do.
std::atomic<bool> gStop{false};
void OnStop(int) { gStop.store(true); }

int Refuse(const char* what, std::string_view value) {
    std::fprintf(stderr, "vorneka-sim: %s: %.*s\n(도움말: vorneka-sim --help)\n", what, static_cast<int>(value.size()),
                 value.data());
    return kUsageStatus;
}

constexpr std::size_t kChunkBytes = 1 << 20;

// Reads `path` ("-": standard input) in pieces through `take`, the last
// one (empty) with `last` set; `take` stops the read by returning false.
// False when the input cannot be opened or read.
bool ReadPieces(const std::string& path, const std::function<bool(std::string_view bytes, bool last)>& take) {
    const int fd = path == "-" ? STDIN_FILENO : ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
    if (fd < 0) return false;
    const auto chunk = std::make_unique_for_overwrite<char[]>(kChunkBytes);
    bool ok = true;
    for (;;) {
        const ssize_t n = ::read(fd, chunk.get(), kChunkBytes);
        if (n < 0 && errno == EINTR && !gStop.load()) continue;
        if (n < 0) {
            ok = errno == EINTR;  // stopped
            break;
        }
        if (!take(std::string_view(chunk.get(), static_cast<std::size_t>(n)), n == 0) || n == 0) break;
    }
    if (fd != STDIN_FILENO) ::close(fd);
    return ok;
}

// The points of the input route, read anew for each pass, so that a file of
// any size is played with memory that does not grow with it; standard
// input, which reads only once, is kept as its points.
class RouteInput {
public:
    RouteInput(std::string path, RouteFormat format) : path_(std::move(path)), format_(format) {}

    // Hands each point in order to `point`; the refusal (Korean), empty on
    // success. `point` ends the pass early by setting gStop.
    std::string Pass(const std::function<void(const RoutePoint&)>& point) {
        if (kept_) {
            for (const RoutePoint& p : points_) {
                if (gStop.load()) break;
                point(p);
            }
            return {};
        }
        const bool keep = path_ == "-";
        RouteReader reader(format_, [&](const RoutePoint& p) {
            if (keep) points_.push_back(p);
            point(p);
        });
        bool refused = false;
        const bool read = ReadPieces(path_, [&](std::string_view bytes, bool last) {
            refused = !reader.Feed(bytes, last);
            return !refused && !gStop.load();
        });
        if (refused) return reader.Error();
        if (!read) return "입력을 읽을 수 없습니다.";
        kept_ = keep;
        return {};
    }

private:
    std::string path_;
    RouteFormat format_;
    bool kept_ = false;
    std::vector<RoutePoint> points_;
};

// The size of a regular file for the progress line; 0 when unknown.
std::uint64_t InputSize(const std::string& path) {
    struct stat info {};
    if (path == "-" || ::stat(path.c_str(), &info) != 0 || !S_ISREG(info.st_mode)) return 0;
    return static_cast<std::uint64_t>(info.st_size);
}

enum class Sent : std::uint8_t { All, ReaderGone, ReaderClosed, Failed, Stopped };

// Writes every byte. A pseudo-terminal is written without blocking: when
// nothing has been taken for `stallSeconds`, the reader has gone (or never
// came), and the simulator ends rather than wait in a write for ever. A
// closed pipe or terminal is a reader that has gone too.
Sent WriteAllBytes(int fd, std::string_view bytes, double stallSeconds) {
    auto lastProgress = std::chrono::steady_clock::now();
    const auto stall = std::chrono::duration<double>(stallSeconds);
    while (!bytes.empty()) {
        if (gStop.load()) return Sent::Stopped;
        const ssize_t done = ::write(fd, bytes.data(), bytes.size());
        if (done > 0) {
            bytes.remove_prefix(static_cast<std::size_t>(done));
            lastProgress = std::chrono::steady_clock::now();
        } else if (done < 0 && (errno == EAGAIN || errno == EWOULDBLOCK)) {
            if (std::chrono::steady_clock::now() - lastProgress >= stall) return Sent::ReaderGone;
            pollfd wait{fd, POLLOUT, 0};
            ::poll(&wait, 1, 100);
        } else if (done < 0 && (errno == EPIPE || errno == EIO)) {
            return Sent::ReaderClosed;
        } else if (done < 0 && errno != EINTR) {
            return Sent::Failed;
        }
    }
    return Sent::All;
}

// Degrees and metres between two nearby points (equirectangular).
void CourseAndSpeed(const RoutePoint& from, const RoutePoint& to, double seconds, double& course, double& knots) {
    constexpr double kPi = 3.14159265358979323846;
    constexpr double kMetresPerDegree = 111195.0;
    // A degree of longitude shrinks with the cosine of the latitude. At 37 degrees north a step of
    // 0.0001 degrees east is about 8.9 m, against 11.1 m for the same step north.
    const double dx = (to.lon - from.lon) * std::cos(from.lat * kPi / 180.0) * kMetresPerDegree;
    const double dy = (to.lat - from.lat) * kMetresPerDegree;
    const double metres = std::sqrt(dx * dx + dy * dy);
    if (metres < 0.01) return;  // keep the previous course when standing
    // Taking dx first makes the angle run clockwise from north: due east gives 90. Due west gives
    // -90, which the added 360 turns into 270, so the course stays below 360.
    course = std::fmod(std::atan2(dx, dy) * 180.0 / kPi + 360.0, 360.0);
    // 0.514444 is one knot in metres per second, so 8.9 m in one second is about 17.3 knots. Equal
    // or backward times give 0 instead of a division by zero or a negative speed.
    knots = seconds > 0 ? metres / seconds / 0.514444 : 0;
}

// Owns the two descriptors and the link, and gives them up in its destructor. A copy would close
// and unlink them a second time, so keep a single object. Without OpenPty, `fd` is standard
// output, which is not closed here.
struct Output {
    int fd = STDOUT_FILENO;
    int masterFd = -1, terminalFd = -1;
    std::string link;

    // A pseudo-terminal in raw mode whose terminal side is linked as `name`
    // in `folder`. The simulator holds the terminal side open itself, so the
    // reader may close and reopen it (a settings change) without a hang-up.
    bool OpenPty(const std::string& folder, const std::string& name) {
        // The descriptors go straight into the members, so a failure at a later step leaves them
        // to the destructor.
        masterFd = ::posix_openpt(O_RDWR | O_NOCTTY | O_CLOEXEC);
        if (masterFd < 0 || ::grantpt(masterFd) != 0 || ::unlockpt(masterFd) != 0) return false;
        const char* terminal = ::ptsname(masterFd);
        if (terminal == nullptr) return false;
        terminalFd = ::open(terminal, O_RDWR | O_NOCTTY | O_CLOEXEC);
        if (terminalFd < 0) return false;
        // Raw mode turns off echo, line editing and the translation of line ends, so the reader
        // gets the bytes as sent and nothing is echoed back to the master. It is set before the
        // link exists, so a reader coming through the link finds it in place.
        termios tio{};
        ::tcgetattr(terminalFd, &tio);
        ::cfmakeraw(&tio);
        ::tcsetattr(terminalFd, TCSANOW, &tio);
        link = (std::filesystem::path(folder) / name).string();
        std::error_code error;
        // Clears a link left under this name, since create_symlink fails on an existing one. The
        // error of the removal itself does not matter; the next call overwrites it.
        std::filesystem::remove(link, error);
        std::filesystem::create_symlink(terminal, link, error);
        if (error) {
            // An empty `link` keeps the destructor from unlinking a name that was not created
            // here.
            link.clear();
            return false;
        }
        // Writes must never block: see WriteAllBytes.
        ::fcntl(masterFd, F_SETFL, ::fcntl(masterFd, F_GETFL) | O_NONBLOCK);
        // What is written to the master is what the reader receives on the terminal side.
        fd = masterFd;
        std::fprintf(stderr, "vorneka-sim: %s -> %s\n", std::filesystem::path(link).c_str(), terminal);
        return true;
    }

    // Waits until the reader has taken every byte sent, so none is lost
    // when the terminal goes away.
    void Drain(double timeoutSeconds) const {
        // Standard output has no terminal side to ask, so there is nothing to wait for.
        if (terminalFd < 0) return;
        const auto until = std::chrono::steady_clock::now() + std::chrono::duration<double>(timeoutSeconds);
        int waiting = 1;
        while (!gStop.load() && std::chrono::steady_clock::now() < until) {
            // FIONREAD on the terminal side gives the bytes still unread there; 0 means the reader
            // has taken them all. A failing call ends the wait too.
            if (::ioctl(terminalFd, FIONREAD, &waiting) != 0 || waiting == 0) break;
            std::this_thread::sleep_for(std::chrono::milliseconds(20));
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(200));  // the reader finishes its last line
    }

    ~Output() {
        // The name goes first, so that nobody can open the terminal through it while it is being
        // closed.
        if (!link.empty()) ::unlink(link.c_str());
        if (terminalFd >= 0) ::close(terminalFd);
        if (masterFd >= 0) ::close(masterFd);
    }
};

// Each due time is reckoned from `start` and the epoch number, not from the previous wait, so
// small delays do not add up. At a rate of 2, epoch 3 is due 1.5 s after the start. A sender that
// has fallen behind does not wait until it has caught up.
struct Pacer {
    bool fast = false;
    double rate = 1;
    std::chrono::steady_clock::time_point start = std::chrono::steady_clock::now();
    // Waits for the start of epoch `k`.
    void WaitFor(std::uint64_t k) const {
        if (fast) return;
        const auto due = start + std::chrono::duration_cast<std::chrono::steady_clock::duration>(
                                     std::chrono::duration<double>(static_cast<double>(k) / rate));
        while (!gStop.load() && std::chrono::steady_clock::now() < due) {
            // Sleeps in pieces of at most 100 ms, because sleep_until carries on after a signal
            // and would otherwise hold up the stop flag, for up to 10 s at a rate of 0.1.
            std::this_thread::sleep_until(std::min(due, std::chrono::steady_clock::now() + std::chrono::milliseconds(100)));
        }
    }
};

struct Sentences {
    bool gga = true, gsa = true, gsv = true, rmc = true;
    bool Parse(std::string_view list) {
        // The list replaces the default rather than adding to it: "GGA,RMC" leaves GSA and GSV
        // off. An unknown name fails the whole list, as does a list without names.
        gga = gsa = gsv = rmc = false;
        FieldSplitter names(list, ",");
        std::string_view name;
        bool any = false;
        while (names.Next(name)) {
            if (name == "GGA") gga = true;
            else if (name == "GSA") gsa = true;
            else if (name == "GSV") gsv = true;
            else if (name == "RMC") rmc = true;
            else return false;
            any = true;
        }
        return any;
    }
};

bool ParseStart(std::string_view text, std::int64_t& millis) {
    std::string iso(text);
    // Turns the blank between date and time into the T of the ISO form; "2024-05-01 08:00:00" has
    // 19 characters with the blank at index 10.
    if (iso.size() == 19 && iso[10] == ' ') iso[10] = 'T';
    millis = ParseIsoTime(iso);
    // Negative values mean "no time" throughout this program, so a negative result is refused
    // here.
    return millis >= 0;
}

}  // namespace

int main(int argc, char** argv) {
    std::string input, format, ptyFolder, portName = "COM1:";
    double rate = 1, drainTimeout = 30;
    bool fast = false, walk = false;
    double walkLon = 0, walkLat = 0;
    long walkCount = -1;
    std::int64_t startMillis = -1;
    Sentences sentences;
    const ProgramUsage usage = Usage();
    ParsedCommandLine given;
    if (const auto status = ExitStatusOfCommandLine(usage, argc, argv, given)) return *status;
    if (auto v = given.Value("rate")) {
        rate = ReadDouble(*v);
        if (!(rate >= 0.1 && rate <= 50)) return Refuse("--rate 는 0.1..50", *v);
    }
    fast = given.Has("fast");
    if (auto v = given.Value("format")) {
        if (*v != "nmea" && *v != "bxt" && *v != "gpx") return Refuse("--format 은 nmea, bxt, gpx", *v);
        format = *v;
    }
    if (auto v = given.Value("sentences"); v && !sentences.Parse(*v)) {
        return Refuse("--sentences 는 GGA,GSA,GSV,RMC 중에서", *v);
    }
    if (auto v = given.Value("start"); v && !ParseStart(*v, startMillis)) {
        return Refuse("--start 는 \"YYYY-MM-DD HH:MM:SS\"", *v);
    }
    if (auto v = given.Value("pty")) {
        if (v->empty()) return Refuse("--pty 에 폴더가 없습니다", "--pty");
        ptyFolder = *v;
    }
    if (auto v = given.Value("port")) {
        const std::string_view p = *v;
        if (p.size() != 5 || p.substr(0, 3) != "COM" || p[3] < '1' || p[3] > '9' || p[4] != ':') {
            return Refuse("--port 는 COM1: .. COM9:", p);
        }
        portName = p;
    }
    if (auto v = given.Value("drain-timeout")) {
        long seconds = 0;
        if (!ParseIntArgument(*v, 0, 3600, seconds)) return Refuse("--drain-timeout 은 0..3600", *v);
        drainTimeout = static_cast<double>(seconds);
    }
    if (auto v = given.Value("walk")) {
        FieldSplitter parts(*v, ",");
        std::string_view lon, lat, count;
        if (!parts.Next(lon) || !parts.Next(lat)) return Refuse("--walk 는 LON,LAT[,COUNT]", *v);
        walkLon = ReadDouble(lon);
        walkLat = ReadDouble(lat);
        if (std::fabs(walkLon) > 180 || std::fabs(walkLat) > 89 || (walkLon == 0 && walkLat == 0)) {
            return Refuse("--walk 의 좌표가 잘못되었습니다", *v);
        }
        if (parts.Next(count) && !ParseIntArgument(count, 1, 100000000, walkCount)) {
            return Refuse("--walk 의 COUNT 는 1 이상", count);
        }
        walk = true;
    }
    if (given.Arguments().size() > 1) return Refuse("입력은 하나만 줄 수 있습니다", given.Arguments()[1]);
    if (!given.Arguments().empty()) input = given.Arguments().front();
    if (input.empty() == !walk) return Refuse("INPUT 이나 --walk 중 하나가 필요합니다", "");
    if (format.empty() && !walk) {
        const std::string ext = std::filesystem::path(input).extension().string();
        format = ext == ".bxt" ? "bxt" : ext == ".gpx" ? "gpx" : "nmea";
    }

    // A route is read through once before anything is sent: a refused
    // input sends nothing, and the pace needs to know whether every point
    // has a time.
    std::optional<RouteInput> route;
    std::uint64_t routePoints = 0;
    bool routeTimed = true;
    std::int64_t firstMillis = -1;
    if (!walk && format != "nmea") {
        route.emplace(input, format == "bxt" ? RouteFormat::TrackFile : RouteFormat::Gpx);
        const std::string error = route->Pass([&](const RoutePoint& p) {
            if (routePoints++ == 0) firstMillis = p.utcMillis;
            routeTimed = routeTimed && p.utcMillis >= 0;
        });
        if (!error.empty()) {
            std::fprintf(stderr, "vorneka-sim: %s: %s\n", input.c_str(), error.c_str());
            return 1;
        }
        if (routePoints == 0) {
            std::fprintf(stderr, "vorneka-sim: 궤적에 위치가 없습니다: %s\n", input.c_str());
            return 1;
        }
    } else if (!walk && ::access(input.c_str(), R_OK) != 0 && input != "-") {
        std::fprintf(stderr, "vorneka-sim: 입력을 읽을 수 없습니다: %s\n", input.c_str());
        return 1;
    }

    ::signal(SIGPIPE, SIG_IGN);
    struct sigaction stop{};
    stop.sa_handler = OnStop;
    ::sigaction(SIGINT, &stop, nullptr);
    ::sigaction(SIGTERM, &stop, nullptr);

    Output out;
    if (!ptyFolder.empty() && !out.OpenPty(ptyFolder, portName)) {
        std::fprintf(stderr, "vorneka-sim: 가상 단말을 만들 수 없습니다: %s/%s\n", ptyFolder.c_str(), portName.c_str());
        return 1;
    }
    Pacer pacer{fast, rate, std::chrono::steady_clock::now()};
    Sent sent = Sent::All;
    bool ok = true;
    const auto send = [&](std::string_view text) {
        sent = WriteAllBytes(out.fd, text, drainTimeout);
        return sent == Sent::All;
    };

    if (!walk && format == "nmea") {
        // A log is sent as it is, a line at a time; each RMC line ends one
        // epoch of the pace. A line without an end is sent in pieces.
        constexpr std::size_t kLongestLine = 4096;
        ProgressLine progress("vorneka-sim", InputSize(input));
        std::uint64_t epoch = 0, done = 0;
        std::string line;
        const auto sendLine = [&] {
            ok = send(line);
            if (line.find("RMC,") != std::string::npos) pacer.WaitFor(++epoch);
            line.clear();
        };
        const bool read = ReadPieces(input, [&](std::string_view bytes, bool last) {
            while (ok && !bytes.empty() && !gStop.load()) {
                const std::size_t end = bytes.find('\n');
                const std::size_t take = std::min(end == std::string_view::npos ? bytes.size() : end + 1,
                                                  kLongestLine - std::min(line.size(), kLongestLine - 1));
                line.append(bytes.substr(0, take));
                bytes.remove_prefix(take);
                done += take;
                if (line.back() == '\n' || line.size() >= kLongestLine) sendLine();
                progress.Update(done);
            }
            if (ok && last && !line.empty()) sendLine();
            return ok && !gStop.load();
        });
        progress.Done();
        if (!read) {
            std::fprintf(stderr, "vorneka-sim: 입력을 읽을 수 없습니다: %s\n", input.c_str());
            return 1;
        }
    } else {
        const std::uint64_t count = walk ? (walkCount < 0 ? UINT64_MAX : static_cast<std::uint64_t>(walkCount))
                                         : routePoints;
        if (startMillis < 0) startMillis = route && firstMillis >= 0 ? firstMillis : [] {
            return static_cast<std::int64_t>(std::chrono::duration_cast<std::chrono::milliseconds>(
                                                 std::chrono::system_clock::now().time_since_epoch())
                                                 .count());
        }();
        ProgressLine progress("vorneka-sim", count == UINT64_MAX ? 0 : count, 20000);
        const double period = 1.0 / rate;
        SynthFix fix;
        // A route whose every point has a time keeps its own clock, whatever
        // the pace it is played at, so a track recorded from it has the
        // times of the walk; otherwise the fixes are `period` apart.
        routeTimed = route && routeTimed;
        auto millisOf = [&](std::uint64_t k, const RoutePoint& p) -> std::int64_t {
            if (routeTimed) return startMillis + (p.utcMillis - firstMillis);
            return startMillis + static_cast<std::int64_t>(std::llround(static_cast<double>(k) * period * 1000));
        };
        // Sends fix `k` at `here`, heading for `next` when there is one.
        std::uint64_t k = 0;
        auto emit = [&](const RoutePoint& here, const RoutePoint* next) {
            pacer.WaitFor(k);
            if (gStop.load()) return;
            if (next) {
                const double seconds =
                    routeTimed ? static_cast<double>(millisOf(k + 1, *next) - millisOf(k, here)) / 1000.0 : period;
                CourseAndSpeed(here, *next, seconds, fix.course, fix.speedKnots);
            }
            fix.lon = here.lon;
            fix.lat = here.lat;
            fix.altitude = here.altitude;
            fix.utcMillis = millisOf(k, here);
            std::string epoch;
            if (sentences.gga) epoch += SynthGga(fix);
            if (sentences.gsa) epoch += SynthGsa(fix);
            if (sentences.gsv) epoch += SynthGsv(fix);
            if (sentences.rmc) epoch += SynthRmc(fix);
            ok = send(epoch);
            progress.Update(k);
            ++k;
        };
        if (walk) {
            auto walkAt = [&](std::uint64_t i) {
                RoutePoint p;  // about 1.2 m a second to the north-east
                p.lon = walkLon + 0.0000077 * static_cast<double>(i) * period;
                p.lat = walkLat + 0.0000077 * static_cast<double>(i) * period;
                p.altitude = 300.0f + static_cast<float>(std::fmod(static_cast<double>(i) * period * 0.1, 200.0));
                return p;
            };
            while (ok && k < count && !gStop.load()) {
                const RoutePoint next = walkAt(k + 1);
                emit(walkAt(k), k + 1 < count ? &next : nullptr);
            }
        } else {
            // Played one point behind the reading, for the course to the next.
            std::optional<RoutePoint> held;
            const std::string error = route->Pass([&](const RoutePoint& p) {
                if (!ok || gStop.load()) return;
                if (held) emit(*held, &p);
                held = p;
            });
            if (held && ok && !gStop.load()) emit(*held, nullptr);
            if (!error.empty()) {
                progress.Done();
                std::fprintf(stderr, "vorneka-sim: %s: %s\n", input.c_str(), error.c_str());
                return 1;
            }
        }
        progress.Done();
    }
    if (ok && !gStop.load()) out.Drain(drainTimeout);
    if (sent == Sent::ReaderGone) {
        std::fprintf(stderr, "vorneka-sim: 읽는 쪽이 없어 (%g초 동안 읽지 않음) 보내기를 끝냅니다.\n", drainTimeout);
        return 0;
    }
    if (sent == Sent::ReaderClosed) {
        std::fprintf(stderr, "vorneka-sim: 읽는 쪽이 없어 (닫혔음) 보내기를 끝냅니다.\n");
        return 0;
    }
    if (sent == Sent::Failed) {
        std::fprintf(stderr, "vorneka-sim: 보내기 실패: %s\n", std::strerror(errno));
        return 1;
    }
    return 0;
}
