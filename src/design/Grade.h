#pragma once
// The difficulty model: how a level plays for people who do not see the
// answer. Model players try it through the game's own flow, the winning
// arrangements say how many ways there are to see it, the deduction says
// how a careful player gets there, and one insight score weighs them. The
// level makers' report and the generator both grade with it, so it is fast
// (a phone grades every candidate level) and uses integers only, so that a
// level grades the same on the desktop and in the web page.

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <vector>

#include "design/Deduction.h"
#include "solve/Deadline.h"
#include "solve/Solver.h"

namespace tw::design {

struct GradeOptions {
    int budget = 0;          // taps the players have; 0: the level's move limit, or fewest + maxMoveMargin(fewest)
    int plays = 32;          // plays of the noisy local-fix player
    std::uint64_t seed = 1;  // its random source
    int arrangementCap = 50; // stop counting winning arrangements here
    /// A solve of the level already made, ignoring its move limit, to grade
    /// from instead of solving again (the level editor's verdict shares one
    /// with the linter). None: grading solves the level.
    const solve::SolveResult* answer = nullptr;
};

struct Grade {
    bool solvable = false;        // an answer exists within the level's move limit
    int fewestTaps = 0;
    int tilesToTurn = 0;          // distinct tiles the shortest answer turns
    std::vector<int> answer;      // its taps
    int budget = 0;               // the taps the players had
    DeductionResult deduction;
    bool greedyWins = false;      // the short-sighted player
    int localFixLosses = 0;       // of `plays` plays of the noisy local-fix player
    int plays = 0;
    int arrangements = 0;         // winning arrangements of the water-carrying tiles
    bool arrangementsCapped = false;
    std::vector<int> carrying;    // the water-carrying tiles: those that carry water to a sprout in some win
    bool labour = false;          // taps >= 2 x tiles to turn
    bool forcedTaps = false;      // the taps beyond one a tile turn tiles that end in one shape in every win
    int insight = 0;              // 0..100

    /// The local-fix player's loss rate in whole per cent.
    int lossPercent() const { return plays > 0 ? (100 * localFixLosses + plays / 2) / plays : 0; }
};

/// Bands a level maker wants the figures in. Grading in them stops at the
/// first figure that misses its band, so a candidate that fails costs little.
struct GradeFilter {
    int maxArrangements = 0;       // at most this many winning arrangements; 0: any
    bool noSearch = false;         // deduction alone or one hypothesis at a time
    int lossLo = 0, lossHi = 100;  // the local-fix player's loss rate, per cent
    /// The level maker's own dearer test, run after the arrangements and the
    /// deduction and before the players; it leaves catalogue entry 0 loaded
    /// with the level. Empty: none.
    std::function<bool()> alsoNeeded;
};

/// Grades catalogue entry 0 from its start.
Grade grade(const GradeOptions& options = {});

/// Grades catalogue entry 0 as grade() does, the cheap figures first; none as
/// soon as one misses `filter`. A grade it gives is exactly grade()'s.
std::optional<Grade> gradeWithin(const GradeOptions& options, const GradeFilter& filter);

/// A grade worked out in steps, as gradeWithin() works it out: each stage
/// a step, the noisy players one play at a time, so a caller with only a
/// moment a frame (the level editor on the web page) grades between frames.
/// Catalogue entry 0 must stay loaded with the level until it is done.
class Grading {
public:
    /// Solves the level first unless `options` gives its answer.
    explicit Grading(const GradeOptions& options, GradeFilter filter = {});
    ~Grading();
    Grading(const Grading&) = delete;
    Grading& operator=(const Grading&) = delete;

    /// Works on until the grade is done or the deadline has passed;
    /// returns whether it is done.
    bool step(const solve::Deadline& deadline = {});
    /// The grade once done; none when a figure missed the filter.
    const std::optional<Grade>& result() const { return grade_; }

private:
    enum class Stage { Arrangements, Deduction, Players, Rest, Done };
    struct State;
    std::unique_ptr<State> s_;
    Stage stage_ = Stage::Arrangements;
    std::optional<Grade> grade_;
};

/// The insight score from the other figures of `g`, 0 (dull) to 100 (the
/// level asks for one idea and rewards it).
int insightScore(const Grade& g);

/// The short-sighted player on catalogue entry 0: each tap the one that
/// waters the most clean sprouts, then the most tiles. Whether it wins
/// within `budget` taps.
bool greedyWins(int budget);

/// Losses of `plays` plays of the noisy local-fix player on catalogue
/// entry 0 within `budget` taps, its random source seeded with `seed`.
int localFixLosses(int budget, int plays, std::uint64_t seed);

/// As localFixLosses, but stops once the loss rate (lossPercent's rounding)
/// is sure to fall outside `lo`..`hi` per cent; -1 then.
int localFixLossesWithin(int budget, int plays, std::uint64_t seed, int lo, int hi);

/// The sets of final turns of every turning tile that solve catalogue
/// entry 0 at a cost of at most `budget` taps, counted up to `cap`. Sets
/// `capped` when the count stopped at the cap or the search gave up.
int countWinningTurnSets(int budget, int cap, bool* capped);

}  // namespace tw::design
