// Solving every shipped level, as the level makers' check does before a
// release: all 120 together should take well under ten seconds.

#include <benchmark/benchmark.h>

#include <string>

#include "data/LevelValidation.h"
#include "tools/levelcheck/LevelFile.h"
#include "tools/levelcheck/SolveCore.h"

namespace {

void BM_SolveShippedSet(benchmark::State& state) {
    for (auto _ : state) {
        int taps = 0;
        for (int section = 1; section <= tw::kSectionCount; ++section)
            for (int level = 1; level <= tw::kLevelsPerSection; ++level) {
                const std::string path = std::string(TARNWELL_LEVELS) + "/lv" + std::to_string(section) + "_" +
                                         std::to_string(level);
                std::string error;
                if (!tw::levelcheck::loadLevelFile(path, &error)) {
                    // SkipWithError only marks the run as failed; the return is what keeps the
                    // remaining levels from being loaded and solved.
                    state.SkipWithError(error.c_str());
                    return;
                }
                // Takes no argument: it works on the level loadLevelFile has just loaded, so the
                // load must succeed first.
                const tw::levelcheck::SolveResult r = tw::levelcheck::solveLoaded();
                if (!r.solvable) {
                    state.SkipWithError(("cannot solve " + path).c_str());
                    return;
                }
                taps += r.minTaps;
            }
        // Gives the sum a use, so the compiler cannot discard it as a dead value.
        benchmark::DoNotOptimize(taps);
    }
}
// One iteration is a pass over the whole set, file reading included; the three repetitions are
// reported only as aggregates such as mean and median.
BENCHMARK(BM_SolveShippedSet)->Unit(benchmark::kMillisecond)->Iterations(1)->Repetitions(3)->ReportAggregatesOnly(true);

}  // namespace
