// Grading levels as the generator does for every candidate, on a phone: one
// shipped level should grade in 30 ms or less (the median over the 120),
// with the worst level not far behind.

#include <benchmark/benchmark.h>

#include <algorithm>
#include <chrono>
#include <string>
#include <vector>

#include "data/LevelValidation.h"
#include "design/Grade.h"
#include "design/LevelDoc.h"
#include "ShippedLevels.h"

namespace {

using tw::bench::Shipped;
using tw::bench::shippedLevels;

// Every shipped level graded once a repetition, each timed on its own: the
// median and the worst level's time in milliseconds, and which level that was.
void BM_GradeShippedLevels(benchmark::State& state) {
    const auto& levels = shippedLevels();
    std::vector<double> ms;
    std::string worst;
    for (auto _ : state) {
        ms.clear();
        double worstMs = 0;
        for (const Shipped& level : levels) {
            std::string error;
            if (!tw::design::loadLevelText(level.text, level.name, &error)) {
                state.SkipWithError(error.c_str());
                return;
            }
            const auto start = std::chrono::steady_clock::now();
            const tw::design::Grade g = tw::design::grade();
            const double took =
                std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - start).count();
            benchmark::DoNotOptimize(g.insight);
            if (!g.solvable) {
                state.SkipWithError(("cannot solve " + level.name).c_str());
                return;
            }
            ms.push_back(took);
            if (took > worstMs) {
                worstMs = took;
                worst = level.name;
            }
        }
    }
    std::sort(ms.begin(), ms.end());
    state.counters["median_ms"] = ms[ms.size() / 2];
    state.counters["worst_ms"] = ms.back();
    state.SetLabel("worst " + worst);
}
BENCHMARK(BM_GradeShippedLevels)->Unit(benchmark::kMillisecond)->Iterations(1)->Repetitions(3);

}  // namespace
