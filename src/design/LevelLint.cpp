/*
 * Lints the loaded level in two stages that add to one list of findings. The constructor checks
 * the board, solves it unless an answer is handed in, and compares the limits with the fewest
 * taps. If the level is solvable and rule checks are wanted, it also keeps a copy of the level and
 * the figures that step needs. step then works through the rule checks, can stop at a deadline and
 * be called again to go on, and finally loads the kept level again. lintLoaded does both stages in
 * one call.
 */
#include "design/LevelLint.h"

#include <algorithm>
#include <set>

#include "design/Islands.h"
#include "design/LevelDoc.h"
#include "design/Limits.h"
#include "design/RuleMeasures.h"
#include "solve/BoardModel.h"
#include "solve/SimBoard.h"
#include "solve/Solver.h"

namespace tw::design {

namespace {

LintFinding error(std::string text) { return LintFinding{false, std::move(text)}; }
LintFinding warning(std::string text) { return LintFinding{true, std::move(text)}; }

// Takes a plain function pointer, so the lambdas passed in cannot capture anything.
bool anyCell(const LevelDoc& level, bool (*has)(const LevelCell&)) {
    return std::any_of(level.cells.begin(), level.cells.end(), has);
}

}  // namespace

// Reads the loaded level, so `answer` must belong to it. The result is the longest period among
// the tiles tapped, each looked at once: with period 6, the extra turn and the 5 that bring the
// tile round again need 6 spare taps. An empty answer gives 0.
int overshootNeed(const std::vector<int>& answer) {
    // One turn too many of a tile of the answer costs the rest of its period.
    solve::SimBoard sim;
    sim.build();
    const solve::BoardModel model(sim.flow);
    int need = 0;
    for (int c : std::set<int>(answer.begin(), answer.end()))
        need = std::max(need, model.tiles[static_cast<std::size_t>(c)].period);
    return need;
}

std::string cellNumber(int i) { return "cell " + std::to_string(i); }

std::vector<LintFinding> lintLoaded(const CellNamer& name, const solve::SolveResult* answer, bool ruleChecks) {
    Linting linting(name, answer, ruleChecks);
    linting.step();
    return linting.findings();
}

Linting::Linting(const CellNamer& name, const solve::SolveResult* answer, bool ruleChecks) : name_(name) {
    solve::SimBoard sim;
    sim.build();
    const solve::BoardModel model(sim.flow);
    if (model.sprouts.empty()) out_.push_back(error("the level has no sprout"));
    // A level already won ends the constructor here: no solve is run and no rule checks are set
    // up.
    if (sim.flow.rebuildFlow()) {
        out_.push_back(error("the level is solved before the first tap"));
        return;
    }
    for (int s : model.unreachableSprouts())
        out_.push_back(error("the sprout at " + name(s) + " can never receive water"));

    solve::SolveOptions options;
    // With the limit obeyed, one below the fewest taps could make the level look unsolvable;
    // without it, minTaps is known and the margin checks below can name the real problem.
    options.ignoreMoveLimit = true;
    // An answer passed in saves this solve, but it must be for the level now loaded, since its
    // taps and limits are used as they are.
    const solve::SolveResult r = answer ? *answer : solve::solve(solve::SolveRequest{}, options);
    if (r.gaveUp) out_.push_back(error("the solver gave up before it could prove the fewest taps"));
    if (!r.solvable) {
        out_.push_back(error("the level cannot be solved"));
    } else {
        const int n = r.minTaps;
        // A limit of 0 means none and is skipped. With 8 taps as the fewest, a limit of 8 is an
        // error and 9 is accepted.
        if (r.moveLimit > 0 && r.moveLimit < n + 1)
            out_.push_back(error("move limit " + std::to_string(r.moveLimit) +
                                 " leaves no margin over the fewest taps, " + std::to_string(n) + "; allow at least " +
                                 std::to_string(n + 1)));
        if (r.moveLimit > n + maxMoveMargin(n))
            out_.push_back(error("move limit " + std::to_string(r.moveLimit) + " is no real limit for a level of " +
                                 std::to_string(n) + " taps; allow at most " + std::to_string(n + maxMoveMargin(n))));
        if (r.timeLimit > 0 && r.timeLimit < minTimeLimit(n))
            out_.push_back(error("time limit " + std::to_string(r.timeLimit) + "s is too short for " +
                                 std::to_string(n) + " taps; allow at least " + std::to_string(minTimeLimit(n)) + "s"));
    }
    for (const std::string& site : model.lastingEffectSites()) out_.push_back(warning(site));
    if (r.moveLimit > 0 && r.timeLimit > 0)
        out_.push_back(
            warning("the level has both a move limit and a time limit; "
                    "the play screen shows only one"));
    // The rule checks build on the fewest taps and the answer, so an unsolvable level has none.
    if (!r.solvable || !ruleChecks) return;
    rule_ = 0;
    // Taken while the level under lint is still loaded, as the checks in step work on changed
    // levels; the copy is what they start from and what is loaded at the end.
    level_ = loadedLevel();
    islandCells_ = islands();
    fewest_ = r.minTaps;
    // The taps a changed level may use: the level's own move limit, or without one the largest
    // limit the check above would accept.
    budget_ = level_.turn > 0 ? level_.turn : fewest_ + maxMoveMargin(fewest_);
    need_ = overshootNeed(r.taps);
}

// Returns false when the deadline passes with rules left, and the next call resumes at rule_. Once
// finished it returns true at once and adds nothing more.
bool Linting::step(const solve::Deadline& deadline) {
    // The rules a level carries that change nothing for the player, a move
    // limit that one turn too many loses, and tiles no water can reach:
    // each dear check a solve of a changed level, one at a time.
    const std::string doc = "lint";
    const LevelDoc& level = level_;
    while (rule_ >= 0) {
        // rule_ moves on before the case runs, so a later call starts at the next rule, and inside
        // a case rule_ - 1 is the current one: cases 1 to 4 try colours 1 to 4.
        switch (rule_++) {
            case 0:
                if (anyCell(level, [](const LevelCell& c) { return c.hasPolution; }) && !pollutionMatters(level, doc))
                    out_.push_back(
                        warning("pollution does not matter: the shortest answer of "
                                "the level without it wins here too"));
                break;
            case 1:
            case 2:
            case 3:
            case 4:
                // A colour a step; the first that still wins says the water
                // purifier does not matter and ends the check.
                if (!anyCell(level, [](const LevelCell& c) { return c.purifierID == kWaterPurifier; })) {
                    // Skips the remaining colours and goes straight to the door check.
                    rule_ = 5;
                } else if (waterPurifierColourWins(level, doc, rule_ - 1, budget_)) {
                    out_.push_back(
                        warning("the water purifier does not matter: purifiers of a single "
                                "colour in place of "
                                "every one of them still let the level be won within " +
                                std::to_string(budget_) + " taps"));
                    rule_ = 5;
                }
                break;
            case 5:
                if (anyCell(level, [](const LevelCell& c) { return c.soilID == kDoorTemplate; }) &&
                    !doorsNeeded(level, doc, budget_))
                    out_.push_back(
                        warning("the doors are not needed: with stones in their "
                                "place the level is won within " +
                                std::to_string(budget_) + " taps"));
                break;
            default:
                // With a limit of 12 and 9 taps as the fewest, 3 are spare; if need_ is 6 the
                // warning says a slip costs 5 more and asks for at least 15.
                if (level.turn > 0 && level.turn - fewest_ < need_)
                    out_.push_back(warning("move limit " + std::to_string(level.turn) + " leaves " +
                                           std::to_string(level.turn - fewest_) +
                                           " taps to spare, but one turn too many of a tile of the answer costs " +
                                           std::to_string(need_ - 1) + " more; allow at least " +
                                           std::to_string(fewest_ + need_)));
                for (int c : islandCells_) out_.push_back(warning(name_(c) + " is an island: no water can ever reach it"));
                // Makes the kept level catalogue entry 0 again, so a caller finds it there once
                // step returns true.
                loadLevel(level, doc);
                rule_ = -1;
                return true;
        }
        // Tested only after a rule has run, so each call gets at least one rule further, even when
        // the deadline has already passed.
        if (deadline.passed(1)) return false;
    }
    return true;
}

}  // namespace tw::design
