// The reader loop per receiver sentence, from a memory source: framing,
// dispatch, decoding and (with a track file) the per-fix recording. The
// recording runs go long enough to cross several backups (A at 610, B at
// 1210, A at 1820, B at 2420) and count the heap allocations they make;
// the backups' time is included (the run ends when the last one has).
#include <benchmark/benchmark.h>
#include <stdlib.h>

#include <atomic>
#include <cstdlib>
#include <filesystem>
#include <string>

#include "gps/byte_source.h"
#include "gps/reader_loop.h"
#include "gps/recording.h"
#include "sim/nmea_synth.h"
#include "heap_count.h"

namespace {

// A walking receiver: GGA, GSA, three GSV and RMC a second.
std::string WalkBytes(int seconds) {
    std::string all;
    for (int k = 0; k < seconds; ++k) {
        SynthFix fix;
        fix.lon = 126.95 + 0.00001 * k;
        fix.lat = 37.55 + 0.00001 * k;
        fix.altitude = 500.0f + static_cast<float>(k % 40);
        fix.course = 45;
        fix.utcMillis = MillisFromUtc(2009, 3, 12, 12, 0, 0) + 1000LL * k;
        all += SynthGga(fix) + SynthGsa(fix) + SynthGsv(fix) + SynthRmc(fix);
    }
    return all;
}

const std::string& Walk(int seconds) {
    static const std::string tenMinutes = WalkBytes(600);
    static const std::string fiftyMinutes = WalkBytes(3000);
    return seconds == 600 ? tenMinutes : fiftyMinutes;
}

enum class Mode {
    NoTrackFile,  // decoding and the live fix only
    Live,         // every line to the OS at once, as with a receiver
    Conversion,   // lines gathered 64 KB at a time, as vorneka-record does for a log file
};

void RunWalk(benchmark::State& state, int seconds, Mode mode) {
    const std::string& bytes = Walk(seconds);
    std::string pattern = (std::filesystem::temp_directory_path() / "vorneka-bench-XXXXXX").string();
    const std::filesystem::path root = ::mkdtemp(pattern.data());
    std::uint64_t lines = 0, fixes = 0, allocations = 0, kept = 0;
    for (auto _ : state) {
        state.PauseTiming();
        std::filesystem::remove_all(root);
        std::filesystem::create_directory(root);
        Hike hike;
        CreateStores(hike.stores, true);
        SharedSettings settings;
        Recorder recorder;
        recorder.storageRoot = root.string();
        // The backups' rests between lines would measure sleeping, not work.
        recorder.backupYield = std::chrono::milliseconds(0);
        if (mode == Mode::Conversion) recorder.writeBehindBytes = 65536;
        if (mode != Mode::NoTrackFile) {
            if (CreateTrackFile(recorder, hike, settings.Get(), LocalTime{2009, 3, 4, 12, 21, 35, 7, 0}) !=
                CreateTrackResult::Created) {
                state.SkipWithError("no track file");
            }
        }
        ReaderLoop loop;
        ReaderEnv env{hike, settings, &recorder, {}};
        std::atomic<bool> running{true};
        auto source = MemorySource({reinterpret_cast<const std::uint8_t*>(bytes.data()), bytes.size()});
        const std::uint64_t before = HeapAllocations();
        state.ResumeTiming();
        RunReaderLoop(*source, loop, env, running, LineRest::None);
        CloseTrackFile(recorder, true);
        FinishRecorder(recorder);
        state.PauseTiming();
        allocations += HeapAllocations() - before;
        lines += loop.counts.lines;
        fixes += RecordedFixCount(recorder);
        kept += StoreCount(hike.stores.trackPoints);
        ReleaseStores(hike.stores);
        state.ResumeTiming();
    }
    std::filesystem::remove_all(root);
    const double runs = static_cast<double>(state.iterations());
    state.SetItemsProcessed(static_cast<std::int64_t>(lines));
    state.SetBytesProcessed(static_cast<std::int64_t>(bytes.size() * state.iterations()));
    state.counters["allocs_per_line"] = static_cast<double>(allocations) / static_cast<double>(lines);
    if (fixes > 0) {
        state.counters["fixes"] = static_cast<double>(fixes) / runs;
        state.counters["allocs_per_fix"] = static_cast<double>(allocations) / static_cast<double>(fixes);
        // Each kept TrackPoint is a record of the hike, allocated once and kept.
        state.counters["kept_points_per_fix"] = static_cast<double>(kept) / static_cast<double>(fixes);
        state.counters["time_per_fix"] = benchmark::Counter(static_cast<double>(fixes),
                                                            benchmark::Counter::kIsRate | benchmark::Counter::kInvert);
    }
}

void BM_ReaderLoopPerSentence(benchmark::State& state) { RunWalk(state, 600, Mode::NoTrackFile); }
void BM_ReaderLoopPerSentenceRecording(benchmark::State& state) { RunWalk(state, 600, Mode::Live); }
void BM_RecordingAcrossBackupsLive(benchmark::State& state) { RunWalk(state, 3000, Mode::Live); }
void BM_RecordingAcrossBackupsConversion(benchmark::State& state) { RunWalk(state, 3000, Mode::Conversion); }

}  // namespace

BENCHMARK(BM_ReaderLoopPerSentence)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_ReaderLoopPerSentenceRecording)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_RecordingAcrossBackupsLive)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_RecordingAcrossBackupsConversion)->Unit(benchmark::kMicrosecond);
