#pragma once
// The level solved as a careful person solves it, without trying taps: each
// tile keeps the turns it may still take, and rules that hold in every win
// strike out the others until nothing more follows. Where plain reasoning
// is stuck, one guess at a time is followed to its end and struck out when
// it leads nowhere. How far that gets is a measure of how a level plays:
// one the reasoning settles alone asks for care, one that needs guesses asks
// for insight, one that needs more asks for trial and error.

#include <vector>

namespace tw::design {

/// How far careful reasoning gets on a level.
enum class Deduced {
    Alone,          // plain deduction settles every tile the water needs
    OneHypothesis,  // it also needs guesses, each followed alone and refuted
    Search,         // stuck even so: only trying arrangements finds the win
};

struct DeductionResult {
    Deduced how = Deduced::Search;
    int steps = 0;         // turns struck out by plain deduction
    int hypotheses = 0;    // guesses that were refuted (each settled something)
    int tried = 0;         // guesses tried in all
    bool decided = false;  // every tile water can reach has one turn left at the end
    /// For each cell, the turns deduction leaves it: bit k is set while k
    /// taps from the start may still be part of a win (a tile that cannot
    /// turn keeps bit 0 alone; an empty cell has none).
    std::vector<int> turnsLeft;
};

/// Deduces the level that is catalogue entry 0, from its start.
DeductionResult deduce();

}  // namespace tw::design
