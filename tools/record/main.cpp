// vorneka-record: the program's reader loop and recording without a window.
// Turns a logger's NMEA file, standard input or a live port into a track
// file that the program reads as an earlier track.
#include <signal.h>
#include <sys/stat.h>
#include <unistd.h>

#include <atomic>
#include <cstdio>
#include <cstring>
#include <ctime>
#include <filesystem>
#include <span>
#include <string>
#include <string_view>

#include "app/program_folder.h"
#include "common/cli.h"
#include "core/platform/command_line.h"
#include "core/text.h"
#include "core/records.h"
#include "gps/byte_source.h"
#include "gps/gps_port.h"
#include "gps/reader_loop.h"
#include "gps/recording.h"
#include "gps/settings_file.h"

namespace {

// The option names listed here are the keys that main looks up with given.Value and given.Has, so
// renaming one means changing both places.
ProgramUsage Usage() {
    ProgramUsage usage;
    usage.name = "vorneka-record";
    usage.version = "vorneka-record " VORNEKA_VERSION;
    usage.head =
        "사용법: vorneka-record [옵션] [INPUT]\n"
        "\n"
        "NMEA 바이트를 읽어 프로그램과 똑같이 궤적화일(Vorneka-YYYYMMDDhhmm.bxt)과 백업화일을 만듭니다.\n"
        "  INPUT            NMEA 화일, 표준입력은 -, 또는 통신포트 COM1: .. COM9:, GPSD: (기본: -)\n";
    usage.options = {
        {{"folder"}, "DIR", "화일을 만들 폴더 (기본: 현재 폴더)"},
        {{"interval"}, "N", "N번째 위치마다 궤적점으로 보관 (1..65535, 기본: 5)"},
        {{"clock"}, "TIME", "산행 시작 시각 \"YYYY-MM-DD HH:MM:SS\", 화일 이름에 쓰임\n"
                            "(기본: 화일 입력은 첫 위치의 시각, 그 밖에는 지금 시각)"},
        {{"baud"}, "N", "통신포트 속도 (4800, 9600, 19200, 38400; 기본: 4800)"},
        {{"program-folder"}, "DIR", "COMn: 연결을 찾는 폴더 (기본: vorneka 의 프로그램 폴더)"},
        {{"gpsd-port"}, "N", "GPSD:의 gpsd 포트 (기본: " + std::to_string(kGpsdPort) + ")"},
        {{"no-reconnect"}, "", "통신포트가 끊기면 기다리지 않고 끝냄"},
    };
    usage.tail =
        "\n"
        "입력이 끝나면(포트는 Ctrl-C) 끝 줄을 쓰고 한 줄 요약을 출력합니다.\n"
        "같은 이름의 화일이 있으면 덮어쓰지 않고 다음 이름(-2, -3, ...)을 씁니다.\n"
        "기록할 위치가 하나도 없으면 화일을 남기지 않습니다.\n";
    return usage;
}

constexpr std::size_t kLogWriteBehindBytes = 65536;

// Lowered by OnStopSignal and polled by the reader loop. Both globals are atomics because a signal
// handler may interrupt main at any instruction.
std::atomic<bool> gRunning{true};
// Not owned: it points at the CountingSource on main's stack, and only while the loop runs. Null
// means that there is nothing to wake.
std::atomic<ByteSource*> gSource{nullptr};

// The flag falls before the wake, so a loop roused by Wake already sees false. In the other order
// it could check the old value and block again.
void OnStopSignal(int) {
    gRunning.store(false);
    if (ByteSource* source = gSource.load()) source->Wake();  // an eventfd write: safe here
}

// Writes `clock` only on success. main relies on this: when FirstFixTime fails, the start time it
// was handed stays as it was.
bool ParseClock(std::string_view text, LocalTime& clock) {
    int year, month, day, hour, minute, second;
    // Catches anything after the seconds: "2024-05-01 06:30:00" converts six fields and passes,
    // while "2024-05-01 06:30:00Z" converts a seventh and is refused.
    char tail = 0;
    const std::string copy(text);
    if (std::sscanf(copy.c_str(), "%4d-%2d-%2d %2d:%2d:%2d%c", &year, &month, &day, &hour, &minute, &second,
                    &tail) != 6) {
        return false;
    }
    // %2d also takes a sign, so an hour of "-1" gets through sscanf; the lower bounds here stop
    // it.
    if (year < 1 || year > 9999 || month < 1 || month > 12 || day < 1 || day > 31 || hour > 23 || minute > 59 ||
        second > 59 || hour < 0 || minute < 0 || second < 0) {
        return false;
    }
    // The third field is the day of the week, as ClockNow fills it. It is left 0 here, not worked
    // out from the date.
    clock = LocalTime{year, month, 0, day, hour, minute, second, 0};
    return true;
}

// Counts the bytes taken, for the progress line.
class CountingSource final : public ByteSource {
public:
    // Keeps references only, so the source and the progress line must outlive this object.
    CountingSource(ByteSource& inner, ProgressLine& progress) : inner_(inner), progress_(progress) {}
    ReadResult Peek(std::span<const std::uint8_t>& bytes) override { return inner_.Peek(bytes); }
    // Counting happens here and not in Peek, because bytes that were only looked at can be offered
    // again and would be counted twice.
    void Consume(std::size_t count) override {
        inner_.Consume(count);
        Count(count);
    }
    // The signal handler knows only this wrapper, so the wake must be passed on to the source that
    // is actually waiting.
    void Wake() override { inner_.Wake(); }
    bool BytesInHand() const override { return inner_.BytesInHand(); }

private:
    void Count(std::size_t count) {
        const std::uint64_t before = count_;
        count_ += count;
        // Updates only when the count enters another 65536-byte block: 65000 to 66000 moves from
        // block 0 to block 1 and updates, 66000 to 67000 stays in block 1 and does not.
        if ((before >> 16) != (count_ >> 16)) progress_.Update(count_);
    }

    ByteSource& inner_;
    ProgressLine& progress_;
    std::uint64_t count_ = 0;
};

// The local date and time of the first accepted fix of a log file, read by
// the same loop that records it; false when the file holds none.
bool FirstFixTime(const std::string& path, LocalTime& clock) {
    std::unique_ptr<ByteSource> source = OpenFileSource(path);
    if (!source) return false;
    Hike hike;
    CreateStores(hike.stores, false);
    SharedSettings settings;
    std::atomic<bool> running{true};
    bool found = false;
    // The null stands where main passes its Recorder, so this pass has no track file to write to.
    ReaderEnv env{hike, settings, nullptr, {}};
    // Lowering `running` asks the loop to end at the first fix instead of reading the whole log. A
    // fix whose date or time ParseClock refuses leaves `found` false.
    env.hooks.showFix = [&](const GpsFix& fix) {
        running.store(false);
        const std::string text = std::string(FieldText(fix.dateText)) + " " + std::string(FieldText(fix.timeText));
        found = ParseClock(text, clock);
    };
    ReaderLoop loop;
    RunReaderLoop(*source, loop, env, running, LineRest::None);
    ReleaseStores(hike.stores);
    return found;
}

LocalTime ClockNow() {
    const std::time_t now = std::time(nullptr);
    std::tm local{};
    ::localtime_r(&now, &local);
    // tm counts years from 1900 and months from 0: tm_year 124 with tm_mon 4 becomes 2024 and 5.
    return LocalTime{local.tm_year + 1900, local.tm_mon + 1, local.tm_wday, local.tm_mday,
                     local.tm_hour,        local.tm_min,     local.tm_sec,  0};
}

std::filesystem::path SelfPath() {
    // With an error_code the call does not throw; if the link cannot be read, a relative path
    // stands in for it.
    std::error_code error;
    const std::filesystem::path self = std::filesystem::read_symlink("/proc/self/exe", error);
    return error ? std::filesystem::path("./vorneka-record") : self;
}

int Refuse(const char* what, std::string_view value) {
    std::fprintf(stderr, "vorneka-record: %s: %.*s\n(도움말: vorneka-record --help)\n", what,
                 static_cast<int>(value.size()), value.data());
    return kUsageStatus;
}

// What was read and why the rest was rejected, on standard error: a log
// that gives nothing says why.
void PrintReceivedCounts(const ReceivedCounts& counts) {
    std::fprintf(stderr, "vorneka-record: %s", FormatReceivedCounts(counts).c_str());
}

// Whatever does not match is opened as a file: "COM10:" has six characters and so counts as a file
// name.
bool IsPortName(std::string_view input) {
    return input == "GPSD:" || (input.size() == 5 && input.substr(0, 3) == "COM" && input[4] == ':');
}

}  // namespace

int main(int argc, char** argv) {
    std::string folder = ".";
    std::string input = "-";
    std::string programFolder = ProgramFolderPath(SelfPath(), ProcessFolderEnvironment()).string();
    // An interval of -1 means that the option was not given, and the value from the default
    // settings line then stays.
    long interval = -1, baud = 4800, gpsdPort = kGpsdPort;
    bool reconnect = true, haveClock = false;
    LocalTime clock{};
    const ProgramUsage usage = Usage();
    ParsedCommandLine given;
    if (const auto status = ExitStatusOfCommandLine(usage, argc, argv, given)) return *status;
    if (auto v = given.Value("folder")) {
        if (v->empty()) return Refuse("--folder 에 폴더가 없습니다", "--folder");
        folder = *v;
    }
    // The upper limit matters: the value is later narrowed to 16 bits, where 65536 would turn into
    // 0.
    if (auto v = given.Value("interval"); v && !ParseIntArgument(*v, 1, 65535, interval)) {
        return Refuse("--interval 은 1..65535", *v);
    }
    if (auto v = given.Value("clock")) {
        if (!ParseClock(*v, clock)) return Refuse("--clock 은 \"YYYY-MM-DD HH:MM:SS\"", *v);
        haveClock = true;
    }
    // The range check comes first so that the cast to int cannot overflow; a number within range
    // is still refused when SerialSpeedCode has no code for it.
    if (auto v = given.Value("baud");
        v && (!ParseIntArgument(*v, 1, 4000000, baud) || SerialSpeedCode(static_cast<int>(baud)) == 0)) {
        return Refuse("지원하지 않는 속도", *v);
    }
    if (auto v = given.Value("program-folder")) {
        if (v->empty()) return Refuse("--program-folder 에 폴더가 없습니다", "--program-folder");
        programFolder = *v;
    }
    if (auto v = given.Value("gpsd-port"); v && !ParseIntArgument(*v, 1, 65535, gpsdPort)) {
        return Refuse("--gpsd-port 는 1..65535", *v);
    }
    if (given.Has("no-reconnect")) reconnect = false;
    if (given.Arguments().size() > 1) return Refuse("입력은 하나만 줄 수 있습니다", given.Arguments()[1]);
    if (!given.Arguments().empty()) input = given.Arguments().front();
    struct stat folderInfo{};
    if (::stat(folder.c_str(), &folderInfo) != 0 || !S_ISDIR(folderInfo.st_mode)) {
        return Refuse("폴더가 없습니다", folder);
    }

    // The program's own defaults, from its default configuration line.
    Settings settings;
    LoadSettingsFromBytes(kDefaultSettingsLine, settings);
    settings.storageFolder[0] = u'\\';
    settings.storageFolder[1] = u'\0';
    if (interval > 0) settings.trackInterval = static_cast<std::uint16_t>(interval);
    settings.baudRate = static_cast<int>(baud);

    std::unique_ptr<ByteSource> source;
    // Stays 0 for a port or standard input, whose length is not known beforehand.
    std::uint64_t inputBytes = 0;
    const bool isPort = IsPortName(input);
    bool isLogFile = false;
    if (isPort) {
        PortOptions options;
        options.baudRate = settings.baudRate;
        options.gpsd.port = static_cast<int>(gpsdPort);
        options.reconnect = reconnect;
        // Tells a port that failed in setup from one that did not open, and so picks the message
        // below.
        PortOpenResult result = PortOpenResult::OpenFailed;
        source = OpenPortSource(ResolvePort(input, programFolder), options, result);
        if (!source) {
            std::fprintf(stderr, "vorneka-record: %s (%s)\n",
                         std::string(result == PortOpenResult::SetupFailed ? kPortSetupFailedText : kPortOpenFailedText).c_str(),
                         input.c_str());
            return 1;
        }
    } else {
        source = OpenFileSource(input);
        if (!source) {
            std::fprintf(stderr, "vorneka-record: 입력을 열 수 없습니다: %s (%s)\n", input.c_str(),
                         std::strerror(errno));
            return 1;
        }
        struct stat info{};
        if (input != "-" && ::stat(input.c_str(), &info) == 0) {
            inputBytes = static_cast<std::uint64_t>(info.st_size);
            // Only a regular file counts as a log. A named pipe also passes stat, but reading it
            // ahead for the first fix would take bytes away from the recording.
            isLogFile = S_ISREG(info.st_mode);
        }
    }
    // A log file is named after its own first fix, so that logs converted
    // in one minute do not meet under one name.
    LocalTime start = haveClock ? clock : ClockNow();
    // The result may be ignored: without a usable first fix, `start` keeps the current time.
    if (!haveClock && isLogFile) FirstFixTime(input, start);

    Hike hike;
    CreateStores(hike.stores, settings.trailsIncluded != 0);
    SharedSettings shared;
    // The loop gets its settings through `shared` and CreateTrackFile takes them directly, so
    // every change to `settings` has to be made above this line.
    shared.Set(settings);
    Recorder recorder;
    recorder.storageRoot = folder;
    recorder.showMessage = [](std::string_view text, std::string_view caption) {
        std::fprintf(stderr, "vorneka-record: [%.*s] %.*s\n", static_cast<int>(caption.size()), caption.data(),
                     static_cast<int>(text.size()), text.data());
    };
    if (isLogFile) {
        // A log on disk has no receiver to keep up with and stays there if
        // the conversion is cut short: lines go out in large pieces, and the
        // backups do not rest between their lines.
        recorder.writeBehindBytes = kLogWriteBehindBytes;
        recorder.backupYield = std::chrono::milliseconds(0);
    }
    if (CreateTrackFile(recorder, hike, settings, start) != CreateTrackResult::Created) {
        return 1;
    }

    ProgressLine progress("vorneka-record", inputBytes);
    CountingSource counted(*source, progress);
    // Published before the handlers are installed, so a signal caught by OnStopSignal during the
    // loop finds a source to wake.
    gSource.store(&counted);
    struct sigaction stop{};
    stop.sa_handler = OnStopSignal;  // no SA_RESTART: a blocked read returns and the loop looks at the flag
    ::sigaction(SIGINT, &stop, nullptr);
    ::sigaction(SIGTERM, &stop, nullptr);

    ReaderLoop loop;
    ReaderEnv env{hike, shared, &recorder, {}};
    // Returns at the end of the input or after a stop signal. Either way control goes on to the
    // closing steps below, so a recording stopped with Ctrl-C is still closed properly.
    RunReaderLoop(counted, loop, env, gRunning, isPort ? LineRest::Yield : LineRest::None);
    // From here on a further signal only lowers the flag and no longer touches the source.
    gSource.store(nullptr);
    progress.Done();

    // The result is kept and not acted on yet, so that the counts and the summary are printed even
    // when writing fell short.
    const bool complete = CloseTrackFile(recorder, true);
    FinishRecorder(recorder);
    PrintReceivedCounts(loop.counts);
    if (RecordedFixCount(recorder) == 0) {
        // Only the header and the end line: a file nobody could use.
        ::unlink(recorder.file.path.c_str());
        ReleaseStores(hike.stores);
        std::fprintf(stderr, "vorneka-record: 기록할 위치가 없어 화일을 만들지 않았습니다 (%s)\n", input.c_str());
        return 1;
    }
    // Must come before ReleaseStores, because StoreCount still reads the track point store.
    std::printf("기록 %u개, TrackPoint %u개, %s\n", RecordedFixCount(recorder),
                StoreCount(hike.stores.trackPoints), recorder.file.path.c_str());
    ReleaseStores(hike.stores);
    // An incomplete file stays on disk; only the message and exit status 1 tell it from a full
    // one.
    if (!complete) {
        std::fprintf(stderr, "vorneka-record: 궤적화일에 다 쓰지 못했습니다: %s\n", recorder.file.path.c_str());
        return 1;
    }
    return 0;
}
