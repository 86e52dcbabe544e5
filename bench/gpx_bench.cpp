// GPX conversions of a 1,000,000-point hike both ways, file to file as
// vorneka-gpx does them; the imports over the program's own export and over
// a receiver's track as another program writes it, each beside Expat passes
// over the same file (the floors of any import); and gpsbabel on the
// nearest conversions (CSV to a GPX track, GPX to CSV) when it is
// installed: an anchor, never a dependency. max_rss_MB is the process's (or
// gpsbabel's) peak resident set: it must not grow with the file.
#include <benchmark/benchmark.h>
#include <expat.h>
#include <fcntl.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <functional>
#include <string>
#include <vector>

#include "sim/nmea_synth.h"
#include "gps/track_format.h"
#include "gpx/gpx.h"
#include "gpx/gpx_track.h"

namespace {

namespace fs = std::filesystem;
constexpr int kPoints = 1'000'000;

// The process id in the name keeps two runs at the same time from writing to each other's files.
fs::path Scratch(const char* name) {
    return fs::temp_directory_path() / ("vorneka-gpx-bench-" + std::to_string(::getpid()) + "-" + name);
}

void RemoveAtExit(const fs::path& path) {
    // The vector is constructed before the handler is registered, so at exit the handler runs
    // first and still finds it. The handler is registered once, on the first call. A path listed
    // twice does no harm, since removing a missing file merely returns false.
    static std::vector<fs::path> paths;
    if (paths.empty())
        std::atexit([] {
            for (const fs::path& p : paths) fs::remove(p);
        });
    paths.push_back(path);
}

// A hike of one fix a second, with a registered point every 10,000 fixes.
const fs::path& TrackFile() {
    // The static makes the first call write the file and later calls just return its path.
    // Benchmarks call this before their loop to keep the writing out of the timing.
    static const fs::path path = [] {
        const fs::path p = Scratch("hike.bxt");
        RemoveAtExit(p);
        std::FILE* f = std::fopen(p.c_str(), "wb");
        std::fputs(std::string(kTrackHeader).c_str(), f);
        for (int i = 0; i < kPoints; ++i) {
            // A million seconds are 11 days 13:46:40, so the dates run from 12 March 12:00:00 to
            // 24 March 01:46:39 and the conversion meets changes of day.
            const UtcTime t = UtcFromMillis(MillisFromUtc(2009, 3, 12, 12, 0, 0) + 1000LL * i);
            char date[16], time[16];
            std::snprintf(date, sizeof date, "%04d-%02d-%02d", t.year, t.month, t.day);
            std::snprintf(time, sizeof time, "%02d:%02d:%02d", t.hour, t.minute, t.second);
            // Longitude starts again after 100,000 fixes and latitude after 70,000: fix 70,000 is
            // at 126.97, 37.5.
            const double lon = 126.9 + (i % 100000) * 1e-6, lat = 37.5 + (i % 70000) * 1e-6;
            std::fputs(FormatTrackLine(lon, lat, date, time, 500.0f + (i % 1000) * 0.1f, 0.9f).c_str(), f);
            // This gives 100 registered points, at i = 0, 10,000 and so on up to 990,000.
            if (i % 10000 == 0) std::fprintf(f, "%s\n", FormatPointLine(lon, lat, date, time, 600.0f, "Peak").c_str());
        }
        std::fclose(f);
        return p;
    }();
    return path;
}

// Opens the file anew on each call, so a caller can make as many passes as it needs. A piece can
// end in the middle of a line, and its bytes are overwritten by the next read, so `take` must keep
// what it still needs. A file that does not open gives false and no piece.
bool ReadPass(const fs::path& path, const TrackPieceFn& take) {
    std::FILE* in = std::fopen(path.c_str(), "rb");
    if (!in) return false;
    std::string chunk(256 << 10, '\0');
    for (std::size_t n; (n = std::fread(chunk.data(), 1, chunk.size(), in)) > 0;) take({chunk.data(), n});
    std::fclose(in);
    return true;
}

// A writer as the tool's: pieces gathered and written in 256 KB blocks.
struct BlockWriter {
    std::FILE* out;
    std::string buffer;
    explicit BlockWriter(const fs::path& path) : out(std::fopen(path.c_str(), "wb")) {}
    void Write(std::string_view text) {
        buffer.append(text);
        // The text is appended whole before the check, so a block can be longer than 256 KB by
        // part of the last piece.
        if (buffer.size() >= (256u << 10)) Flush();
    }
    void Flush() {
        std::fwrite(buffer.data(), 1, buffer.size(), out);
        buffer.clear();
    }
    // What is left below the threshold reaches the file here, so the file is complete only once
    // the writer has gone out of scope.
    ~BlockWriter() {
        Flush();
        std::fclose(out);
    }
};

const fs::path& GpxFile() {
    static const fs::path path = [] {
        const fs::path p = Scratch("hike.gpx");
        RemoveAtExit(p);
        // The writer is destroyed when the lambda returns, before the static path is set, so
        // callers get the path of a finished file.
        BlockWriter out(p);
        TrackExportCounts counts;
        ExportTrackToGpx([](const TrackPieceFn& take) { return ReadPass(TrackFile(), take); },
                         [&](std::string_view text) { out.Write(text); }, "bench", counts);
        return p;
    }();
    return path;
}

// The same number of points as another program writes a receiver's fixes:
// the layout gpsbabel gives a u-blox NMEA log, nine decimals, the
// receiver's quality elements, which the reader skips but Expat must read.
const fs::path& ReceiverGpxFile() {
    static const fs::path path = [] {
        const fs::path p = Scratch("receiver.gpx");
        RemoveAtExit(p);
        std::FILE* f = std::fopen(p.c_str(), "wb");
        std::fputs("<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n"
                   "<gpx version=\"1.1\" creator=\"GPSBabel - https://www.gpsbabel.org\" "
                   "xmlns=\"http://www.topografix.com/GPX/1/1\">\n  <trk>\n    <trkseg>\n",
                   f);
        for (int i = 0; i < kPoints; ++i) {
            const UtcTime t = UtcFromMillis(MillisFromUtc(2018, 8, 20, 9, 47, 37) + 1000LL * i);
            std::fprintf(f,
                         "      <trkpt lat=\"%.9f\" lon=\"%.9f\">\n"
                         "        <ele>%.3f</ele>\n"
                         "        <time>%04d-%02d-%02dT%02d:%02d:%02dZ</time>\n"
                         "        <geoidheight>46.8</geoidheight>\n"
                         "        <fix>3d</fix>\n"
                         "        <sat>%d</sat>\n"
                         "        <hdop>%.6f</hdop>\n"
                         "        <vdop>%.6f</vdop>\n"
                         "        <pdop>%.6f</pdop>\n"
                         "      </trkpt>\n",
                         52.84796 + (i % 70000) * 1e-7 / 3, 5.308628333 + (i % 100000) * 1e-7 / 3,
                         -4.0 + (i % 1000) * 0.1, t.year, t.month, t.day, t.hour, t.minute, t.second, 4 + i % 9,
                         0.6 + (i % 7) * 0.1, 0.9 + (i % 5) * 0.1, 1.1 + (i % 3) * 0.1);
        }
        std::fputs("    </trkseg>\n  </trk>\n</gpx>\n", f);
        std::fclose(f);
        return p;
    }();
    return path;
}

using GpxFileFn = const fs::path& (*)();

double MaxRssMb() {
    rusage usage{};
    ::getrusage(RUSAGE_SELF, &usage);
    // Linux gives ru_maxrss in kilobytes: 51,200 becomes 50 MB. It is the peak since the process
    // started, so benchmarks and input files made earlier count too.
    return static_cast<double>(usage.ru_maxrss) / 1024.0;
}

void BM_ExportTrackToGpx(benchmark::State& state) {
    const fs::path out = Scratch("export.gpx");
    RemoveAtExit(out);
    TrackFile();
    for (auto _ : state) {
        // A writer per iteration truncates the output of the one before and puts the last flush
        // and the close inside the timing.
        BlockWriter writer(out);
        TrackExportCounts counts;
        const std::string error =
            ExportTrackToGpx([](const TrackPieceFn& take) { return ReadPass(TrackFile(), take); },
                             [&](std::string_view text) { writer.Write(text); }, "bench", counts);
        // The count must be exactly 1,000,000, so a lost fix fails the run, and so would a
        // registered point counted as a track point.
        if (!error.empty() || counts.trackPoints != kPoints) state.SkipWithError("export failed");
    }
    state.counters["points"] = kPoints;
    state.counters["max_rss_MB"] = MaxRssMb();
}
BENCHMARK(BM_ExportTrackToGpx)->Unit(benchmark::kMillisecond)->Iterations(3);

// `gpx` imported into the track file at `out` as vorneka-gpx does it.
std::string ImportToTrack(const fs::path& gpx, const fs::path& out, TrackImportCounts& counts) {
    BlockWriter writer(out);
    writer.Write(kTrackHeader);
    return ReadGpxFile(gpx, TrackFileSink([&](std::string_view line) { writer.Write(line); }, counts));
}

// Each GPX benchmark below runs over both files: the program's own export,
// where Expat has least to read beside what the reader keeps, and the
// receiver's, where the reader skips most of what Expat reads.
#define OVER_BOTH_GPX_FILES(benchmarkFn)                                                          \
    BENCHMARK_CAPTURE(benchmarkFn, export, &GpxFile)->Unit(benchmark::kMillisecond)->Iterations(3); \
    BENCHMARK_CAPTURE(benchmarkFn, receiver, &ReceiverGpxFile)->Unit(benchmark::kMillisecond)->Iterations(3)

void BM_ImportGpxToTrack(benchmark::State& state, GpxFileFn gpx) {
    const fs::path out = Scratch("import.bxt");
    RemoveAtExit(out);
    gpx();
    for (auto _ : state) {
        TrackImportCounts counts;
        const std::string error = ImportToTrack(gpx(), out, counts);
        if (!error.empty() || counts.trackPoints != kPoints) state.SkipWithError("import failed");
    }
    state.counters["points"] = kPoints;
    state.counters["MB"] = static_cast<double>(fs::file_size(gpx())) / (1 << 20);
    state.counters["max_rss_MB"] = MaxRssMb();
}
OVER_BOTH_GPX_FILES(BM_ImportGpxToTrack);

// The reader alone: every point read and handed on, no line written. What
// lies between this and the import is the writing of the lines.
void BM_ReadGpxPoints(benchmark::State& state, GpxFileFn gpx) {
    gpx();
    for (auto _ : state) {
        std::uint64_t points = 0;
        GpxSink sink;
        sink.pathPoint = [&](const GpxPoint& point) { points += point.utcMillis > 0; };
        const std::string error = ReadGpxFile(gpx(), sink);
        if (!error.empty() || points != kPoints) state.SkipWithError("read failed");
    }
}
OVER_BOTH_GPX_FILES(BM_ReadGpxPoints);

// Feeds the file `gpx` to `parser` in 256 KB pieces and frees the parser;
// false when Expat refused the file. `fed` (may be empty) hears of each
// piece's size.
bool FeedGpxFile(XML_Parser parser, const fs::path& gpx, const std::function<void(std::size_t bytes)>& fed = {}) {
    std::FILE* in = std::fopen(gpx.c_str(), "rb");
    std::vector<char> chunk(256 << 10);
    bool ok = true;
    for (;;) {
        const std::size_t n = std::fread(chunk.data(), 1, chunk.size(), in);
        const bool last = n < chunk.size();
        ok = ok && XML_Parse(parser, chunk.data(), static_cast<int>(n), last) == XML_STATUS_OK;
        if (fed) fed(n);
        if (last) break;
    }
    std::fclose(in);
    XML_ParserFree(parser);
    return ok;
}

// Expat over the same file in the same pieces, with no handler at all.
void BM_BareExpatPass(benchmark::State& state, GpxFileFn gpx) {
    gpx();
    for (auto _ : state) {
        XML_Parser parser = XML_ParserCreateNS(nullptr, '\x01');
        if (!FeedGpxFile(parser, gpx())) state.SkipWithError("expat refused the file");
    }
}
OVER_BOTH_GPX_FILES(BM_BareExpatPass);

// A namespace-aware parser with empty handlers for the events the reader
// registers: element starts and ends, and text, which the reader asks for
// only inside the values it keeps, so a floor made of it is if anything a
// little high.
XML_Parser ParserWithEmptyHandlers() {
    XML_Parser parser = XML_ParserCreateNS(nullptr, '\x01');
    XML_SetElementHandler(
        parser, [](void*, const XML_Char*, const XML_Char**) {}, [](void*, const XML_Char*) {});
    XML_SetCharacterDataHandler(parser, [](void*, const XML_Char*, int) {});
    return parser;
}

// The import's floor: Expat over the same file in the same pieces, with
// those empty handlers.
void BM_ExpatEmptyHandlersPass(benchmark::State& state, GpxFileFn gpx) {
    gpx();
    for (auto _ : state)
        if (!FeedGpxFile(ParserWithEmptyHandlers(), gpx())) state.SkipWithError("expat refused the file");
}
OVER_BOTH_GPX_FILES(BM_ExpatEmptyHandlersPass);

// The floor of an import that also writes its track file: the pass above,
// writing as many bytes as the import writes, through the same writer, in
// step with the input. What lies between this and the import is the
// reading and formatting of the values.
void BM_ExpatEmptyHandlersPassWritingTheTrack(benchmark::State& state, GpxFileFn gpx) {
    const fs::path out = Scratch("floor.bxt");
    RemoveAtExit(out);
    TrackImportCounts counts;
    ImportToTrack(gpx(), out, counts);
    const auto trackBytes = static_cast<double>(fs::file_size(out));
    const double gpxBytes = static_cast<double>(fs::file_size(gpx()));
    const std::string filler(256 << 10, 'x');
    for (auto _ : state) {
        BlockWriter writer(out);
        double owed = 0;
        const bool ok = FeedGpxFile(ParserWithEmptyHandlers(), gpx(), [&](std::size_t bytes) {
            for (owed += trackBytes * static_cast<double>(bytes) / gpxBytes; owed >= 1;) {
                const auto n = static_cast<std::size_t>(std::min(owed, static_cast<double>(filler.size())));
                writer.Write(std::string_view(filler).substr(0, n));
                owed -= static_cast<double>(n);
            }
        });
        if (!ok) state.SkipWithError("expat refused the file");
    }
    state.counters["track_MB"] = trackBytes / (1 << 20);
}
OVER_BOTH_GPX_FILES(BM_ExpatEmptyHandlersPassWritingTheTrack);

// Runs gpsbabel with `args`; its peak resident set in MB, or -1 on failure.
double RunGpsbabel(const std::vector<std::string>& args) {
    const pid_t pid = ::fork();
    if (pid == 0) {
        const int devNull = ::open("/dev/null", O_WRONLY);
        ::dup2(devNull, STDOUT_FILENO);
        ::dup2(devNull, STDERR_FILENO);
        std::vector<char*> argv{const_cast<char*>("gpsbabel")};
        for (const std::string& a : args) argv.push_back(const_cast<char*>(a.c_str()));
        argv.push_back(nullptr);
        ::execvp("gpsbabel", argv.data());
        ::_exit(127);
    }
    int status = 0;
    rusage usage{};
    ::wait4(pid, &status, 0, &usage);
    if (!WIFEXITED(status) || WEXITSTATUS(status) != 0) return -1;
    return static_cast<double>(usage.ru_maxrss) / 1024.0;
}

bool HaveGpsbabel() { return std::system("command -v gpsbabel >/dev/null 2>&1") == 0; }

const fs::path& CsvFile() {
    static const fs::path path = [] {
        const fs::path p = Scratch("hike.csv");
        RemoveAtExit(p);
        std::FILE* f = std::fopen(p.c_str(), "wb");
        std::fputs("Latitude,Longitude,Altitude,Date,Time\n", f);
        // The same positions and times as in TrackFile, without the registered points, and with
        // latitude first as the header line says.
        for (int i = 0; i < kPoints; ++i) {
            const UtcTime t = UtcFromMillis(MillisFromUtc(2009, 3, 12, 12, 0, 0) + 1000LL * i);
            std::fprintf(f, "%.6f,%.6f,%.1f,%04d/%02d/%02d,%02d:%02d:%02d\n", 37.5 + (i % 70000) * 1e-6,
                         126.9 + (i % 100000) * 1e-6, 500.0 + (i % 1000) * 0.1, t.year, t.month, t.day, t.hour,
                         t.minute, t.second);
        }
        std::fclose(f);
        return p;
    }();
    return path;
}

void BM_GpsbabelCsvToGpxTrack(benchmark::State& state) {
    if (!HaveGpsbabel()) return state.SkipWithError("gpsbabel is not installed");
    const fs::path out = Scratch("babel.gpx");
    RemoveAtExit(out);
    CsvFile();
    double rss = 0;
    // utc=0 makes gpsbabel take the times as UTC instead of local time.
    for (auto _ : state) rss = RunGpsbabel({"-t", "-i", "unicsv,utc=0", "-f", CsvFile(), "-o", "gpx", "-F", out});
    if (rss < 0) state.SkipWithError("gpsbabel failed");
    state.counters["max_rss_MB"] = rss;
}
// The work is done in a child process, so the CPU time of this one would show next to nothing;
// real time is reported instead.
BENCHMARK(BM_GpsbabelCsvToGpxTrack)->Unit(benchmark::kMillisecond)->Iterations(1)->UseRealTime();

void BM_GpsbabelGpxToCsv(benchmark::State& state) {
    if (!HaveGpsbabel()) return state.SkipWithError("gpsbabel is not installed");
    const fs::path out = Scratch("babel.csv");
    RemoveAtExit(out);
    GpxFile();
    double rss = 0;
    for (auto _ : state) rss = RunGpsbabel({"-t", "-i", "gpx", "-f", GpxFile(), "-o", "unicsv", "-F", out});
    if (rss < 0) state.SkipWithError("gpsbabel failed");
    state.counters["max_rss_MB"] = rss;
}
BENCHMARK(BM_GpsbabelGpxToCsv)->Unit(benchmark::kMillisecond)->Iterations(1)->UseRealTime();

}  // namespace
