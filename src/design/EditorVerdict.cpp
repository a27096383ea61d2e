#include "design/EditorVerdict.h"

#include <algorithm>
#include <chrono>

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

// Whether `level` can be won by `deadline`; a solve that gives up or runs
// out of time counts as a win, so that a reason found is a sure one.
bool winnable(const LevelDoc& level, const solve::Deadline& deadline) {
    if (!loadLevel(level, kDraftName)) return false;
    solve::Solver solver(solve::SolveRequest{}, verdictSolve());
    if (!solver.step(deadline)) return true;
    return solver.result().solvable || solver.result().gaveUp;
}

// Why a level the solver cannot win is lost, as a player would put it: the
// first sprout that no water reaches, or failing that the first that cannot
// be watered cleanly even with the other sprouts out of the way. Looking at
// the sprouts one by one stops after a moment, the answer then the general
// one.
std::string whyNotWinnable(const LevelDoc& level) {
    loadLevel(level, kDraftName);
    solve::SimBoard sim;
    sim.build();
    const solve::BoardModel model(sim.flow);
    if (model.sprouts.empty()) return "there is no sprout to water: put one on the board";
    if (model.sources.empty()) return "there is no water: put a spring on the board";
    for (int s : model.unreachableSprouts()) return "sprout at " + cellName(s) + " can't get any water";
    if (model.sprouts.size() == 1) return "sprout at " + cellName(model.sprouts.front()) + " can't get clean water";
    const solve::Deadline deadline = solve::Deadline::in(std::chrono::milliseconds(250));
    for (int s : model.sprouts) {
        LevelDoc alone = level;
        for (int other : model.sprouts)
            if (other != s) alone.cells[static_cast<std::size_t>(other)] = LevelCell{};
        if (!winnable(alone, deadline)) return "sprout at " + cellName(s) + " can't get clean water";
    }
    return "the sprouts can't all get clean water at once";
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
    if (stage_ == Stage::Solving) {
        if (!solver_->step(deadline)) return false;
        stage_ = Stage::Figures;
        // The figures are a few quick passes: they end the job in one step.
        if (deadline.passed(1)) return false;
    }
    if (stage_ == Stage::Figures) figures();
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

void VerdictJob::figures() {
    stage_ = Stage::Done;
    const solve::SolveResult& answer = solver_->result();
    v_.exact = !answer.gaveUp;
    if (!answer.solvable) {
        v_.why = answer.gaveUp ? "the solver found no win in the time it had: the level may not be winnable"
                               : whyNotWinnable(level_);
        loadLevel(level_, kDraftName);
        v_.findings = lintLoaded(cellName, &answer);
        return;
    }
    GradeOptions options;
    options.answer = &answer;
    v_.grade = grade(options);
    // Each rule's check solves a changed level again, which lasting effects
    // make dear; the linter's warnings about those effects come first.
    v_.findings = lintLoaded(cellName, &answer, !lasting_);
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
