/*
 * Grades a level from a single solve that ignores the move limit, turning the taps and distinct
 * tiles of its answer into an insight score.
 */
#include "design/GradeStub.h"

#include <algorithm>
#include <set>

#include "solve/Solver.h"

namespace tw::design {

Grade grade(const GradeOptions& options) {
    Grade g;
    solve::SolveOptions solveOptions;
    solveOptions.ignoreMoveLimit = true;
    const solve::SolveResult r = solve::solve(solve::SolveRequest{}, solveOptions);
    g.solvable = r.solvable;
    if (!r.solvable) return g;
    g.fewestTaps = r.minTaps;
    g.answer = r.taps;
    g.tilesToTurn = static_cast<int>(std::set<int>(r.taps.begin(), r.taps.end()).size());
    g.plays = options.plays;
    // Five taps on three tiles score 30 + 4 = 34.
    g.insight = std::min(100, 10 * g.tilesToTurn + 2 * (g.fewestTaps - g.tilesToTurn));
    return g;
}

}  // namespace tw::design
