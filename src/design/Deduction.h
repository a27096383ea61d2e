#pragma once
// Stand-in for the deduction solver until it lands: every level counts as
// one that needs a search.

namespace tw::design {

enum class Deduced { Alone, OneHypothesis, Search };

struct DeductionResult {
    Deduced how = Deduced::Search;
    int steps = 0;
    int hypotheses = 0;
    int tried = 0;
    bool decided = false;
};

/// Deduces catalogue entry 0 from its start.
DeductionResult deduce();

}  // namespace tw::design
