#include "design/EditorVerdict.h"

#include <algorithm>
#include <chrono>

#include "design/Grade.h"
#include "design/LevelEditor.h"
#include "design/Limits.h"
#include "solve/BoardModel.h"
#include "solve/SimBoard.h"
#include "solve/Solver.h"

namespace tw::design {

namespace {

const std::string kDraftName = "your level";

// The verdict comes after every edit, so its solve settles for the answer
// in hand after a moment, and gives up proving a level unwinnable after a
// few million nodes or tens of thousands of states of the tap-by-tap search
// that lasting effects call for: a maker mid-edit wants a quick word, not a
// proof.
solve::SolveOptions verdictSolve() {
    solve::SolveOptions options;
    options.ignoreMoveLimit = true;
    options.settleAfter = std::chrono::milliseconds(150);
    options.nodeBudget = 2000000;
    options.replayStateCap = 20000;
    return options;
}

}  // namespace

// Why a level the solver cannot win is lost, as a player would put it: the
// first sprout that no water reaches, or failing that the first that cannot
// be watered cleanly even with the other sprouts out of the way. Looking at
// the sprouts one by one stops after a moment of solving, the answer then
// the general one. Each sprout's solve runs in the caller's slices.
class WhyLost {
public:
    static constexpr std::chrono::milliseconds kBudget{250};

    explicit WhyLost(const LevelDoc& level) : level_(level) {
        loadLevel(level, kDraftName);
        solve::SimBoard sim;
        sim.build();
        const solve::BoardModel model(sim.flow);
        sprouts_ = model.sprouts;
        if (model.sprouts.empty()) why_ = "there is no sprout to water: put one on the board";
        else if (model.sources.empty()) why_ = "there is no water: put a spring on the board";
        else if (auto dry = model.unreachableSprouts(); !dry.empty())
            why_ = "sprout at " + cellName(dry.front()) + " can't get any water";
        else if (sprouts_.size() == 1) why_ = "sprout at " + cellName(sprouts_.front()) + " can't get clean water";
    }

    /// Works on until the reason is known or the deadline has passed;
    /// returns whether it is known.
    bool step(const solve::Deadline& deadline) {
        while (why_.empty()) {
            if (next_ == sprouts_.size() || spent_ >= kBudget) {
                why_ = "the sprouts can't all get clean water at once";
                break;
            }
            const int s = sprouts_[next_];
            if (!solver_) {
                LevelDoc alone = level_;
                for (int other : sprouts_)
                    if (other != s) alone.cells[static_cast<std::size_t>(other)] = LevelCell{};
                loadLevel(alone, kDraftName);
                solver_ = std::make_unique<solve::Solver>(solve::SolveRequest{}, verdictSolve());
            }
            const auto start = solve::Deadline::Clock::now();
            const bool done = solver_->step(deadline.within(
                std::chrono::duration_cast<std::chrono::microseconds>(kBudget - spent_)));
            spent_ += solve::Deadline::Clock::now() - start;
            // A solve that gives up or runs out of time counts as a win, so
            // that a reason found is a sure one.
            if (done && !solver_->result().solvable && !solver_->result().gaveUp)
                why_ = "sprout at " + cellName(s) + " can't get clean water";
            if (done || spent_ >= kBudget) {
                solver_.reset();
                ++next_;
            }
            if (why_.empty() && deadline.passed(1)) return false;
        }
        loadLevel(level_, kDraftName);
        return true;
    }

    const std::string& why() const { return why_; }

private:
    LevelDoc level_;
    std::vector<int> sprouts_;
    std::size_t next_ = 0;
    std::unique_ptr<solve::Solver> solver_;
    solve::Deadline::Clock::duration spent_{};
    std::string why_;
};

namespace {

// The reason at once.
std::string whyNotWinnable(const LevelDoc& level) {
    WhyLost why(level);
    why.step({});
    return why.why();
}

}  // namespace

int suggestedMoveLimit(int fewestTaps, int overshootNeed) {
    return fewestTaps + std::min(maxMoveMargin(fewestTaps), std::max(1, overshootNeed));
}

std::string deductionText(Deduced how) {
    switch (how) {
        case Deduced::Alone: return "careful reasoning alone wins it";
        case Deduced::OneHypothesis: return "it takes a guess or two, each checked alone";
        case Deduced::Search: return "only trying arrangements wins it";
    }
    return {};
}

VerdictJob::VerdictJob(const LevelDoc& level) : level_(level) {}

VerdictJob::~VerdictJob() = default;

bool VerdictJob::step(const solve::Deadline& deadline) {
    if (stage_ == Stage::Start) start();
    // Each stage ends with a look at the clock: the next may not fit.
    if (stage_ == Stage::Solving) {
        if (!solver_->step(deadline)) return false;
        stage_ = Stage::Answer;
        if (deadline.passed(1)) return false;
    }
    if (stage_ == Stage::Answer) {
        answer();
        if (stage_ != Stage::Done && deadline.passed(1)) return false;
    }
    if (stage_ == Stage::Why) {
        if (!whyLost_->step(deadline)) return false;
        v_.why = whyLost_->why();
        v_.findings = lintLoaded(cellName, &solver_->result());
        stage_ = Stage::Done;
    }
    if (stage_ == Stage::Grading) {
        if (!grading_->step(deadline)) return false;
        stage_ = Stage::Lint;
        if (deadline.passed(1)) return false;
    }
    if (stage_ == Stage::Lint) {
        if (!linting_) {
            // Each rule's check solves a changed level again, which lasting
            // effects make dear; the linter's warnings about those effects
            // come first.
            linting_ = std::make_unique<Linting>(cellName, &solver_->result(), !lasting_);
            if (deadline.passed(1)) return false;
        }
        if (!linting_->step(deadline)) return false;
        lint();
    }
    return true;
}

void VerdictJob::start() {
    stage_ = Stage::Done;
    std::string error;
    if (!loadLevel(level_, kDraftName, &error)) {
        v_.why = error;
        return;
    }
    solve::SimBoard sim;
    sim.build();
    const solve::BoardModel model(sim.flow);
    lasting_ = !model.lastingEffectSites().empty();
    if (model.sprouts.empty()) {
        v_.why = whyNotWinnable(level_);
        loadLevel(level_, kDraftName);
        return;
    }
    if (sim.flow.rebuildFlow()) {
        v_.why = "the level is won before the first tap: turn a tile out of the way";
        return;
    }
    // One solve for the grade and the linter alike, in slices.
    solver_ = std::make_unique<solve::Solver>(solve::SolveRequest{}, verdictSolve());
    stage_ = Stage::Solving;
}

void VerdictJob::answer() {
    const solve::SolveResult& answer = solver_->result();
    v_.exact = !answer.gaveUp;
    if (!answer.solvable && !answer.gaveUp) {
        whyLost_ = std::make_unique<WhyLost>(level_);
        stage_ = Stage::Why;
        return;
    }
    if (!answer.solvable) {
        stage_ = Stage::Done;
        v_.why = "the solver found no win in the time it had: the level may not be winnable";
        v_.findings = lintLoaded(cellName, &answer);
        return;
    }
    GradeOptions options;
    options.answer = &answer;
    grading_ = std::make_unique<Grading>(options);
    stage_ = Stage::Grading;
}

void VerdictJob::lint() {
    stage_ = Stage::Done;
    v_.grade = *grading_->result();
    v_.findings = linting_->findings();
    v_.suggestedLimit = suggestedMoveLimit(v_.grade.fewestTaps, overshootNeed(v_.grade.answer));
    v_.solvable = v_.grade.solvable;
    if (!v_.solvable)
        v_.why = "it takes at least " + std::to_string(v_.grade.fewestTaps) + " taps, more than the move limit of " +
                 std::to_string(level_.turn);
}

EditorVerdict verdictOf(const LevelDoc& level) {
    VerdictJob job(level);
    job.step();
    return job.result();
}

}  // namespace tw::design
