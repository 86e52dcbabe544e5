// Reading a 1,000,000-line earlier track into the stores, beside two bare
// readers of the same file for scale: fgets + from_chars (the floor) and
// fgets + strtok + atof (the classic C way).
#include <benchmark/benchmark.h>
#include <unistd.h>

#include <charconv>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <string>

#include "gps/past_track.h"
#include "gps/track_format.h"

namespace {

constexpr int kLines = 1'000'000;

// Written once per run into the temporary folder, removed at exit.
const std::filesystem::path& TrackFile() {
    static const std::filesystem::path path = [] {
        const std::filesystem::path p = std::filesystem::temp_directory_path() /
                                        ("vorneka-bench-" + std::to_string(::getpid()) + ".bxt");
        std::FILE* f = std::fopen(p.c_str(), "wb");
        std::fputs(std::string(kTrackHeader).c_str(), f);
        for (int i = 0; i < kLines; ++i) {
            const double lon = 126.9 + (i % 100000) * 1e-6;
            const double lat = 37.5 + (i % 70000) * 1e-6;
            const std::string line = FormatTrackLine(lon, lat, "2009-03-12", "21:35:19",
                                                     500.0f + (i % 1000) * 0.1f, 0.9f);
            std::fputs(line.c_str(), f);
        }
        std::fclose(f);
        std::atexit([] { std::filesystem::remove(TrackFile()); });
        return p;
    }();
    return path;
}

void ReadPastTrackIntoStores(benchmark::State& state) {
    const std::filesystem::path& path = TrackFile();
    for (auto _ : state) {
        state.PauseTiming();
        auto points = std::make_unique<PointerStore<PastTrackPoint>>();
        auto waypoints = std::make_unique<PointerStore<PastWaypoint>>();
        CreateStore(*points, kPastTrackPointShape.capacity, kPastTrackPointShape.step);
        CreateStore(*waypoints, kPastWaypointShape.capacity, kPastWaypointShape.step);
        state.ResumeTiming();
        const PastTrackResult result = ReadPastTrack(path, {}, {1, true}, *points, *waypoints);
        benchmark::DoNotOptimize(result);
        state.PauseTiming();
        if (StoreCount(*points) != kLines + 1) state.SkipWithError("wrong point count");
        points.reset();
        waypoints.reset();
        state.ResumeTiming();
    }
    state.SetItemsProcessed(state.iterations() * kLines);
}
BENCHMARK(ReadPastTrackIntoStores)->Unit(benchmark::kMillisecond);

// The file read line by line with fgets, each 't' line handed to
// `fieldsSum`: the baselines differ only in how they take the fields apart.
template <typename FieldsSum>
void SumTrackLines(benchmark::State& state, FieldsSum fieldsSum) {
    const std::filesystem::path& path = TrackFile();
    for (auto _ : state) {
        std::FILE* f = std::fopen(path.c_str(), "r");
        char line[256];
        double sum = 0;
        while (std::fgets(line, sizeof line, f)) {
            if (line[0] == 't') sum += fieldsSum(line);
        }
        std::fclose(f);
        benchmark::DoNotOptimize(sum);
    }
    state.SetItemsProcessed(state.iterations() * kLines);
}

// Fields 2, 3 and 6 of a track line by hand, without any store.
void BareFgetsFromChars(benchmark::State& state) {
    SumTrackLines(state, [](char* line) {
        const char* end = line + std::strlen(line);
        const char* p = line;
        double values[6] = {};
        for (int field = 0; field < 6 && p < end; ++field) {
            const char* comma = static_cast<const char*>(std::memchr(p, ',', end - p));
            if (!comma) comma = end;
            if (field == 1 || field == 2 || field == 5) {
                const char* q = p;
                while (q < comma && *q == ' ') ++q;
                std::from_chars(q, comma, values[field]);
            }
            p = comma + 1;
        }
        return values[1] + values[2] + values[5];
    });
}
BENCHMARK(BareFgetsFromChars)->Unit(benchmark::kMillisecond);

void FgetsStrtokAtof(benchmark::State& state) {
    SumTrackLines(state, [](char* line) {
        double sum = 0;
        char* save = nullptr;
        char* field = strtok_r(line, ",", &save);
        for (int i = 2; i <= 6 && field; ++i) {
            field = strtok_r(nullptr, ",", &save);
            if (field && (i == 2 || i == 3 || i == 6)) sum += std::atof(field);
        }
        return sum;
    });
}
BENCHMARK(FgetsStrtokAtof)->Unit(benchmark::kMillisecond);

}  // namespace
