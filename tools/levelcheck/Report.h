#pragma once
// The design figures of a level: how hard it is, how much room its limit
// leaves, and whether each of its rules changes what the player must do.
// Behind `levelcheck report`, and the linter's warnings about rules that
// change nothing.

#include <ostream>
#include <string>
#include <vector>

#include "platform/CommandLine.h"

#include "design/Grade.h"

namespace tw::levelcheck {

/// A yes-or-no figure that only some levels have (a level without doors
/// needs no doors).
enum class Measure { none, no, yes };

struct LevelReport {
    std::string name;
    bool solvable = false;
    int fewestTaps = 0;
    int tilesToTurn = 0;        // distinct tiles the shortest answer turns
    int moveLimit = 0;          // 0: none
    int timeLimit = 0;          // 0: none
    int slack = 0;              // moves over the fewest taps; seconds over the least time the linter accepts
    int budget = 0;             // taps a player has: the move limit, or the linter's loosest one
    Measure pollutionMatters = Measure::none;     // the answer of the level without pumps loses the real one
    Measure waterPurifierMatters = Measure::none; // no one colour's purifiers in place of them all win within the budget
    int waterPurifiers = 0;      // water purifiers on the board
    int waterPurifiersReplaceable = 0;  // of them, those one colour's purifier alone replaces
    Measure doorsNeeded = Measure::none;          // with the doors turned to stones, no answer fits the budget
    bool pollutedDoors = false;  // a door holds polluted water while the answer is played
    Measure overshootSafe = Measure::none;        // the move limit survives one turn too many of any tile
    int overshootNeed = 0;       // slack that one overshoot can cost: the longest period the answer turns
    std::vector<int> islands;    // tiles no water can ever reach
    int lastingEffects = 0;      // places where the board keeps an effect from frame to frame
    Measure greedySolves = Measure::none;         // the short-sighted player wins
    int winningSets = 0;         // sets of final turns that win within the budget
    bool winningSetsCapped = false;
    design::Grade grade;         // the difficulty model's figures (with the player's view)
    std::vector<std::string> rules;  // "moves", "time", "pumps", "purifiers", "water purifier", "doors"

    bool uses(const std::string& rule) const;
};

/// What to work out: the linter needs only the figures about rules, the
/// report also the player's view (the greedy player, the count of answers).
struct ReportOptions {
    bool playerMeasures = true;
    int winningSetCap = 1000;
};

/// The figures of the level at `path`; false (and `error`) when it cannot be read.
bool reportFile(const std::string& path, const ReportOptions& options, LevelReport* report, std::string* error);

/// Adds `levelcheck report FILE... [--csv] [--plot OUT.svg]` to
/// `levelcheck`: a table, one row a level, and a summary of the goals the
/// figures measure; `status` 1 when a level failed.
void addReport(CLI::App& levelcheck, std::ostream& out, std::ostream& err, int& status);

/// Spearman's rho of a figure against the levels' order: near 1 when the
/// figure rises along them, near -1 when it falls; NaN where it is not
/// defined (fewer than two levels, or the figure never changes).
double rhoAlongLevels(const std::vector<int>& values);

/// The figures along the levels, as one SVG picture.
std::string reportPlot(const std::vector<LevelReport>& reports);

}  // namespace tw::levelcheck
