// One level to a target band from a seed, as the lead remakes the shipped
// set and daily play makes its level: 200 seeds a section, each timed on
// its own, reported as the median and the worst (goals: 200 ms and 1 s).

#include <benchmark/benchmark.h>

#include <algorithm>
#include <chrono>
#include <vector>

#include "design/Generator.h"

namespace {

void BM_GenerateSection(benchmark::State& state) {
    const int section = static_cast<int>(state.range(0));
    const tw::design::LevelSpec spec = tw::design::sectionSpec(section);
    std::vector<double> ms;
    int failed = 0, tries = 0;
    for (auto _ : state) {
        ms.clear();
        failed = tries = 0;
        for (std::uint64_t seed = 1; seed <= 200; ++seed) {
            const auto start = std::chrono::steady_clock::now();
            const auto made = tw::design::generate(spec, seed);
            ms.push_back(std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - start).count());
            if (!made) ++failed;
            else tries += made->tries;
        }
    }
    std::sort(ms.begin(), ms.end());
    state.counters["median_ms"] = ms[ms.size() / 2];
    state.counters["worst_ms"] = ms.back();
    state.counters["failed"] = failed;
    state.counters["tries_per_level"] = static_cast<double>(tries) / static_cast<double>(ms.size() - failed);
}
BENCHMARK(BM_GenerateSection)->DenseRange(1, 4)->Iterations(1)->Unit(benchmark::kMillisecond);

}  // namespace
