// GeoDistance per call, over a walk of small steps as a track sum makes them.
#include <benchmark/benchmark.h>

#include <vector>

#include "geo/distance.h"

namespace {

void BM_GeoDistance(benchmark::State& state) {
    std::vector<double> lon, lat;
    std::vector<float> alt;
    for (int i = 0; i < 1024; ++i) {
        lon.push_back(126.95 + i * 0.00013);
        lat.push_back(37.55 + (i % 7) * 0.00011);
        alt.push_back(545.0f + static_cast<float>(i % 13));
    }
    std::size_t i = 0;
    for (auto _ : state) {
        const std::size_t j = (i + 1) & 1023;
        benchmark::DoNotOptimize(GeoDistance(lon[i], lon[j], lat[i], lat[j], alt[i], alt[j]));
        i = j;
    }
    state.SetItemsProcessed(state.iterations());
}
BENCHMARK(BM_GeoDistance);

}  // namespace
