#pragma once
// The solver and the linter behind `levelcheck solve` and `levelcheck lint`,
// working on the level that loadLevelFile made catalogue entry 0. The level
// generator calls them directly.

#include <cstdint>
#include <string>
#include <vector>

namespace tw::levelcheck {

struct SolveOptions {
    /// Taps allowed; 0 means the level's own move limit (or none).
    int moveLimit = 0;
    /// Ignore the level's move limit (the linter compares it to the answer).
    bool ignoreMoveLimit = false;
    /// Where a search without a move limit gives up.
    int maxTaps = 60;
    /// Search nodes before the search gives up and says so.
    std::uint64_t nodeBudget = 40000000;
    /// States of the tap-by-tap search run where lasting effects can occur.
    std::size_t replayStateCap = 200000;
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

/// Solves catalogue entry 0: the fewest taps whose replay through the game's
/// own tap handler and per-frame rebuild wins the level.
SolveResult solveLoaded(const SolveOptions& options = {});

/// Replays `taps` on a fresh board: one rebuild after building, then a tap and
/// a rebuild per cell. Returns the number of taps after which the level was
/// first solved, or -1 when it never was.
int replayTaps(const std::vector<int>& taps);

/// Counts the sets of final turns that solve catalogue entry 0 at a cost of
/// at most `budget` taps, stopping at `cap`. Sets `capped` when the count
/// stopped at the cap or the search ran out of nodes before it was done.
int countWinningTurnSets(int budget, int cap, bool* capped);

struct Finding {
    bool warning = false;
    std::string text;
};

/// Everything the linter has to say about the level at `path`.
std::vector<Finding> lintFile(const std::string& path);

/// The move limit margin the linter accepts above the fewest taps.
/// Six taps at least, so that a limit can allow one turn too many of any tile.
inline int maxMoveMargin(int minTaps) { return minTaps / 2 > 6 ? minTaps / 2 : 6; }
/// The shortest time limit the linter accepts, in seconds.
inline int minTimeLimit(int minTaps) { return 2 * minTaps + 10; }

}  // namespace tw::levelcheck
