// Decoding cost per GGA or RMC sentence over the bundled receiver logs, with
// the lines already in memory as the reader hands them over.
#include <benchmark/benchmark.h>

#include <atomic>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <new>
#include <string>
#include <vector>

#include "gps/line_assembler.h"
#include "heap_count.h"
#include "gps/nmea.h"
#include "gps/reader_loop.h"
#include "tests/support/nmea_decoding.h"

namespace {

// Allocations per processed item since `before`.
void ReportAllocations(benchmark::State& state, std::uint64_t before, double itemsPerIteration) {
    // The counter covers the whole process, so `before` has to be read after a benchmark's setup,
    // or the setup's allocations would be charged to the sentences.
    const double allocations = static_cast<double>(HeapAllocations() - before);
    // For example, 500 allocations over 1000 iterations of 2 sentences report 0.25.
    state.counters["allocs_per_sentence"] =
        allocations / (static_cast<double>(state.iterations()) * itemsPerIteration);
}

struct Sentence {
    std::string text;
    bool checksumMatched;
};
struct Sentences {
    std::vector<Sentence> gga, rmc;
};

// Both helpers decode into the fix, state and track of `d`, so what one call leaves there is what
// the next one starts from.
int Gga(NmeaDecoding& d, const Sentence& s) { return DecodeGga(s.text, d.fix, d.state, d.track, s.checksumMatched); }
int Rmc(NmeaDecoding& d, const Sentence& s) { return DecodeRmc(s.text, d.fix, d.state, d.track, s.checksumMatched); }

// Every GGA and RMC working copy of the logs, made and checked as the reader does.
const Sentences& LogSentences() {
    // Built once, on the first call. The benchmarks call this before their timed loops, so reading
    // the logs is not measured.
    static const Sentences sentences = [] {
        Sentences s;
        const std::filesystem::path folder = std::filesystem::path(VORNEKA_SOURCE_DIR) / "tests/data/nmea";
        // The iteration order of a directory is unspecified, so the order of lines from different
        // logs may vary between machines.
        for (const auto& entry : std::filesystem::directory_iterator(folder)) {
            if (entry.path().extension() != ".log") continue;
            std::ifstream in(entry.path(), std::ios::binary);
            // A new assembler for each log keeps an unfinished last line from running into the
            // next file.
            LineAssembler assembler;
            for (std::istreambuf_iterator<char> it(in), done; it != done; ++it) {
                if (!PushLineByte(assembler, static_cast<std::uint8_t>(*it))) continue;
                LineChecksum checksum = LineChecksum::Absent;
                // Braced initialisers are evaluated left to right, so `checksum` is filled in by
                // the working copy before the second member compares it. With parentheses that
                // order would not be guaranteed.
                const Sentence line{std::string(CheckedWorkingCopy(FinishReceivedLine(assembler), checksum)),
                                    checksum == LineChecksum::Matched};
                if (IsSentence(line.text, "GGA")) s.gga.push_back(line);
                if (IsSentence(line.text, "RMC")) s.rmc.push_back(line);
            }
        }
        return s;
    }();
    return sentences;
}

void BM_DecodeGga(benchmark::State& state) {
    const auto& lines = LogSentences().gga;
    NmeaDecoding d;
    std::size_t i = 0;
    const std::uint64_t before = HeapAllocations();
    for (auto _ : state) {
        benchmark::DoNotOptimize(Gga(d, lines[i]));
        if (++i == lines.size()) i = 0;
    }
    ReportAllocations(state, before, 1);
    state.SetItemsProcessed(state.iterations());
}
BENCHMARK(BM_DecodeGga);

void BM_DecodeRmc(benchmark::State& state) {
    const auto& lines = LogSentences().rmc;
    NmeaDecoding d;
    // Run before the count starts, so the allocations of this GGA stay out of the RMC figure.
    d.Gga(kSampleGga);
    std::size_t i = 0;
    const std::uint64_t before = HeapAllocations();
    for (auto _ : state) {
        // Without the reset, each iteration would shift the hour left by the one before.
        d.state.utcHour = 12;  // the RMC makes the hour local in place
        benchmark::DoNotOptimize(Rmc(d, lines[i]));
        if (++i == lines.size()) i = 0;
    }
    ReportAllocations(state, before, 1);
    state.SetItemsProcessed(state.iterations());
}
BENCHMARK(BM_DecodeRmc);

// Only the sentences each decoder accepts: the full path of a good fix.
void BM_DecodeAcceptedFix(benchmark::State& state) {
    std::vector<std::pair<Sentence, Sentence>> fixes;
    {
        NmeaDecoding probe;
        const auto& s = LogSentences();
        for (std::size_t i = 0; i < s.gga.size() && i < s.rmc.size(); ++i) {
            // Pairs are matched by position in the two lists, not by time. The RMC is decoded only
            // when its GGA was accepted, and a pair is kept only when both were.
            if (Gga(probe, s.gga[i]) && Rmc(probe, s.rmc[i])) fixes.emplace_back(s.gga[i], s.rmc[i]);
        }
    }
    // A fresh decoding, so nothing the probe accumulated carries into the measured loop.
    NmeaDecoding d;
    std::size_t i = 0;
    const std::uint64_t before = HeapAllocations();
    for (auto _ : state) {
        benchmark::DoNotOptimize(Gga(d, fixes[i].first));
        benchmark::DoNotOptimize(Rmc(d, fixes[i].second));
        if (++i == fixes.size()) i = 0;
    }
    // One iteration decodes a GGA and an RMC, so both figures are per sentence, not per fix.
    ReportAllocations(state, before, 2);
    state.SetItemsProcessed(state.iterations() * 2);  // sentences
}
BENCHMARK(BM_DecodeAcceptedFix);

}  // namespace
