#pragma once
// A stand-in for the difficulty model until it lands: the same names and
// members, filled from the solver alone. The generator is written against
// these names, so it needs no change when the real model replaces this file.

#include <cstdint>
#include <vector>

namespace tw::design {

enum class Deduced { Alone, OneHypothesis, Search };
struct DeductionResult {
    Deduced how = Deduced::Search;
    int steps = 0;
    int hypotheses = 0;
    int tried = 0;
    bool decided = false;
};

struct GradeOptions {
    int budget = 0;
    int plays = 32;
    std::uint64_t seed = 1;
    int arrangementCap = 50;
};

struct Grade {
    bool solvable = false;
    int fewestTaps = 0;
    int tilesToTurn = 0;
    std::vector<int> answer;
    DeductionResult deduction;
    bool greedyWins = false;
    int localFixLosses = 0;
    int plays = 0;
    int arrangements = 0;
    bool arrangementsCapped = false;
    bool labour = false;
    bool forcedTaps = false;
    int insight = 0;  // 0..100
};

/// Grades catalogue entry 0. The stand-in's insight grows with the tiles the
/// answer turns, the one figure the solver alone gives that a player feels.
Grade grade(const GradeOptions& options = {});

}  // namespace tw::design
