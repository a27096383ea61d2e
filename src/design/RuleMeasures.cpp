#include "design/RuleMeasures.h"

#include "data/LevelValidation.h"
#include "solve/SimBoard.h"
#include "solve/Solver.h"

namespace tw::design {

namespace {

constexpr int kWaterPurifier = 5;

void reload(const LevelDoc& level, const std::string& name) { loadLevel(level, name); }

bool pollutedDoor(const BoardFlow& flow) {
    for (const Soil* t : flow.soilList)
        if (t->soilID == kDoorTemplate && t->hasWater && t->polutionID != 0 && !t->hasPolution) return true;
    return false;
}

}  // namespace

bool pollutionMatters(const LevelDoc& level, const std::string& name) {
    LevelDoc clean = level;
    for (LevelCell& c : clean.cells) {
        c.hasPolution = false;
        c.polutionID = 0;
    }
    reload(clean, name);
    solve::SolveOptions options;
    options.ignoreMoveLimit = true;
    const solve::SolveResult r = solve::solve(solve::SolveRequest{}, options);
    reload(level, name);
    return !r.solvable || solve::replayTaps(solve::SolveRequest{}, r.taps) < 0;
}

// A tile takes in water from the first neighbour that reaches it, so one
// water purifier alone only ever cleans one colour: it matters where two of
// them clean two colours.
bool waterPurifierMatters(const LevelDoc& level, const std::string& name, const std::vector<int>& answer) {
    bool matters = true;
    for (int colour = 1; colour < kWaterPurifier && matters; ++colour) {
        LevelDoc single = level;
        for (LevelCell& c : single.cells)
            if (c.purifierID == kWaterPurifier) {
                c.purifierID = colour;
                c.hasPurifier = true;
            }
        reload(single, name);
        if (solve::replayTaps(solve::SolveRequest{}, answer) >= 0) matters = false;
    }
    reload(level, name);
    return matters;
}

bool doorsNeeded(const LevelDoc& level, const std::string& name, int budget) {
    LevelDoc stones = level;
    for (LevelCell& c : stones.cells)
        if (c.soilID == kDoorTemplate) c = LevelCell{kStoneTemplate};
    reload(stones, name);
    solve::SolveOptions options;
    options.moveLimit = budget;
    const solve::SolveResult r = solve::solve(solve::SolveRequest{}, options);
    reload(level, name);
    return !r.solvable;
}

bool pollutedWaterThroughDoors(const std::vector<int>& answer) {
    solve::SimBoard sim;
    if (!sim.build()) return false;
    PlayState::hasRotateCount = false;
    sim.flow.rebuildFlow();
    bool polluted = pollutedDoor(sim.flow);
    for (int c : answer) {
        sim.flow.soilList[static_cast<std::size_t>(c)]->rotate();
        sim.flow.rebuildFlow();
        polluted = polluted || pollutedDoor(sim.flow);
    }
    return polluted;
}

}  // namespace tw::design
