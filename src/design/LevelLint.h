#pragma once
// The linter's findings about a level: what makes it unfit to ship (errors)
// and what a maker may want to change (warnings). levelcheck's lint and the
// level editor's verdict both say them, each naming cells in its own words.

#include <functional>
#include <string>
#include <vector>

#include "solve/Solver.h"

#include "solve/Solver.h"

namespace tw::design {

struct LintFinding {
    bool warning = false;
    std::string text;
};

/// Names cell `i` in a message: "cell 12" for level makers' files, "row 3,
/// column 3" for a player in the editor.
using CellNamer = std::function<std::string(int)>;

/// "cell " + i: the level document's own numbering.
std::string cellNumber(int i);

/// The slack a move limit needs over the fewest taps so that one turn too
/// many of any tile of `answer` on catalogue entry 0 still leaves a win: the
/// longest turning period among the tiles it turns.
int overshootNeed(const std::vector<int>& answer);

/// Everything the linter has to say about catalogue entry 0 as it is built.
/// Leaves catalogue entry 0 loaded with the level.
/// `answer`, when given, is a solve of it already made ignoring its move
/// limit; `ruleChecks` false leaves out the warnings about rules that do not
/// matter, each a solve of a changed level.
std::vector<LintFinding> lintLoaded(const CellNamer& name = cellNumber, const solve::SolveResult* answer = nullptr,
                                    bool ruleChecks = true);

}  // namespace tw::design
