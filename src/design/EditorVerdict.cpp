#include "design/EditorVerdict.h"

#include <algorithm>

#include "design/LevelEditor.h"
#include "design/Limits.h"
#include "solve/BoardModel.h"
#include "solve/SimBoard.h"
#include "solve/Solver.h"

namespace tw::design {

namespace {

const std::string kDraftName = "your level";

bool winnable(const LevelDoc &level) {
  if (!loadLevel(level, kDraftName))
    return false;
  solve::SolveOptions options;
  options.ignoreMoveLimit = true;
  return solve::solve(solve::SolveRequest{}, options).solvable;
}

// Why a level the solver cannot win is lost, as a player would put it: the
// first sprout that no water reaches, or failing that the first that cannot
// be watered cleanly even with the other sprouts out of the way.
std::string whyNotWinnable(const LevelDoc &level) {
  loadLevel(level, kDraftName);
  solve::SimBoard sim;
  sim.build();
  const solve::BoardModel model(sim.flow);
  if (model.sprouts.empty())
    return "there is no sprout to water: put one on the board";
  if (model.sources.empty())
    return "there is no water: put a spring on the board";
  for (int s : model.unreachableSprouts())
    return "sprout at " + cellName(s) + " can't get any water";
  if (model.sprouts.size() > 1) {
    for (int s : model.sprouts) {
      LevelDoc alone = level;
      for (int other : model.sprouts)
        if (other != s)
          alone.cells[static_cast<std::size_t>(other)] = LevelCell{};
      if (!winnable(alone))
        return "sprout at " + cellName(s) + " can't get clean water";
    }
    return "the sprouts can't all get clean water at once";
  }
  return "sprout at " + cellName(model.sprouts.front()) +
         " can't get clean water";
}

} // namespace

int suggestedMoveLimit(int fewestTaps, int overshootNeed) {
  return fewestTaps +
         std::min(maxMoveMargin(fewestTaps), std::max(1, overshootNeed));
}

std::string deductionText(Deduced how) {
  switch (how) {
  case Deduced::Alone:
    return "careful reasoning alone wins it";
  case Deduced::OneHypothesis:
    return "it takes a guess or two, each checked alone";
  case Deduced::Search:
    return "only trying arrangements wins it";
  }
  return {};
}

EditorVerdict verdictOf(const LevelDoc &level) {
  EditorVerdict v;
  std::string error;
  if (!loadLevel(level, kDraftName, &error)) {
    v.why = error;
    return v;
  }
  v.findings = lintLoaded(cellName);
  loadLevel(level, kDraftName);
  solve::SimBoard sim;
  sim.build();
  if (solve::BoardModel(sim.flow).sprouts.empty()) {
    v.why = whyNotWinnable(level);
    loadLevel(level, kDraftName);
    return v;
  }
  if (sim.flow.rebuildFlow()) {
    v.why = "the level is won before the first tap: turn a tile out of the way";
    return v;
  }
  v.grade = grade();
  if (v.grade.fewestTaps == 0) {
    v.why = whyNotWinnable(level);
    loadLevel(level, kDraftName);
    return v;
  }
  v.suggestedLimit =
      suggestedMoveLimit(v.grade.fewestTaps, overshootNeed(v.grade.answer));
  v.solvable = v.grade.solvable;
  if (!v.solvable)
    v.why = "it takes at least " + std::to_string(v.grade.fewestTaps) +
            " taps, more than the move limit of " + std::to_string(level.turn);
  return v;
}

} // namespace tw::design
