/*
 * Tests a rule by changing the level so that the rule is gone or simpler, solving the result and
 * seeing whether the player could still win. The solver works on whatever is loaded as catalogue
 * entry 0, so every test loads its changed copy first and puts the real level back before it
 * returns. pollutedWaterThroughDoors() differs: it changes no level, but plays an answer through
 * on the one already loaded.
 */
#include "design/RuleMeasures.h"

#include "data/LevelValidation.h"
#include "solve/SimBoard.h"
#include "solve/Solver.h"

namespace tw::design {

namespace {

// The ids below this one, 1 to 4, clean a single colour each, so the loops over colours stop short
// of it.
constexpr int kWaterPurifier = 5;

void reload(const LevelDoc& level, const std::string& name) { loadLevel(level, name); }

// A door holding a pump of its own does not count, only one that polluted water has reached.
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
    // The real level must be loaded again by now, because the replay runs on it. A clean level
    // with no answer counts as pollution mattering, and there are then no taps to replay.
    return !r.solvable || solve::replayTaps(solve::SolveRequest{}, r.taps) < 0;
}

namespace {

// Whether any answer within `budget` taps wins the level with the water
// purifiers at `cells` made purifiers of `colour`.
bool winsWithColour(const LevelDoc& level, const std::string& name, const std::vector<std::size_t>& cells, int colour,
                    int budget) {
    LevelDoc single = level;
    for (std::size_t cell : cells) {
        single.cells[cell].purifierID = colour;
        single.cells[cell].hasPurifier = true;
    }
    reload(single, name);
    solve::SolveOptions options;
    options.moveLimit = budget;
    return solve::solve(solve::SolveRequest{}, options).solvable;
}

std::vector<std::size_t> waterPurifierCells(const LevelDoc& level) {
    std::vector<std::size_t> cells;
    for (std::size_t cell = 0; cell < level.cells.size(); ++cell)
        if (level.cells[cell].purifierID == kWaterPurifier) cells.push_back(cell);
    return cells;
}

}  // namespace

bool waterPurifierMatters(const LevelDoc& level, const std::string& name, int budget) {
    // Without water purifiers the answer is false and no solve is made. Otherwise the first colour
    // that wins settles it, so only a true result costs all four solves.
    bool matters = !waterPurifierCells(level).empty();
    for (int colour = 1; colour < kWaterPurifier && matters; ++colour)
        if (waterPurifierColourWins(level, name, colour, budget)) matters = false;
    reload(level, name);
    return matters;
}

bool waterPurifierColourWins(const LevelDoc& level, const std::string& name, int colour, int budget) {
    const bool wins = winsWithColour(level, name, waterPurifierCells(level), colour, budget);
    reload(level, name);
    return wins;
}

int waterPurifiersOneColourReplaces(const LevelDoc& level, const std::string& name, int budget) {
    int replaceable = 0;
    for (std::size_t cell : waterPurifierCells(level)) {
        for (int colour = 1; colour < kWaterPurifier; ++colour)
            if (winsWithColour(level, name, {cell}, colour, budget)) {
                ++replaceable;
                // One colour is enough: a purifier that both 2 and 3 could replace still counts
                // once.
                break;
            }
    }
    reload(level, name);
    return replaceable;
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
    // Looked at before the first tap too, since a door may hold polluted water at the start.
    bool polluted = pollutedDoor(sim.flow);
    for (int c : answer) {
        sim.flow.soilList[static_cast<std::size_t>(c)]->rotate();
        sim.flow.rebuildFlow();
        polluted = polluted || pollutedDoor(sim.flow);
    }
    return polluted;
}

}  // namespace tw::design
