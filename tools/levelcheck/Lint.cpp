#include <ostream>

#include "data/MapHandler.h"
#include "solve/BoardModel.h"
#include "solve/SimBoard.h"
#include "tools/levelcheck/LevelFile.h"
#include "tools/levelcheck/Report.h"
#include "tools/levelcheck/SolveCore.h"
#include "tools/levelcheck/Solver.h"

namespace tw::levelcheck {

namespace {

Finding error(std::string text) { return Finding{false, std::move(text)}; }
Finding warning(std::string text) { return Finding{true, std::move(text)}; }

// The rules a level carries that change nothing for the player, a move
// limit that one turn too many loses, and tiles no water can reach.
void addRuleWarnings(const std::string& path, std::vector<Finding>& out) {
    LevelReport r;
    std::string why;
    ReportOptions options;
    options.playerMeasures = false;
    if (!reportFile(path, options, &r, &why)) return;
    if (r.pollutionMatters == Measure::no)
        out.push_back(warning("pollution does not matter: the shortest answer of the level without it wins here too"));
    if (r.waterPurifierMatters == Measure::no)
        out.push_back(warning("the water purifier does not matter: purifiers of a single colour in place of "
                              "every one of them still let the level be won within " +
                              std::to_string(r.budget) + " taps"));
    if (r.doorsNeeded == Measure::no)
        out.push_back(warning("the doors are not needed: with stones in their place the level is won within " +
                              std::to_string(r.budget) + " taps"));
    if (r.overshootSafe == Measure::no)
        out.push_back(warning("move limit " + std::to_string(r.moveLimit) + " leaves " + std::to_string(r.slack) +
                              " taps to spare, but one turn too many of a tile of the answer costs " +
                              std::to_string(r.overshootNeed - 1) + " more; allow at least " +
                              std::to_string(r.fewestTaps + r.overshootNeed)));
    for (int c : r.islands)
        out.push_back(warning("cell " + std::to_string(c) + " is an island: no water can ever reach it"));
}

}  // namespace

std::vector<Finding> lintFile(const std::string& path) {
    std::vector<Finding> out;
    std::string why;
    if (!loadLevelFile(path, &why)) {
        // The loader names the file itself; the line names it already.
        const std::string prefix = levelName(path) + ": ";
        if (why.compare(0, prefix.size(), prefix) == 0) why = why.substr(prefix.size());
        out.push_back(error(why));
        return out;
    }
    const JsonNode cells = MapHandler::jsonMapList[0].doc->root()["soilList"];
    for (int c : {31, 33}) {
        const JsonNode cell = cells[c];
        if (!cell.isObject() || cell.size() != 0)
            out.push_back(error("cell " + std::to_string(c) + " is never on the board and must be {}"));
    }

    solve::SimBoard sim;
    sim.build();
    const solve::BoardModel model(sim.flow);
    if (model.sprouts.empty()) out.push_back(error("the level has no sprout"));
    if (sim.flow.rebuildFlow()) {
        out.push_back(error("the level is solved before the first tap"));
        return out;
    }
    for (int s : model.unreachableSprouts())
        out.push_back(error("the sprout at cell " + std::to_string(s) + " can never receive water"));

    SolveOptions options;
    options.ignoreMoveLimit = true;
    const SolveResult r = solveLoaded(options);
    if (r.gaveUp) out.push_back(error("the solver gave up before it could prove the fewest taps"));
    if (!r.solvable) {
        out.push_back(error("the level cannot be solved"));
    } else {
        const int n = r.minTaps;
        if (r.moveLimit > 0 && r.moveLimit < n + 1)
            out.push_back(error("move limit " + std::to_string(r.moveLimit) + " leaves no margin over the fewest taps, " +
                                std::to_string(n) + "; allow at least " + std::to_string(n + 1)));
        if (r.moveLimit > n + maxMoveMargin(n))
            out.push_back(error("move limit " + std::to_string(r.moveLimit) + " is no real limit for a level of " +
                                std::to_string(n) + " taps; allow at most " + std::to_string(n + maxMoveMargin(n))));
        if (r.timeLimit > 0 && r.timeLimit < minTimeLimit(n))
            out.push_back(error("time limit " + std::to_string(r.timeLimit) + "s is too short for " +
                                std::to_string(n) + " taps; allow at least " + std::to_string(minTimeLimit(n)) + "s"));
    }
    for (const std::string& site : model.lastingEffectSites()) out.push_back(warning(site));
    if (r.moveLimit > 0 && r.timeLimit > 0)
        out.push_back(warning("the level has both a move limit and a time limit; the play screen shows only one"));
    if (r.solvable) addRuleWarnings(path, out);
    return out;
}

int runLint(const std::vector<std::string>& files, std::ostream& out, std::ostream& err) {
    (void)err;
    int status = 0;
    for (const std::string& file : files) {
        for (const Finding& f : lintFile(file)) {
            out << file << (f.warning ? ": warning: " : ": error: ") << f.text << "\n";
            if (!f.warning) status = 1;
        }
    }
    return status;
}

}  // namespace tw::levelcheck
