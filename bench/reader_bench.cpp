// The reader loop per receiver sentence, from a memory source: framing,
// dispatch, decoding and (with a track file) the per-fix recording, one
// write(2) per recorded fix.
#include <benchmark/benchmark.h>
#include <stdlib.h>

#include <atomic>
#include <filesystem>
#include <string>

#include "gps/byte_source.h"
#include "gps/reader_loop.h"
#include "gps/recording.h"
#include "gps/sim/nmea_synth.h"

namespace {

// Ten minutes of a walking receiver: GGA, GSA, three GSV and RMC a second.
const std::string& WalkBytes() {
    static const std::string bytes = [] {
        std::string all;
        for (int k = 0; k < 600; ++k) {
            SynthFix fix;
            fix.lon = 126.95 + 0.00001 * k;
            fix.lat = 37.55 + 0.00001 * k;
            fix.altitude = 500.0f + static_cast<float>(k % 40);
            fix.course = 45;
            fix.utcMillis = MillisFromUtc(2009, 3, 12, 12, 0, 0) + 1000LL * k;
            all += SynthGga(fix) + SynthGsa(fix) + SynthGsv(fix) + SynthRmc(fix);
        }
        return all;
    }();
    return bytes;
}

void RunWalk(benchmark::State& state, bool withTrackFile) {
    const std::string& bytes = WalkBytes();
    std::string pattern = (std::filesystem::temp_directory_path() / "vorneka-bench-XXXXXX").string();
    const std::filesystem::path root = ::mkdtemp(pattern.data());
    std::uint64_t lines = 0;
    for (auto _ : state) {
        state.PauseTiming();
        Hike hike;
        CreateStores(hike.stores, true);
        SharedSettings settings;
        Recorder recorder;
        recorder.storageRoot = root.string();
        if (withTrackFile) CreateTrackFile(recorder, hike, settings.Get(), LocalTime{2009, 3, 4, 12, 21, 35, 7, 0});
        ReaderLoop loop;
        ReaderEnv env{hike, settings, &recorder, {}};
        std::atomic<bool> running{true};
        auto source = MemorySource({reinterpret_cast<const std::uint8_t*>(bytes.data()), bytes.size()});
        state.ResumeTiming();
        RunReaderLoop(*source, loop, env, running, std::chrono::milliseconds(0));
        state.PauseTiming();
        lines += loop.linesHandled;
        CloseTrackFile(recorder, false);
        FinishRecorder(recorder);
        ReleaseStores(hike.stores);
        state.ResumeTiming();
    }
    std::filesystem::remove_all(root);
    state.SetItemsProcessed(static_cast<std::int64_t>(lines));
    state.SetBytesProcessed(static_cast<std::int64_t>(bytes.size() * state.iterations()));
}

void BM_ReaderLoopPerSentence(benchmark::State& state) { RunWalk(state, false); }
void BM_ReaderLoopPerSentenceRecording(benchmark::State& state) { RunWalk(state, true); }

}  // namespace

BENCHMARK(BM_ReaderLoopPerSentence)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_ReaderLoopPerSentenceRecording)->Unit(benchmark::kMicrosecond);
