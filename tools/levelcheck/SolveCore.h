#pragma once
// The solver and the linter behind `levelcheck solve` and `levelcheck lint`,
// working on the level that loadLevelFile made catalogue entry 0, from the
// board as it is built. The solving itself is the game's own.

#include <string>
#include <vector>

#include "design/Grade.h"
#include "design/LevelLint.h"
#include "design/Limits.h"
#include "solve/Solver.h"

namespace tw::levelcheck {

using solve::SolveOptions;
using solve::SolveResult;

/// Solves catalogue entry 0: the fewest taps whose replay through the game's
/// own tap handler and per-frame rebuild wins the level.
SolveResult solveLoaded(const SolveOptions& options = {});

/// Replays `taps` on a fresh board: one rebuild after building, then a tap and
/// a rebuild per cell. Returns the number of taps after which the level was
/// first solved, or -1 when it never was.
int replayTaps(const std::vector<int>& taps);

// The count of winning turn sets lives with the difficulty model, which
// the generator shares.
using design::countWinningTurnSets;

// The linter's findings live with the difficulty model, which the level
// editor shares.
using Finding = design::LintFinding;

/// Everything the linter has to say about the level at `path`.
std::vector<Finding> lintFile(const std::string& path);

// The limits the linter accepts, shared with the difficulty model and the
// generator.
using design::maxMoveMargin;
using design::minTimeLimit;

}  // namespace tw::levelcheck
