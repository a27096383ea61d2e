#pragma once
// What the level editor tells a maker after each edit: whether the level
// can be won and, if not, why in a player's words; its fewest taps and
// winning arrangements; the difficulty model's figures; the linter's
// findings; and a move limit that survives a slip.

#include <memory>
#include <string>
#include <vector>

#include "design/Grade.h"
#include "design/LevelDoc.h"
#include "design/LevelLint.h"
#include "solve/Deadline.h"
#include "solve/Solver.h"

namespace tw::design {

struct EditorVerdict {
    bool solvable = false;   // can be won within its move limit
    std::string why;         // when not: the reason, naming the cell by row and column
    Grade grade;             // fewest taps, arrangements, insight, deduction, loss rates
    bool exact = true;       // the fewest taps are proven (false: the solver settled for an answer in its time)
    int suggestedLimit = 0;  // an overshoot-safe move limit; 0 when the level cannot be won
    std::vector<LintFinding> findings;
};

class WhyLost;

/// The verdict on one level, worked out in steps: the solve runs in slices
/// to a deadline, as the play screen's does, then the grade stage by stage
/// (its noisy players a play at a time), or for a level that cannot be
/// won the reason, a sprout at a time; then the linter, a rule at a time. The job owns catalogue entry 0 from its first step to its
/// last: nothing else may load or build a level meanwhile.
class VerdictJob {
public:
    explicit VerdictJob(const LevelDoc& level);
    ~VerdictJob();
    VerdictJob(const VerdictJob&) = delete;
    VerdictJob& operator=(const VerdictJob&) = delete;

    /// Works on until the verdict is ready or the deadline has passed;
    /// returns whether it is ready.
    bool step(const solve::Deadline& deadline = {});
    bool done() const { return stage_ == Stage::Done; }
    /// The verdict, once done.
    const EditorVerdict& result() const { return v_; }
    const LevelDoc& level() const { return level_; }

private:
    enum class Stage { Start, Solving, Answer, Why, Grading, Lint, Done };
    void start();
    void answer();
    void lint();

    LevelDoc level_;
    EditorVerdict v_;
    Stage stage_ = Stage::Start;
    bool lasting_ = false;
    std::unique_ptr<solve::Solver> solver_;
    std::unique_ptr<Grading> grading_;
    std::unique_ptr<WhyLost> whyLost_;  // why an unwinnable level is lost
    std::unique_ptr<Linting> linting_;
};

/// The verdict on `level` at once. Leaves catalogue entry 0 loaded with it.
EditorVerdict verdictOf(const LevelDoc& level);

/// The move limit Suggest limit sets for a level of `fewestTaps` taps whose
/// answer needs `overshootNeed` taps of slack: one turn too many of any tile
/// of the answer still leaves a win, and it stays within the linter's margin.
int suggestedMoveLimit(int fewestTaps, int overshootNeed);

/// The deduction's verdict in a player's words.
std::string deductionText(Deduced how);

}  // namespace tw::design
