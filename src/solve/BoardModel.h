#pragma once
// What the solver and the level makers' linter know about a board: for every
// cell, which sides its tile can open at which cost in taps. Built from a
// board as it stands, so water an end tile already holds counts as a source
// and a locked tile is as fixed as a water source.

#include <array>
#include <string>
#include <vector>

#include "data/LevelValidation.h"
#include "flow/BoardFlow.h"

namespace tw::solve {

constexpr int kCells = kCellCount;
constexpr int kInf = 1 << 20;

/// One flag per cell.
using CellSet = std::array<bool, kCells>;

struct TileModel {
    bool present = false;   // shown and has openings: takes part in the flow
    bool tappable = false;  // a tap turns it (and it is not locked)
    bool source = false;    // holds its water for good
    bool deadEnd = false;   // an end tile that is neither a sprout nor a source
    bool sprout = false;
    bool door = false;
    bool pump = false;
    bool purifier = false;
    bool stains = false;    // polluted water that enters leaves polluted by every opening
    int start = 0;          // turns as the board stands
    int period = 1;         // turns after which the shape repeats
    int mask[6] = {};       // open sides after each number of turns
    int rot[6] = {};        // fewest taps that open side e
    int pair[6][6] = {};    // fewest taps that open sides e and x together
};

struct BoardModel {
    explicit BoardModel(const BoardFlow& flow, const CellSet& locked = {});

    /// Cells that water could ever reach from the cells `from`, over tiles
    /// turned as needed one by one (an over-estimate), never through `blocked`.
    CellSet optimisticReach(const std::vector<int>& from, int blocked) const;
    /// Sprouts that no water can ever reach.
    std::vector<int> unreachableSprouts() const;
    /// Places where the board can keep an effect from frame to frame.
    std::vector<std::string> lastingEffectSites() const;

    std::array<TileModel, kCells> tiles{};
    std::vector<int> doors, sprouts, sources;

private:
    void describe(const Soil& s, bool locked, TileModel& t) const;
    bool opensFrom(const TileModel& t, int side) const;
};

}  // namespace tw::solve
