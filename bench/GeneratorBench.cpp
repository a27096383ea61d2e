// One level to a target band from a seed, as the lead remakes the shipped
// set and daily play makes its level: 200 seeds a section, each timed on
// its own, reported as the median and the worst (goals: 200 ms and 1 s).
// The levels asked for are the set's own: one winning arrangement,
// deduction without search, no labour, and the local-fix player losing
// in 40 to 100 per cent of its plays.

#include <benchmark/benchmark.h>

#include <algorithm>
#include <chrono>
#include <string>
#include <vector>

#include "design/Generator.h"

namespace {

void generateKind(benchmark::State& state, const std::string& kind) {
    const int section = static_cast<int>(state.range(0));
    tw::design::LevelSpec spec = *tw::design::kindSpec(kind, section);
    spec.maxArrangements = 1;
    spec.noSearch = true;
    spec.noLabour = true;
    spec.lossLo = 40;
    spec.lossHi = 100;
    std::vector<double> ms;
    std::vector<int> loss;
    int failed = 0, tries = 0;
    for (auto _ : state) {
        ms.clear();
        loss.clear();
        failed = tries = 0;
        for (std::uint64_t seed = 1; seed <= 200; ++seed) {
            const auto start = std::chrono::steady_clock::now();
            const auto made = tw::design::generate(spec, seed);
            ms.push_back(std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - start).count());
            if (!made) {
                ++failed;
                continue;
            }
            tries += made->tries;
            loss.push_back(made->grade.lossPercent());
        }
    }
    std::sort(ms.begin(), ms.end());
    std::sort(loss.begin(), loss.end());
    state.counters["median_ms"] = ms[ms.size() / 2];
    state.counters["worst_ms"] = ms.back();
    state.counters["failed"] = failed;
    state.counters["tries_per_level"] = loss.empty() ? 0.0 : static_cast<double>(tries) / static_cast<double>(loss.size());
    if (!loss.empty()) {
        state.counters["loss_min"] = loss.front();
        state.counters["loss_median"] = loss[loss.size() / 2];
        state.counters["loss_max"] = loss.back();
    }
}

void BM_GenerateSection(benchmark::State& state) { generateKind(state, "section"); }
BENCHMARK(BM_GenerateSection)->DenseRange(1, 4)->Iterations(1)->Unit(benchmark::kMillisecond);

void BM_GenerateCombined(benchmark::State& state) { generateKind(state, "combined"); }
BENCHMARK(BM_GenerateCombined)->DenseRange(3, 4)->Iterations(1)->Unit(benchmark::kMillisecond);

}  // namespace
