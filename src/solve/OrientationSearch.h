#pragma once
// The orientation search: which turn each tile should end at, found depth
// first along the water and cheapest first by iterative deepening on the
// total taps. Its own stack rather than recursion, so the search can stop at
// any node and go on in a later frame.

#include <algorithm>
#include <cstdint>
#include <utility>
#include <vector>

#include "solve/BoardModel.h"
#include "solve/Deadline.h"

namespace tw::solve {

class OrientationSearch {
public:
    enum class Status {
        Paused,     // the deadline came; advance again to go on
        Candidate,  // order() and turns() solve the board; advance again for the next
        Exhausted,  // no orientation within the cost limit is left
        GaveUp,     // the node budget ran out
    };

    enum class Mode {
        // Trees of growing cost bounds: candidates come cheapest first, and
        // among equally cheap ones always in the same order.
        Deepening,
        // One tree under the cheapest answer so far (tighten() after each):
        // the cheapest answer in far fewer nodes when it costs many taps
        // more than the bound says, as on a board a player has scrambled.
        BranchAndBound,
    };

    /// Searches `flow` (a board that stands alone, whose tiles the search
    /// turns) for orientations costing at most `maxCost` taps.
    OrientationSearch(BoardFlow& flow, const BoardModel& model, int maxCost, std::uint64_t nodeBudget,
                      Mode mode = Mode::Deepening);

    /// From here on, only candidates costing at most `maxCost` taps.
    void tighten(int maxCost) {
        cap_ = std::min(cap_, maxCost);
        if (bound_ >= 0) bound_ = std::min(bound_, maxCost);
    }

    /// Searches on until the next candidate, the end, or the deadline.
    Status advance(const Deadline& deadline);

    std::uint64_t nodes() const { return nodes_; }
    /// The tiles in the order the search decided them.
    const std::vector<int>& order() const { return order_; }
    /// Each tile's turn in the candidate.
    const std::array<int, kCells>& turns() const { return turn_; }

private:
    enum class Visit { Dead, Candidate, Branched };
    struct Frame {
        int tile;
        int k;     // taps on it in the branch being searched
        int cost;  // taps before it
    };

    void rankByDistance();
    void closure(CellSet& reached, std::vector<int>& frontier) const;
    // What water carries along: clean, fouled by a pump, or clean straight
    // from a purifier (which washes a pump's colour out).
    enum class Tint { Clean, Dirty, Rinsed };
    static constexpr int kTints = 3;
    // The states (cell, entry side, tint), then two for "water has reached
    // a door": clean and fouled.
    static constexpr int kHubs = kCells * 6 * kTints;

    int lowerBound();
    // The steps of the bound: a cheapest-path search over (cell, entry side,
    // tint) from the water sources.
    void seedBound();
    void spreadBound(std::array<int, kCells>& best);
    int boundFromSprouts(const std::array<int, kCells>& best) const;
    Tint tintLeaving(int c, Tint in) const;
    static int stateOf(int c, int e, Tint tint);
    static int hubOf(Tint tint);
    void relax(int state, int d);
    void leave(int c, int x, int d, Tint tint);
    void openDoor(int door, int base, Tint hub);
    int enterCost(int c, int e) const;
    int passCost(int c, int e, int x) const;

    bool startTree();
    Visit visit(int cost);
    bool nextBranch();
    int pickTile(const std::vector<int>& frontier) const;
    void resetLasting();
    bool evaluate();

    BoardFlow& flow_;
    const BoardModel& model_;
    const int maxCost_;
    const std::uint64_t nodeBudget_;
    const Mode mode_;
    std::array<int, kCells> turn_{};
    CellSet decided_{};
    std::array<int, kCells> initPol_{};
    CellSet initWater_{};
    std::array<int, kCells> own_{};
    std::array<int, kCells> rank_{};
    std::array<int, kHubs + 2> dist_{};
    std::vector<std::pair<int, int>> heap_;
    std::vector<int> order_;
    std::vector<Frame> stack_;
    int bound_ = -1;        // -1 before the first tree
    int cap_ = kInf;        // the most a candidate may cost, as tightened
    int nextBound_ = kInf;  // the least cost the tree being searched cut off
    int pendingCost_ = -1;  // the cost of the node to visit next, -1 for none
    std::uint64_t nodes_ = 0;
};

}  // namespace tw::solve
