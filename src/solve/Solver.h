#pragma once
// The solver: the fewest taps that win a level from a board as it stands,
// every answer replayed through the game's own tap handler and per-frame
// rebuild before it is given. The play screen's hint and fewest-taps count
// and the level makers' levelcheck share it.
//
// A solve can run in slices: step() works until a deadline and returns, so
// the frame loop draws between slices.

#include <chrono>
#include <cstdint>
#include <memory>
#include <optional>
#include <vector>

#include "board/BoardSnapshot.h"
#include "solve/BoardModel.h"
#include "solve/Deadline.h"

namespace tw::solve {

struct SolveOptions {
    /// Taps allowed; 0 means the moves the level leaves (or no limit).
    int moveLimit = 0;
    /// Ignore the level's move limit (the linter compares it to the answer).
    bool ignoreMoveLimit = false;
    /// Where a search without a move limit gives up.
    int maxTaps = 60;
    /// Search nodes before the search gives up and says so.
    std::uint64_t nodeBudget = 40000000;
    /// States of the tap-by-tap search run where lasting effects can occur.
    std::size_t replayStateCap = 200000;
    /// Search once under the best answer so far instead of deepening: much
    /// faster from a scrambled board; among answers of the same length it
    /// may give another one than the deepening search (levelcheck's).
    bool branchAndBound = false;
    /// Once this much solving time has gone by with a verified answer in
    /// hand, settle for it (gaveUp then says it may not be the fewest);
    /// zero never settles. Without an answer the solve goes on.
    std::chrono::microseconds settleAfter{0};
    /// Taps that win the level from its start (its fewest, say). A branch
    /// and bound solve first turns every tile to where these leave it (and
    /// leaves as it stands each tile the win does not need turned); when the
    /// game's own replay wins that way, that is the answer to beat, and the
    /// one settled for if the settling time comes first.
    std::vector<int> knownAnswer;
};

/// Where a solve starts.
struct SolveRequest {
    /// The level's index in the loaded catalogue.
    int level = 0;
    /// The board as it stands, taken before its next rebuild; none for the
    /// level as it is built.
    std::optional<BoardSnapshot> state;
    /// Moves the level leaves, when it has a move limit; -1 for all of them.
    int movesLeft = -1;
    /// Tiles that stay as they are.
    CellSet locked{};
};

struct SolveResult {
    bool loaded = false;       // the board could be built
    bool solvable = false;     // a verified tap sequence exists within the limits
    bool solvedAtStart = false;
    bool gaveUp = false;       // the search ran out of its node budget
    int minTaps = 0;
    std::vector<int> taps;     // cells in tap order, replayed to a win
    int moveLimit = 0;         // the level's, 0 when none
    int timeLimit = 0;
    std::uint64_t nodes = 0;   // search nodes visited
};

class Solver {
public:
    explicit Solver(SolveRequest request, SolveOptions options = {});
    ~Solver();
    Solver(const Solver&) = delete;
    Solver& operator=(const Solver&) = delete;

    /// Works on until the answer is ready or the deadline has passed;
    /// returns whether the answer is ready. The play flags are left as they
    /// were.
    bool step(const Deadline& deadline = {});
    bool done() const;
    /// The answer, once done.
    const SolveResult& result() const { return result_; }

private:
    struct Work;
    std::unique_ptr<Work> work_;
    SolveResult result_;
};

/// Solves at once.
SolveResult solve(const SolveRequest& request, const SolveOptions& options = {});

/// Replays `taps` from the request's board: one rebuild, then a tap and a
/// rebuild per cell, within the moves left. Returns the number of taps after
/// which the level was first solved, or -1 when it never was.
int replayTaps(const SolveRequest& from, const std::vector<int>& taps);

}  // namespace tw::solve
