#pragma once
// The linter's findings about a level: what makes it unfit to ship (errors)
// and what a maker may want to change (warnings). levelcheck's lint and the
// level editor's verdict both say them, each naming cells in its own words.

#include <functional>
#include <string>
#include <vector>

#include "design/LevelDoc.h"
#include "solve/Deadline.h"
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

/// The linter's findings as lintLoaded() gives them, in steps: the quick
/// checks at once, then each rule check (a solve of a changed level) a step
/// of its own, so the level editor on the web page lints between frames.
/// Catalogue entry 0 must stay loaded with the level until it is done.
class Linting {
public:
    Linting(const CellNamer& name, const solve::SolveResult* answer, bool ruleChecks);
    /// Works on until the findings are all in or the deadline has passed;
    /// returns whether they are.
    bool step(const solve::Deadline& deadline = {});
    const std::vector<LintFinding>& findings() const { return out_; }

private:
    CellNamer name_;
    std::vector<LintFinding> out_;
    int rule_ = -1;  // the next rule check; -1 when none is left
    LevelDoc level_;
    std::vector<int> islandCells_;
    int fewest_ = 0, budget_ = 0, need_ = 0;
};

}  // namespace tw::design
