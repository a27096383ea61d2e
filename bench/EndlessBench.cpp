// An endless puzzle as the game makes it when the player taps a
// difficulty: 200 seeds a difficulty, each timed on its own, reported as
// the median and the worst (goals: 200 ms and 1 s), and the share of
// puzzles whose insight score, graded afresh, lies in the difficulty's
// band (goal: 95 per cent).

#include <benchmark/benchmark.h>

#include <algorithm>
#include <chrono>
#include <vector>

#include "design/Endless.h"

namespace {

void BM_EndlessLevel(benchmark::State& state) {
    const int difficulty = static_cast<int>(state.range(0));
    const tw::design::LevelSpec spec = tw::design::endlessSpec(difficulty);
    std::vector<double> ms;
    int failed = 0, inBand = 0, movedOn = 0, made = 0, insight = 0, loss = 0;
    for (auto _ : state) {
        ms.clear();
        failed = inBand = movedOn = made = insight = loss = 0;
        for (std::uint64_t seed = 1; seed <= 200; ++seed) {
            std::uint64_t used = 0;
            const auto start = std::chrono::steady_clock::now();
            const auto level = tw::design::endlessLevel(difficulty, seed, &used);
            ms.push_back(std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - start).count());
            if (!level) {
                ++failed;
                continue;
            }
            // The generator leaves the puzzle loaded: grade it as a level
            // maker's report would, not by the generator's own figures.
            const tw::design::Grade g = tw::design::grade();
            ++made;
            movedOn += used != seed ? 1 : 0;
            inBand += g.insight >= spec.insightLo && g.insight <= spec.insightHi ? 1 : 0;
            insight += g.insight;
            loss += g.lossPercent();
        }
    }
    std::sort(ms.begin(), ms.end());
    state.counters["median_ms"] = ms[ms.size() / 2];
    state.counters["worst_ms"] = ms.back();
    state.counters["failed"] = failed;
    state.counters["next_seed"] = movedOn;
    state.counters["in_band_pct"] = made > 0 ? 100.0 * inBand / made : 0.0;
    state.counters["insight_mean"] = made > 0 ? static_cast<double>(insight) / made : 0.0;
    state.counters["loss_mean"] = made > 0 ? static_cast<double>(loss) / made : 0.0;
}
BENCHMARK(BM_EndlessLevel)
    ->DenseRange(0, tw::design::kDifficultyCount - 1)
    ->Iterations(1)
    ->Unit(benchmark::kMillisecond);

}  // namespace
