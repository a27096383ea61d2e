#pragma once
// What the solver and the linter know about a built board: for every cell,
// which sides its tile can open at which cost in taps.

#include <array>
#include <string>
#include <vector>

#include "flow/BoardFlow.h"

namespace tw::levelcheck {

constexpr int kCells = 35;
constexpr int kInf = 1 << 20;

struct TileModel {
    bool present = false;   // shown and has openings: takes part in the flow
    bool tappable = false;  // a tap turns it
    bool source = false;    // keeps its water from the start
    bool deadEnd = false;   // an end tile that is neither a sprout nor a source
    bool sprout = false;
    bool door = false;
    bool pump = false;
    bool purifier = false;
    int start = 0;          // turns at the start
    int period = 1;         // turns after which the shape repeats
    int mask[6] = {};       // open sides after each number of turns
    int rot[6] = {};        // fewest taps that open side e
    int pair[6][6] = {};    // fewest taps that open sides e and x together
};

struct BoardModel {
    explicit BoardModel(const BoardFlow& flow);

    /// Cells that water could ever reach from the cells `from`, over tiles
    /// turned as needed one by one (an over-estimate), never through `blocked`.
    std::array<bool, kCells> optimisticReach(const std::vector<int>& from, int blocked) const;
    /// Sprouts that no water can ever reach.
    std::vector<int> unreachableSprouts() const;
    /// Places where the board can keep an effect from frame to frame.
    std::vector<std::string> lastingEffectSites() const;

    std::array<TileModel, kCells> tiles{};
    std::vector<int> doors, sprouts, sources;
};

}  // namespace tw::levelcheck
