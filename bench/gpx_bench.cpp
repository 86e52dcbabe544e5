// GPX conversions of a 1,000,000-point hike both ways, file to file as
// vorneka-gpx does them, beside a bare Expat pass over the same GPX (the
// floor of any import) and gpsbabel on the nearest conversions (CSV to a
// GPX track, GPX to CSV) when it is installed: an anchor, never a
// dependency. max_rss_MB is the process's (or gpsbabel's) peak resident set:
// it must not grow with the file.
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

fs::path Scratch(const char* name) {
    return fs::temp_directory_path() / ("vorneka-gpx-bench-" + std::to_string(::getpid()) + "-" + name);
}

void RemoveAtExit(const fs::path& path) {
    static std::vector<fs::path> paths;
    if (paths.empty())
        std::atexit([] {
            for (const fs::path& p : paths) fs::remove(p);
        });
    paths.push_back(path);
}

// A hike of one fix a second, with a registered point every 10,000 fixes.
const fs::path& TrackFile() {
    static const fs::path path = [] {
        const fs::path p = Scratch("hike.bxt");
        RemoveAtExit(p);
        std::FILE* f = std::fopen(p.c_str(), "wb");
        std::fputs(std::string(kTrackHeader).c_str(), f);
        for (int i = 0; i < kPoints; ++i) {
            const UtcTime t = UtcFromMillis(MillisFromUtc(2009, 3, 12, 12, 0, 0) + 1000LL * i);
            char date[16], time[16];
            std::snprintf(date, sizeof date, "%04d-%02d-%02d", t.year, t.month, t.day);
            std::snprintf(time, sizeof time, "%02d:%02d:%02d", t.hour, t.minute, t.second);
            const double lon = 126.9 + (i % 100000) * 1e-6, lat = 37.5 + (i % 70000) * 1e-6;
            std::fputs(FormatTrackLine(lon, lat, date, time, 500.0f + (i % 1000) * 0.1f, 0.9f).c_str(), f);
            if (i % 10000 == 0) std::fprintf(f, "%s\n", FormatPointLine(lon, lat, date, time, 600.0f, "Peak").c_str());
        }
        std::fclose(f);
        return p;
    }();
    return path;
}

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
        if (buffer.size() >= (256u << 10)) Flush();
    }
    void Flush() {
        std::fwrite(buffer.data(), 1, buffer.size(), out);
        buffer.clear();
    }
    ~BlockWriter() {
        Flush();
        std::fclose(out);
    }
};

const fs::path& GpxFile() {
    static const fs::path path = [] {
        const fs::path p = Scratch("hike.gpx");
        RemoveAtExit(p);
        BlockWriter out(p);
        TrackExportCounts counts;
        ExportTrackToGpx([](const TrackPieceFn& take) { return ReadPass(TrackFile(), take); },
                         [&](std::string_view text) { out.Write(text); }, "bench", counts);
        return p;
    }();
    return path;
}

double MaxRssMb() {
    rusage usage{};
    ::getrusage(RUSAGE_SELF, &usage);
    return static_cast<double>(usage.ru_maxrss) / 1024.0;
}

void BM_ExportTrackToGpx(benchmark::State& state) {
    const fs::path out = Scratch("export.gpx");
    RemoveAtExit(out);
    TrackFile();
    for (auto _ : state) {
        BlockWriter writer(out);
        TrackExportCounts counts;
        const std::string error =
            ExportTrackToGpx([](const TrackPieceFn& take) { return ReadPass(TrackFile(), take); },
                             [&](std::string_view text) { writer.Write(text); }, "bench", counts);
        if (!error.empty() || counts.trackPoints != kPoints) state.SkipWithError("export failed");
    }
    state.counters["points"] = kPoints;
    state.counters["max_rss_MB"] = MaxRssMb();
}
BENCHMARK(BM_ExportTrackToGpx)->Unit(benchmark::kMillisecond)->Iterations(3);

void BM_ImportGpxToTrack(benchmark::State& state) {
    const fs::path out = Scratch("import.bxt");
    RemoveAtExit(out);
    GpxFile();
    for (auto _ : state) {
        BlockWriter writer(out);
        writer.Write(kTrackHeader);
        TrackImportCounts counts;
        const std::string error =
            ReadGpxFile(GpxFile(), TrackFileSink([&](std::string_view line) { writer.Write(line); }, counts));
        if (!error.empty() || counts.trackPoints != kPoints) state.SkipWithError("import failed");
    }
    state.counters["points"] = kPoints;
    state.counters["MB"] = static_cast<double>(fs::file_size(GpxFile())) / (1 << 20);
    state.counters["max_rss_MB"] = MaxRssMb();
}
BENCHMARK(BM_ImportGpxToTrack)->Unit(benchmark::kMillisecond)->Iterations(3);

// The reader alone: every point read and handed on, no line written. What
// lies between this and the import is the writing of the lines.
void BM_ReadGpxPoints(benchmark::State& state) {
    GpxFile();
    for (auto _ : state) {
        std::uint64_t points = 0;
        GpxSink sink;
        sink.pathPoint = [&](const GpxPoint& point) { points += point.utcMillis > 0; };
        const std::string error = ReadGpxFile(GpxFile(), sink);
        if (!error.empty() || points != kPoints) state.SkipWithError("read failed");
    }
}
BENCHMARK(BM_ReadGpxPoints)->Unit(benchmark::kMillisecond)->Iterations(3);

// Feeds the benchmark file to `parser` in 256 KB pieces and
// frees the parser; false when Expat refused the file. `fed` (may be
// empty) hears of each piece's size.
bool FeedGpxFile(XML_Parser parser, const std::function<void(std::size_t bytes)>& fed = {}) {
    std::FILE* in = std::fopen(GpxFile().c_str(), "rb");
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
void BM_BareExpatPass(benchmark::State& state) {
    GpxFile();
    for (auto _ : state) {
        XML_Parser parser = XML_ParserCreateNS(nullptr, '\x01');
        if (!FeedGpxFile(parser)) state.SkipWithError("expat refused the file");
    }
}
BENCHMARK(BM_BareExpatPass)->Unit(benchmark::kMillisecond)->Iterations(3);

// The import's floor: Expat over the same file in the same pieces, with
// empty handlers for the events the reader registers (element starts and
// ends, and text, which the reader asks for only inside the values it
// keeps, so this floor is if anything a little high).
void BM_ExpatEmptyHandlersPass(benchmark::State& state) {
    GpxFile();
    for (auto _ : state) {
        XML_Parser parser = XML_ParserCreateNS(nullptr, '\x01');
        XML_SetElementHandler(
            parser, [](void*, const XML_Char*, const XML_Char**) {}, [](void*, const XML_Char*) {});
        XML_SetCharacterDataHandler(parser, [](void*, const XML_Char*, int) {});
        if (!FeedGpxFile(parser)) state.SkipWithError("expat refused the file");
    }
}
BENCHMARK(BM_ExpatEmptyHandlersPass)->Unit(benchmark::kMillisecond)->Iterations(3);

// The floor of an import that also writes its track file: the pass above,
// writing as many bytes as the import writes, through the same writer, in
// step with the input. What lies between this and the import is the
// reading and formatting of the values.
void BM_ExpatEmptyHandlersPassWritingTheTrack(benchmark::State& state) {
    static const std::uintmax_t trackBytes = [] {
        const fs::path out = Scratch("import-size.bxt");
        {
            BlockWriter writer(out);
            writer.Write(kTrackHeader);
            TrackImportCounts counts;
            ReadGpxFile(GpxFile(), TrackFileSink([&](std::string_view line) { writer.Write(line); }, counts));
        }
        const std::uintmax_t size = fs::file_size(out);
        fs::remove(out);
        return size;
    }();
    const fs::path out = Scratch("floor.bxt");
    RemoveAtExit(out);
    const double gpxBytes = static_cast<double>(fs::file_size(GpxFile()));
    const std::string filler(256 << 10, 'x');
    for (auto _ : state) {
        BlockWriter writer(out);
        double owed = 0;
        XML_Parser parser = XML_ParserCreateNS(nullptr, '\x01');
        XML_SetElementHandler(
            parser, [](void*, const XML_Char*, const XML_Char**) {}, [](void*, const XML_Char*) {});
        XML_SetCharacterDataHandler(parser, [](void*, const XML_Char*, int) {});
        const bool ok = FeedGpxFile(parser, [&](std::size_t bytes) {
            for (owed += static_cast<double>(trackBytes) * static_cast<double>(bytes) / gpxBytes; owed >= 1;) {
                const auto n = static_cast<std::size_t>(std::min(owed, static_cast<double>(filler.size())));
                writer.Write(std::string_view(filler).substr(0, n));
                owed -= static_cast<double>(n);
            }
        });
        if (!ok) state.SkipWithError("expat refused the file");
    }
    state.counters["track_MB"] = static_cast<double>(trackBytes) / (1 << 20);
}
BENCHMARK(BM_ExpatEmptyHandlersPassWritingTheTrack)->Unit(benchmark::kMillisecond)->Iterations(3);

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
    for (auto _ : state) rss = RunGpsbabel({"-t", "-i", "unicsv,utc=0", "-f", CsvFile(), "-o", "gpx", "-F", out});
    if (rss < 0) state.SkipWithError("gpsbabel failed");
    state.counters["max_rss_MB"] = rss;
}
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
