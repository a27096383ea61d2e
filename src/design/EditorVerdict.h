#pragma once
// What the level editor tells a maker after each edit: whether the level
// can be won and, if not, why in a player's words; its fewest taps and
// winning arrangements; the difficulty model's figures; the linter's
// findings; and a move limit that survives a slip.

#include <string>
#include <vector>

#include "design/Grade.h"
#include "design/LevelDoc.h"
#include "design/LevelLint.h"

namespace tw::design {

struct EditorVerdict {
  bool solvable = false; // can be won within its move limit
  std::string why; // when not: the reason, naming the cell by row and column
  Grade grade;     // fewest taps, arrangements, insight, deduction, loss rates
  int suggestedLimit =
      0; // an overshoot-safe move limit; 0 when the level cannot be won
  std::vector<LintFinding> findings;
};

/// The verdict on `level`. Leaves catalogue entry 0 loaded with it.
EditorVerdict verdictOf(const LevelDoc &level);

/// The move limit Suggest limit sets for a level of `fewestTaps` taps whose
/// answer needs `overshootNeed` taps of slack: one turn too many of any tile
/// of the answer still leaves a win, and it stays within the linter's margin.
int suggestedMoveLimit(int fewestTaps, int overshootNeed);

/// The deduction's verdict in a player's words.
std::string deductionText(Deduced how);

} // namespace tw::design
