// One frame's rebuild of the water on a busy board: every usable cell holds
// a channel tile, with three springs, three pumps of different colours,
// three purifiers and three doors. The play screen pays this every frame.

#include <benchmark/benchmark.h>

#include <memory>
#include <string>

#include "board/SoilTemplates.h"
#include "data/LevelValidation.h"
#include "data/MapHandler.h"
#include "design/LevelDoc.h"
#include "flow/BoardFlow.h"

namespace {

// The busy level. The turns were chosen so that water reaches all 33 tiles
// and pollution most of them; the benchmark checks that it still does.
std::string busyLevel() {
    const int channels[] = {9, 10, 11, 5, 7, 8, 6};  // crossings, fans, hooks, stars, branches
    const std::string turns = "02211100010234013100000000130500000";
    tw::design::LevelDoc level;
    for (int i = 0; i < tw::kCellCount; ++i) {
        int soil = channels[i % 7];
        bool water = false, pump = false, purifier = false;
        int pumpColour = 0, purifierCode = 0;
        switch (i) {
            case 2: case 16: case 30: soil = 12; water = true; break;  // springs
            case 8: case 20: case 34: soil = 14; break;                // doors
            case 31: case 33: soil = 0; break;                         // never used
            case 6: pump = true; pumpColour = 2; break;
            case 18: pump = true; pumpColour = 3; break;
            case 26: pump = true; pumpColour = 4; break;
            case 11: purifier = true; purifierCode = 2; break;
            case 12: purifier = true; purifierCode = 5; break;
            case 22: purifier = true; purifierCode = 3; break;
            default: break;
        }
        level.cells[static_cast<std::size_t>(i)] = {soil, turns[i] - '0', water, false, purifier, purifierCode, pump, pumpColour};
    }
    return tw::design::levelText(level);
}

// The frame's rebuild of the busy board, stopping once a pass changes
// nothing (as the game runs it) or running all six passes (as it used to).
void rebuildBusyBoard(benchmark::State& state, tw::BoardFlow::Passes passes) {
    std::string why;
    auto doc = tw::parseLevel(busyLevel(), "busy", static_cast<int>(tw::soilTemplates().size()), &why);
    if (!doc) {
        state.SkipWithError(why.c_str());
        return;
    }
    tw::MapHandler::jsonMapList.assign(tw::kLevelsPerSection, tw::CatalogueEntry{});
    tw::MapHandler::jsonMapList[0].doc = std::make_shared<const tw::JsonDocument>(std::move(*doc));
    tw::Node root("board");
    tw::BoardFlow flow;
    flow.setBoardNode(root);
    if (!flow.buildLevel(0)) {
        state.SkipWithError("the busy level did not build");
        return;
    }

    flow.rebuildFlow(passes);
    int wet = 0, polluted = 0;
    for (const tw::Soil* t : flow.soilList) {
        wet += t->hasWater ? 1 : 0;
        polluted += t->hasWater && t->polutionID != 0 ? 1 : 0;
    }
    // A board that carries little water would measure little work.
    if (wet < 20 || polluted < 5 || flow.stopFan) {
        state.SkipWithError("the busy board no longer carries water and pollution widely");
        return;
    }

    for (auto _ : state) benchmark::DoNotOptimize(flow.rebuildFlow(passes));
    state.counters["wet"] = wet;
    state.counters["polluted"] = polluted;
    state.counters["passes"] = flow.passesRun;
}

void BM_RebuildFlow(benchmark::State& state) { rebuildBusyBoard(state, tw::BoardFlow::Passes::untilSettled); }
BENCHMARK(BM_RebuildFlow)->Unit(benchmark::kMicrosecond);

void BM_RebuildFlowAllPasses(benchmark::State& state) { rebuildBusyBoard(state, tw::BoardFlow::Passes::all); }
BENCHMARK(BM_RebuildFlowAllPasses)->Unit(benchmark::kMicrosecond);

}  // namespace
