// The design measures as the generator runs them, for every candidate level
// on a phone: the deduction solver and the island measure over the 120
// shipped levels. The deduction should take well under 5 ms a level.

#include <benchmark/benchmark.h>

#include <string>
#include <vector>

#include "data/LevelValidation.h"
#include "design/Deduction.h"
#include "design/Islands.h"
#include "design/LevelDoc.h"
#include "ShippedLevels.h"

namespace {

using tw::bench::Shipped;
using tw::bench::shippedLevels;

// Each level is loaded with the clock stopped, so the time is the measure's alone.
template <typename Measure>
bool overShippedSet(benchmark::State& state, Measure measure) {
    for (const Shipped& level : shippedLevels()) {
        state.PauseTiming();
        std::string error;
        const bool loaded = tw::design::loadLevelText(level.text, level.name, &error);
        state.ResumeTiming();
        if (!loaded) {
            state.SkipWithError(error.c_str());
            return false;
        }
        measure(level.name);
    }
    return true;
}

// Deduces every shipped level; the counters say how far deduction gets.
void BM_DeduceShippedSet(benchmark::State& state) {
    int alone = 0, hypotheses = 0, search = 0, decided = 0;
    for (auto _ : state) {
        alone = hypotheses = search = decided = 0;
        const bool ok = overShippedSet(state, [&](const std::string&) {
            const tw::design::DeductionResult r = tw::design::deduce();
            benchmark::DoNotOptimize(r.steps);
            alone += r.how == tw::design::Deduced::Alone ? 1 : 0;
            hypotheses += r.how == tw::design::Deduced::OneHypothesis ? 1 : 0;
            search += r.how == tw::design::Deduced::Search ? 1 : 0;
            decided += r.decided ? 1 : 0;
        });
        if (!ok) return;
    }
    state.SetItemsProcessed(state.iterations() * static_cast<int64_t>(shippedLevels().size()));
    state.counters["alone"] = alone;
    state.counters["oneHypothesis"] = hypotheses;
    state.counters["search"] = search;
    state.counters["decided"] = decided;
}
BENCHMARK(BM_DeduceShippedSet)->Unit(benchmark::kMillisecond)->Repetitions(5)->ReportAggregatesOnly(true);

// The exact island measure over every shipped level.
void BM_IslandsShippedSet(benchmark::State& state) {
    int withIslands = 0;
    for (auto _ : state) {
        withIslands = 0;
        if (!overShippedSet(state, [&](const std::string&) { withIslands += tw::design::islands().empty() ? 0 : 1; }))
            return;
    }
    state.SetItemsProcessed(state.iterations() * static_cast<int64_t>(shippedLevels().size()));
    state.counters["levelsWithIslands"] = withIslands;
}
BENCHMARK(BM_IslandsShippedSet)->Unit(benchmark::kMillisecond)->Repetitions(5)->ReportAggregatesOnly(true);

}  // namespace
