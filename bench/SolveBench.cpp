// The solver as the play screen uses it, on every shipped level: the fewest
// taps worked out when a level opens, and the hint from the level's start
// and from 20 random states a player could reach by taps. Each solve runs
// in the play screen's slices; the counters give the whole solve's time
// (worst and median, milliseconds on one core) and the longest single slice,
// which is what a frame waits for.

#include <benchmark/benchmark.h>

#include <algorithm>
#include <chrono>
#include <random>
#include <vector>

#include "board/PlayState.h"
#include "board/SoilTemplates.h"
#include "data/LevelValidation.h"
#include "data/MapHandler.h"
#include "platform/Files.h"
#include "platform/Services.h"
#include "play/GameScript.h"
#include "solve/SimBoard.h"
#include "solve/Solver.h"

#ifndef TARNWELL_SOURCE_ASSETS
#define TARNWELL_SOURCE_ASSETS "assets"
#endif

namespace {

using Clock = std::chrono::steady_clock;
constexpr int kStatesPerLevel = 20;

struct Timings {
    std::vector<double> solves;  // ms, one per solve
    double worstSlice = 0;       // ms
    int settled = 0;             // answers given before they were proven the fewest
};

void timeSolve(const tw::solve::SolveRequest& request, Timings& out, const tw::solve::SolveOptions& options = {}) {
    const auto slice = std::chrono::microseconds(tw::GameScript::kSolveSliceMicros);
    tw::solve::Solver solver(request, options);
    double total = 0;
    for (bool done = false; !done;) {
        const auto t0 = Clock::now();
        done = solver.step(tw::solve::Deadline::in(slice));
        const double ms = std::chrono::duration<double, std::milli>(Clock::now() - t0).count();
        total += ms;
        out.worstSlice = std::max(out.worstSlice, ms);
    }
    out.solves.push_back(total);
    if (solver.result().gaveUp) ++out.settled;
}

// A board after a few random taps, as the player leaves it between frames;
// never a won one (the hint has nothing to say there).
bool randomState(int level, std::mt19937& rng, tw::solve::SolveRequest& out) {
    tw::solve::SimBoard sim;
    if (!sim.build(level)) return false;
    sim.flow.rebuildFlow();
    std::vector<int> tappable;
    for (int c = 0; c < tw::kCellCount; ++c) {
        const tw::Soil& s = *sim.flow.soilList[static_cast<std::size_t>(c)];
        if (s.node().isShown() && (s.isEnd || s.soilID != 0)) tappable.push_back(c);
    }
    if (tappable.empty()) return false;
    const int taps = std::uniform_int_distribution<int>(1, 16)(rng);
    for (int t = 0; t < taps; ++t) {
        const int c = tappable[std::uniform_int_distribution<std::size_t>(0, tappable.size() - 1)(rng)];
        sim.flow.soilList[static_cast<std::size_t>(c)]->rotate();
        if (sim.flow.rebuildFlow()) return false;
    }
    out = {};
    out.level = level;
    out.state = tw::BoardSnapshot::of(sim.flow);
    out.movesLeft = tw::PlayState::hasRotateCount ? tw::PlayState::rotateCount : -1;
    return true;
}

double median(std::vector<double> v) {
    std::sort(v.begin(), v.end());
    return v.empty() ? 0 : v[v.size() / 2];
}

void report(benchmark::State& state, const Timings& t) {
    state.counters["worst_ms"] = *std::max_element(t.solves.begin(), t.solves.end());
    state.counters["median_ms"] = median(t.solves);
    state.counters["worst_slice_ms"] = t.worstSlice;
    state.counters["solves"] = static_cast<double>(t.solves.size());
    state.counters["settled"] = t.settled;
    state.counters["over_150ms"] =
        static_cast<double>(std::count_if(t.solves.begin(), t.solves.end(), [](double ms) { return ms > 150; }));
}

template <class Each>
void overShippedLevels(Each each) {
    tw::DiskFiles files("bench-data-unused", TARNWELL_SOURCE_ASSETS);
    tw::MemoryLog log;
    for (int section = 1; section <= 4; ++section) {
        tw::MapHandler(static_cast<int>(tw::soilTemplates().size())).load(section, files, log);
        for (int level = 0; level < tw::kLevelsPerSection; ++level) each(level);
    }
}

void BM_FewestTapsAtLevelOpen(benchmark::State& state) {
    for (auto _ : state) {
        Timings t;
        overShippedLevels([&](int level) {
            tw::solve::SolveRequest r;
            r.level = level;
            timeSolve(r, t);
        });
        report(state, t);
    }
}
BENCHMARK(BM_FewestTapsAtLevelOpen)->Iterations(1)->Unit(benchmark::kMillisecond);

void BM_HintFromStartAndReachableStates(benchmark::State& state) {
    for (auto _ : state) {
        Timings t;
        std::mt19937 rng(20261223);
        overShippedLevels([&](int level) {
            tw::solve::SolveRequest start;
            start.level = level;
            // What the play screen knows by then: the fewest taps' answer.
            const auto options = tw::GameScript::hintOptions(tw::solve::solve(start).taps);
            timeSolve(start, t, options);
            for (int k = 0, tries = 0; k < kStatesPerLevel && tries < 200; ++tries) {
                tw::solve::SolveRequest r;
                if (!randomState(level, rng, r)) continue;
                timeSolve(r, t, options);
                ++k;
            }
        });
        report(state, t);
    }
}
BENCHMARK(BM_HintFromStartAndReachableStates)->Iterations(1)->Unit(benchmark::kMillisecond);

}  // namespace
