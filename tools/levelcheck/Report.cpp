/*
 * Works out the design figures of each level and writes them as a table with a summary, as CSV,
 * and as an SVG picture. Each file's level is loaded as the current one, solved without its move
 * limit and measured from that answer; the reports are then sorted, and the same list goes to the
 * writers. A measure is yes, no or none, and none keeps a level out of the yes-or-no counts and
 * the picture's marks. Files that fail to load are left out, while unsolvable levels stay with
 * their later figures unset.
 */
#include "tools/levelcheck/Report.h"

#include <algorithm>
#include <cmath>
#include <fstream>
#include <iomanip>
#include <map>
#include <memory>
#include <set>
#include <sstream>
#include <utility>

#include "board/Hex.h"
#include "data/LevelValidation.h"
#include "design/Islands.h"
#include "platform/CommandLine.h"
#include "tools/levelcheck/Commands.h"
#include "tools/levelcheck/LevelFile.h"
#include "tools/levelcheck/SolveCore.h"
#include "design/RuleMeasures.h"
#include "solve/BoardModel.h"

namespace tw::levelcheck {

using design::doorsNeeded;
using design::pollutedWaterThroughDoors;
using design::pollutionMatters;
using design::waterPurifierMatters;
using solve::kCells;

// `rule` has to be spelt as rulesOf writes it, such as "water purifier"; any other spelling reads
// as a rule the level lacks.
bool LevelReport::uses(const std::string& rule) const {
    return std::find(rules.begin(), rules.end(), rule) != rules.end();
}

namespace {

constexpr int kWaterPurifier = 5;

Measure measure(bool applies, bool value) {
    if (!applies) return Measure::none;
    return value ? Measure::yes : Measure::no;
}

const char* text(Measure m) {
    switch (m) {
        case Measure::yes: return "yes";
        case Measure::no: return "no";
        default: return "-";
    }
}

std::vector<std::string> rulesOf(const LevelDoc& level) {
    std::set<std::string> found;
    if (level.turn > 0) found.insert("moves");
    if (level.time > 0) found.insert("time");
    for (const LevelCell& c : level.cells) {
        if (c.hasPolution) found.insert("pumps");
        if (c.hasPurifier && c.purifierID >= 1 && c.purifierID < kWaterPurifier) found.insert("purifiers");
        if (c.purifierID == kWaterPurifier) found.insert("water purifier");
        if (c.soilID == kDoorTemplate) found.insert("doors");
    }
    // In the order a player meets them.
    std::vector<std::string> out;
    // The set sorts by letter and would put "doors" first, so this list gives the order. A rule
    // inserted above but absent here would never be written.
    for (const char* rule : {"moves", "time", "pumps", "purifiers", "water purifier", "doors"})
        if (found.count(rule)) out.push_back(rule);
    return out;
}

// The exact measure: tiles no arrangement of the tiles waters.
std::vector<int> islandsOf() { return design::islands(); }

std::string limitText(const LevelReport& r) {
    std::string s;
    if (r.moveLimit > 0) s += std::to_string(r.moveLimit) + " moves";
    if (r.timeLimit > 0) s += (s.empty() ? "" : " + ") + std::to_string(r.timeLimit) + " s";
    return s.empty() ? "-" : s;
}

std::string joined(const std::vector<std::string>& words, const std::string& by) {
    std::string s;
    for (const auto& w : words) s += (s.empty() ? "" : by) + w;
    return s;
}

std::string answersText(const LevelReport& r) {
    return std::to_string(r.winningSets) + (r.winningSetsCapped ? "+" : "");
}

std::string arrangementsText(const design::Grade& g) {
    return std::to_string(g.arrangements) + (g.arrangementsCapped ? "+" : "");
}

// How the careful player gets there: by deduction alone (and in how many
// steps), with hypotheses one at a time (steps / hypotheses refuted), or
// not without a search.
std::string deductionText(const design::DeductionResult& d) {
    switch (d.how) {
        case design::Deduced::Alone: return "alone " + std::to_string(d.steps);
        case design::Deduced::OneHypothesis:
            return "1-hyp " + std::to_string(d.steps) + "/" + std::to_string(d.hypotheses);
        default: return "search";
    }
}

const char* deductionWord(design::Deduced how) {
    switch (how) {
        case design::Deduced::Alone: return "alone";
        case design::Deduced::OneHypothesis: return "1-hyp";
        default: return "search";
    }
}

// Forced taps show only on a level that counts as labour; without labour the cell reads "no"
// whatever `forcedTaps` says.
std::string labourText(const design::Grade& g) { return g.labour ? (g.forcedTaps ? "forced" : "yes") : "no"; }

// Rounds to the nearest whole per cent by adding half of `whole` first: 2 of 3 is (200 + 1) / 3 =
// 67. With nothing to count it returns no text, which also avoids a division by zero.
std::string percent(int part, int whole) {
    if (whole == 0) return "";
    return " (" + std::to_string((100 * part + whole / 2) / whole) + " %)";
}

std::string padded(std::string s, std::size_t width) {
    if (s.size() < width) s.append(width - s.size(), ' ');
    return s;
}

// The section a level belongs to, from its name: "lv2_7" is in "lv2".
std::string sectionOf(const std::string& name) { return name.substr(0, name.find('_')); }

// The level's place in its section, from its name: "lv2_7" is 7th.
int levelNumber(const std::string& name) {
    // Reads the digits after the first underscore and stops at anything else: "lv2_10b" gives 10.
    // A name without an underscore, or with no digit right after it, gives 0.
    const std::size_t at = name.find('_');
    int n = 0;
    for (std::size_t k = at == std::string::npos ? name.size() : at + 1; k < name.size(); ++k) {
        if (name[k] < '0' || name[k] > '9') break;
        n = n * 10 + (name[k] - '0');
    }
    return n;
}

void writeTable(const std::vector<LevelReport>& reports, std::ostream& out) {
    // The entries must stay in the order of `cells` below, which takes its widths from here by
    // index; `rules` comes last with width 0 because its text may be of any length.
    const std::vector<std::pair<const char*, std::size_t>> columns = {
        {"level", 8}, {"taps", 5}, {"tiles", 6}, {"limit", 14}, {"slack", 6}, {"pollution", 10},
        {"w.purifier", 11}, {"doors", 6}, {"p.doors", 8}, {"overshoot", 10}, {"islands", 8},
        {"greedy", 7}, {"answers", 8}, {"deduction", 12}, {"lost", 6}, {"arr.", 5}, {"labour", 7},
        {"insight", 8}, {"rules", 0}};
    std::string head;
    for (const auto& [name, width] : columns) head += padded(name, width);
    out << head << "\n";
    for (const LevelReport& r : reports) {
        if (!r.solvable) {
            out << padded(r.name, 8) << "cannot be solved\n";
            continue;
        }
        const std::vector<std::string> cells = {r.name,
                                                std::to_string(r.fewestTaps),
                                                std::to_string(r.tilesToTurn),
                                                limitText(r),
                                                r.moveLimit || r.timeLimit ? std::to_string(r.slack) : "-",
                                                text(r.pollutionMatters),
                                                text(r.waterPurifierMatters),
                                                text(r.doorsNeeded),
                                                r.uses("doors") ? (r.pollutedDoors ? "yes" : "no") : "-",
                                                text(r.overshootSafe),
                                                std::to_string(r.islands.size()),
                                                text(r.greedySolves),
                                                answersText(r),
                                                deductionText(r.grade.deduction),
                                                std::to_string(r.grade.lossPercent()) + "%",
                                                arrangementsText(r.grade),
                                                labourText(r.grade),
                                                std::to_string(r.grade.insight),
                                                joined(r.rules, ", ")};
        std::string line;
        for (std::size_t k = 0; k < cells.size(); ++k) line += padded(cells[k], columns[k].second);
        while (!line.empty() && line.back() == ' ') line.pop_back();
        out << line << "\n";
    }
}

void writeCsv(const std::vector<LevelReport>& reports, std::ostream& out) {
    // The titles must keep the order of the two statements that write a row. Unlike the table, the
    // CSV gives an unsolvable level a full row, so `solvable` has to be read before the other
    // figures are used.
    out << "level,solvable,fewest_taps,tiles_to_turn,move_limit,time_limit,slack,pollution_matters,"
           "water_purifier_matters,doors_needed,polluted_doors,overshoot_safe,overshoot_need,islands,greedy_solves,"
           "answers,answers_capped,deduction,deduction_steps,hypotheses,hypotheses_tried,local_fix_losses,plays,"
           "local_fix_loss_percent,arrangements,arrangements_capped,labour,forced_taps,insight,rules\n";
    for (const LevelReport& r : reports) {
        out << r.name << "," << (r.solvable ? "yes" : "no") << "," << r.fewestTaps << "," << r.tilesToTurn << ","
            << r.moveLimit << "," << r.timeLimit << "," << r.slack << "," << text(r.pollutionMatters) << ","
            << text(r.waterPurifierMatters) << "," << text(r.doorsNeeded) << ","
            << (r.uses("doors") ? (r.pollutedDoors ? "yes" : "no") : "-") << "," << text(r.overshootSafe) << ","
            << r.overshootNeed << "," << r.islands.size() << "," << text(r.greedySolves) << "," << r.winningSets
            << "," << (r.winningSetsCapped ? "yes" : "no") << ",";
        const design::Grade& g = r.grade;
        out << deductionWord(g.deduction.how) << "," << g.deduction.steps << "," << g.deduction.hypotheses << ","
            << g.deduction.tried << "," << g.localFixLosses << "," << g.plays << "," << g.lossPercent() << ","
            << g.arrangements << "," << (g.arrangementsCapped ? "yes" : "no") << "," << (g.labour ? "yes" : "no")
            << "," << (g.forcedTaps ? "yes" : "no") << "," << g.insight << "," << joined(r.rules, " ") << "\n";
    }
}

// Ranks from 1, equal values sharing the mean of their ranks.
std::vector<double> ranks(const std::vector<int>& values) {
    // Sorts positions instead of the values, so each rank can be put back where its value stood.
    // For {10, 20, 10} the positions sort to 0, 2, 1; the two tens take ranks 1 and 2 and share
    // 1.5, 20 gets 3, and the result is {1.5, 3, 1.5}.
    std::vector<std::size_t> order(values.size());
    for (std::size_t k = 0; k < order.size(); ++k) order[k] = k;
    std::sort(order.begin(), order.end(), [&](std::size_t a, std::size_t b) { return values[a] < values[b]; });
    std::vector<double> out(values.size());
    for (std::size_t k = 0; k < order.size();) {
        std::size_t end = k;
        while (end < order.size() && values[order[end]] == values[order[k]]) ++end;
        // `k` and `end` are zero-based with `end` just past the run, so the run holds ranks k + 1
        // to end. The order std::sort leaves among equals does not matter, as they all get this
        // mean.
        const double mean = (static_cast<double>(k + 1) + static_cast<double>(end)) / 2;
        for (std::size_t j = k; j < end; ++j) out[order[j]] = mean;
        k = end;
    }
    return out;
}

std::string rhoAlong(const std::vector<int>& values) {
    const double rho = rhoAlongLevels(values);
    if (std::isnan(rho)) return "-";
    std::ostringstream text;
    text << std::fixed << std::setprecision(2) << rho;
    return text.str();
}

// The goals the figures measure, counted over the levels given.
void writeSummary(const std::vector<LevelReport>& reports, std::ostream& out) {
    // The second number counts the levels where the measure applies, the first those where it is
    // yes: yes, none and no give 1 of 2.
    auto count = [&](Measure LevelReport::*m) {
        std::pair<int, int> yesOf{0, 0};
        for (const auto& r : reports) {
            if (r.*m == Measure::none) continue;
            ++yesOf.second;
            if (r.*m == Measure::yes) ++yesOf.first;
        }
        return yesOf;
    };
    auto line = [&](const char* what, std::pair<int, int> c, const char* of) {
        out << what << ": " << c.first << " of " << c.second << " " << of << percent(c.first, c.second) << "\n";
    };
    int pollutedDoors = 0, both = 0, withIslands = 0;
    for (const auto& r : reports) {
        pollutedDoors += r.pollutedDoors ? 1 : 0;
        both += r.moveLimit > 0 && r.timeLimit > 0 ? 1 : 0;
        withIslands += r.islands.empty() ? 0 : 1;
    }
    out << "\nlevels: " << reports.size() << "\n";
    line("pollution matters", count(&LevelReport::pollutionMatters), "levels with pollution");
    line("water purifier matters", count(&LevelReport::waterPurifierMatters), "levels with a water purifier");
    int purifiers = 0, replaceable = 0;
    for (const auto& r : reports) {
        purifiers += r.waterPurifiers;
        replaceable += r.waterPurifiersReplaceable;
    }
    out << "water purifiers one colour's purifier replaces, tile by tile: " << replaceable << " of " << purifiers
        << percent(replaceable, purifiers) << "\n";
    line("doors needed", count(&LevelReport::doorsNeeded), "levels with doors");
    out << "polluted water through doors: " << pollutedDoors << " levels\n";
    line("one overshoot safe", count(&LevelReport::overshootSafe), "move-limited levels");
    out << "both limits: " << both << " levels\n";
    out << "islands: " << withIslands << " of " << reports.size() << " levels" << percent(withIslands, static_cast<int>(reports.size()))
        << "\n";
    // Per section, first half against second half: the share of levels the
    // short-sighted player loses should rise.
    std::map<std::string, std::vector<const LevelReport*>> sections;
    // The map would sort the sections by name; `order` keeps them as they first appear in
    // `reports`. The map's pointers stay good because `reports` is not changed here.
    std::vector<std::string> order;
    for (const auto& r : reports) {
        const std::string s = sectionOf(r.name);
        if (!sections.count(s)) order.push_back(s);
        sections[s].push_back(&r);
    }
    for (const std::string& s : order) {
        const auto& levels = sections[s];
        // With an odd number the middle level goes to the first half: 5 levels split into 3 and 2.
        // A section of one level has an empty second half, which the averages below guard against
        // dividing by.
        const std::size_t half = (levels.size() + 1) / 2;
        int lost[2] = {0, 0}, sizes[2] = {0, 0}, tiles[2] = {0, 0};
        for (std::size_t k = 0; k < levels.size(); ++k) {
            const int h = k < half ? 0 : 1;
            ++sizes[h];
            lost[h] += levels[k]->greedySolves == Measure::no ? 1 : 0;
            tiles[h] += levels[k]->tilesToTurn;
        }
        // The averages are whole numbers with the fraction dropped: 17 tiles over 3 levels print
        // as 5. The first and last level stand for the section's start and end, which holds
        // because `report` has sorted the list.
        out << s << ": greedy player loses " << lost[0] << " of " << sizes[0] << " in the first half, " << lost[1]
            << " of " << sizes[1] << " in the second; tiles to turn " << (sizes[0] ? tiles[0] / sizes[0] : 0)
            << " then " << (sizes[1] ? tiles[1] / sizes[1] : 0) << " on average; fewest taps "
            << levels.front()->fewestTaps << " to " << levels.back()->fewestTaps << "\n";
    }
    // The difficulty model's goals: along each section the local-fix
    // player loses more and the insight rises; past a section's first five
    // levels it mostly loses.
    const int total = static_cast<int>(reports.size());
    int lateLost = 0, late = 0;
    for (const std::string& s : order) {
        const auto& levels = sections[s];
        std::vector<int> loss, insight;
        for (std::size_t k = 0; k < levels.size(); ++k) {
            loss.push_back(levels[k]->grade.lossPercent());
            insight.push_back(levels[k]->grade.insight);
            // The first five levels count towards the correlations but not towards the late share:
            // a section of 8 adds 3 to `late`.
            if (k < 5) continue;
            ++late;
            lateLost += levels[k]->grade.lossPercent() >= 50 ? 1 : 0;
        }
        out << s << ": rho(position, local-fix loss) " << rhoAlong(loss) << ", rho(position, insight) "
            << rhoAlong(insight) << "\n";
    }
    // All three shares are taken of `total`, so an unsolvable level lowers the first two. A capped
    // count of arrangements is not taken as one, since more may exist.
    int oneAtATime = 0, unique = 0, labour = 0;
    for (const auto& r : reports) {
        oneAtATime += r.solvable && r.grade.deduction.how != design::Deduced::Search ? 1 : 0;
        unique += r.solvable && r.grade.arrangements == 1 && !r.grade.arrangementsCapped ? 1 : 0;
        labour += r.grade.labour ? 1 : 0;
    }
    out << "lost by the local-fix player in at least half its plays, past each section's fifth level: " << lateLost
        << " of " << late << percent(lateLost, late) << "\n";
    out << "solved with at most one hypothesis at a time: " << oneAtATime << " of " << total << percent(oneAtATime, total)
        << "\n";
    out << "one winning arrangement: " << unique << " of " << total << percent(unique, total) << "\n";
    out << "labour: " << labour << " of " << total << percent(labour, total) << "\n";
}

}  // namespace

double rhoAlongLevels(const std::vector<int>& values) {
    const std::size_t n = values.size();
    if (n < 2) return std::nan("");
    std::vector<int> position(n);
    for (std::size_t k = 0; k < n; ++k) position[k] = static_cast<int>(k);
    const std::vector<double> a = ranks(position), b = ranks(values);
    double ma = 0, mb = 0;
    for (std::size_t k = 0; k < n; ++k) {
        ma += a[k] / static_cast<double>(n);
        mb += b[k] / static_cast<double>(n);
    }
    double ab = 0, aa = 0, bb = 0;
    for (std::size_t k = 0; k < n; ++k) {
        ab += (a[k] - ma) * (b[k] - mb);
        aa += (a[k] - ma) * (a[k] - ma);
        bb += (b[k] - mb) * (b[k] - mb);
    }
    if (aa <= 0 || bb <= 0) return std::nan("");
    return ab / std::sqrt(aa * bb);
}

// Fills the report for one file. False means the file did not load, and `*report` is then
// untouched; a level that loads but cannot be solved returns true with `solvable` false, so a
// caller must test both. Loading comes first, since the solver, the islands and the grade work on
// the loaded level and are not passed one.
bool reportFile(const std::string& path, const ReportOptions& options, LevelReport* report, std::string* error) {
    LevelReport r;
    r.name = levelName(path);
    if (!loadLevelFile(path, error)) return false;
    const LevelDoc level = loadedLevel();
    r.rules = rulesOf(level);
    r.moveLimit = level.turn;
    r.timeLimit = level.time;
    r.islands = islandsOf();

    SolveOptions whole;
    // Without the limit the solver finds the fewest taps even where the limit is too tight, and
    // the slack below then comes out negative: 12 taps under a limit of 10 give -2.
    whole.ignoreMoveLimit = true;
    const SolveResult answer = solveLoaded(whole);
    r.solvable = answer.solvable;
    if (!r.solvable) {
        *report = r;
        return true;
    }
    const int n = answer.minTaps;
    r.fewestTaps = n;
    // The set counts a tile tapped several times only once: taps on cells 4, 4 and 9 turn two
    // tiles.
    std::set<int> turned(answer.taps.begin(), answer.taps.end());
    r.tilesToTurn = static_cast<int>(turned.size());
    // A move limit goes before a time limit: the slack is in taps on a move-limited level, in
    // seconds above minTimeLimit on one with a time limit alone, and 0 with neither.
    r.slack = r.moveLimit > 0 ? r.moveLimit - n : (r.timeLimit > 0 ? r.timeLimit - minTimeLimit(n) : 0);
    // The taps the measures below may spend. Without a move limit there is no bound in the level
    // itself, so the fewest taps plus a margin take its place.
    r.budget = r.moveLimit > 0 ? r.moveLimit : n + maxMoveMargin(n);
    {
        // The model reads the board's `flow`, so the board is built first, and the braces end both
        // before the measures below run.
        SimBoard sim;
        sim.build();
        const solve::BoardModel model(sim.flow);
        // The tile with the longest period sets the need: turned tiles with periods 2 and 6 need a
        // slack of 6 for `overshootSafe` to be yes.
        for (int c : turned) r.overshootNeed = std::max(r.overshootNeed, model.tiles[static_cast<std::size_t>(c)].period);
        r.lastingEffects = static_cast<int>(model.lastingEffectSites().size());
    }
    r.overshootSafe = measure(r.moveLimit > 0, r.moveLimit - n >= r.overshootNeed);

    const std::string& name = r.name;
    if (r.uses("pumps")) r.pollutionMatters = measure(true, pollutionMatters(level, name));
    if (r.uses("water purifier")) {
        r.waterPurifierMatters = measure(true, waterPurifierMatters(level, name, r.budget));
        for (const LevelCell& c : level.cells) r.waterPurifiers += c.purifierID == kWaterPurifier ? 1 : 0;
        r.waterPurifiersReplaceable = design::waterPurifiersOneColourReplaces(level, name, r.budget);
    }
    if (r.uses("doors")) r.doorsNeeded = measure(true, doorsNeeded(level, name, r.budget));
    r.pollutedDoors = r.uses("doors") && pollutedWaterThroughDoors(answer.taps);
    if (options.playerMeasures) {
        design::GradeOptions gradeOptions;
        gradeOptions.budget = r.budget;
        r.grade = design::grade(gradeOptions);
        r.greedySolves = measure(true, r.grade.greedyWins);
        r.winningSets = countWinningTurnSets(r.budget, options.winningSetCap, &r.winningSetsCapped);
    }
    *report = r;
    return true;
}

namespace {

// A file that fails to load is named on `err` and skipped, and an unsolvable level keeps its place
// in the output; both leave status 1 while the others are still reported. Only a plot that cannot
// be written changes it to kUsageError, after the figures have been printed.
int report(const std::vector<std::string>& files, bool csv, const std::string& plot, std::ostream& out,
           std::ostream& err) {
    const std::string me = "levelcheck report: ";
    std::vector<LevelReport> reports;
    int status = 0;
    for (const std::string& file : files) {
        LevelReport r;
        std::string error;
        if (!reportFile(file, ReportOptions{}, &r, &error)) {
            err << error << "\n";
            status = 1;
            continue;
        }
        if (!r.solvable) status = 1;
        reports.push_back(std::move(r));
    }
    // In the order the game plays them, whatever order the files came in
    // (a shell lists lv1_10 before lv1_2): the figures along a section
    // are read in that order.
    std::stable_sort(reports.begin(), reports.end(), [](const LevelReport& a, const LevelReport& b) {
        return std::make_pair(sectionOf(a.name), levelNumber(a.name)) < std::make_pair(sectionOf(b.name), levelNumber(b.name));
    });
    if (csv) {
        writeCsv(reports, out);
    } else {
        writeTable(reports, out);
        writeSummary(reports, out);
    }
    if (!plot.empty()) {
        std::ofstream f(plot, std::ios::binary | std::ios::trunc);
        f << reportPlot(reports);
        if (!f) {
            err << me << "cannot write " << plot << "\n";
            return kUsageError;
        }
    }
    return status;
}

}  // namespace

// The options write into a shared holder that the callback keeps alive after this function
// returns. `report` runs once the subcommand has been parsed, so `out`, `err` and `status` must
// still exist then.
void addReport(CLI::App& levelcheck, std::ostream& out, std::ostream& err, int& status) {
    struct Words {
        std::vector<std::string> files;
        bool csv = false;
        std::string plot;
    };
    auto w = std::make_shared<Words>();
    CLI::App* line = levelcheck.add_subcommand(
        "report", "the design figures of each level as a table (or CSV), a summary of them and, with --plot, a "
                  "picture of them along the levels");
    line->add_option("FILE", w->files, "level files")->required();
    line->add_flag("--csv", w->csv, "the figures as CSV");
    line->add_option("--plot", w->plot, "draw the figures along the levels into this SVG file")->type_name("OUT.svg");
    line->callback([w, &out, &err, &status] { status = report(w->files, w->csv, w->plot, out, err); });
}

// Draws one column of 10 units for each level, in three parts one below another: the tap counts,
// the strips of yes and no marks, and the two scores out of 100. A section is taken to begin where
// its name differs from that of the level before, so `reports` has to be sorted with each section
// in one run.
std::string reportPlot(const std::vector<LevelReport>& reports) {
    const int n = static_cast<int>(reports.size());
    const int step = 10, left = 150, top = 40, chart = 260, rowH = 16, right = 20;
    // Starting at 10 keeps `y` from dividing by zero when there are no levels, and small figures
    // from filling the whole chart.
    int highest = 10;
    for (const auto& r : reports) highest = std::max({highest, r.fewestTaps, r.moveLimit});
    // Rounded up to a multiple of 5, so the last grid line meets the top of the chart: 23 becomes
    // 25, and 25 stays.
    highest = (highest + 4) / 5 * 5;
    struct Row {
        const char* label;
        Measure (*get)(const LevelReport&);
    };
    // The last row turns its measure round: it is yes where the greedy player fails, so a filled
    // mark there means the level resists that player. The row about islands applies to every
    // level.
    const std::vector<Row> rows = {
        {"pollution matters", [](const LevelReport& r) { return r.pollutionMatters; }},
        {"water purifier matters", [](const LevelReport& r) { return r.waterPurifierMatters; }},
        {"doors needed", [](const LevelReport& r) { return r.doorsNeeded; }},
        {"polluted water in doors",
         [](const LevelReport& r) { return measure(r.uses("doors"), r.pollutedDoors); }},
        {"one overshoot safe", [](const LevelReport& r) { return r.overshootSafe; }},
        {"no islands", [](const LevelReport& r) { return measure(true, r.islands.empty()); }},
        {"greedy player loses",
         [](const LevelReport& r) { return measure(r.greedySolves != Measure::none, r.greedySolves == Measure::no); }},
    };
    const int width = left + step * std::max(n, 1) + right;
    // The parts are stacked by adding up heights: with 7 rows the strips start at 40 + 260 + 30 =
    // 330, the scores at 330 + 112 + 30 = 472, and the picture ends at 692.
    const int stripTop = top + chart + 30;
    // Below the strips, the difficulty model's two figures out of 100.
    const int scoreTop = stripTop + rowH * static_cast<int>(rows.size()) + 30, scoreChart = 200;
    const int height = scoreTop + scoreChart + 20;
    auto x = [&](int k) { return left + step * k + step / 2; };
    // SVG counts downwards, so the value is taken up from the chart's foot: with `highest` 25 a
    // value of 10 lies at 300 - 104 = 196.
    auto y = [&](int v) { return top + chart - chart * v / highest; };
    std::string s = "<svg xmlns=\"http://www.w3.org/2000/svg\" width=\"" + std::to_string(width) + "\" height=\"" +
                    std::to_string(height) + "\" font-family=\"sans-serif\" font-size=\"11\">\n";
    s += "<rect width=\"100%\" height=\"100%\" fill=\"white\"/>\n";
    // The grid of taps and the sections.
    for (int v = 0; v <= highest; v += 5) {
        s += "<line x1=\"" + std::to_string(left) + "\" x2=\"" + std::to_string(width - right) + "\" y1=\"" +
             std::to_string(y(v)) + "\" y2=\"" + std::to_string(y(v)) + "\" stroke=\"#ddd\"/>\n";
        s += "<text x=\"" + std::to_string(left - 6) + "\" y=\"" + std::to_string(y(v) + 4) +
             "\" text-anchor=\"end\">" + std::to_string(v) + "</text>\n";
    }
    for (int k = 0; k < n; ++k) {
        if (k > 0 && sectionOf(reports[static_cast<std::size_t>(k)].name) ==
                         sectionOf(reports[static_cast<std::size_t>(k - 1)].name))
            continue;
        const int lx = left + step * k;
        s += "<line x1=\"" + std::to_string(lx) + "\" x2=\"" + std::to_string(lx) + "\" y1=\"" + std::to_string(top) +
             "\" y2=\"" + std::to_string(height - 10) + "\" stroke=\"#999\"/>\n";
        s += "<text x=\"" + std::to_string(lx + 4) + "\" y=\"" + std::to_string(top + 12) + "\">" +
             sectionOf(reports[static_cast<std::size_t>(k)].name) + "</text>\n";
    }
    auto series = [&](const char* colour, const char* dash, int (*get)(const LevelReport&)) {
        std::string points;
        for (int k = 0; k < n; ++k) {
            const int v = get(reports[static_cast<std::size_t>(k)]);
            // Zero is taken as no figure, such as no move limit or no answer, so no dot is drawn
            // and a line runs straight on to the next level that has one.
            if (v <= 0) continue;
            points += std::to_string(x(k)) + "," + std::to_string(y(v)) + " ";
            s += "<circle cx=\"" + std::to_string(x(k)) + "\" cy=\"" + std::to_string(y(v)) + "\" r=\"2\" fill=\"" +
                 colour + "\"/>\n";
        }
        if (*dash == '\0')
            s += "<polyline fill=\"none\" stroke=\"" + std::string(colour) + "\" points=\"" + points + "\"/>\n";
    };
    series("#1f6fb4", "", [](const LevelReport& r) { return r.fewestTaps; });
    series("#2e9d48", "", [](const LevelReport& r) { return r.tilesToTurn; });
    series("#d9731a", "dots", [](const LevelReport& r) { return r.moveLimit; });
    // The colours repeat those given to `series` above and must be changed together with them.
    const std::vector<std::pair<const char*, const char*>> legend = {
        {"#1f6fb4", "fewest taps"}, {"#2e9d48", "tiles to turn"}, {"#d9731a", "move limit"}};
    for (std::size_t k = 0; k < legend.size(); ++k) {
        const int lx = left + 130 * static_cast<int>(k);
        s += "<rect x=\"" + std::to_string(lx) + "\" y=\"12\" width=\"12\" height=\"12\" fill=\"" + legend[k].first +
             "\"/><text x=\"" + std::to_string(lx + 16) + "\" y=\"22\">" + legend[k].second + "</text>\n";
    }
    s += "<text x=\"" + std::to_string(left + 400) + "\" y=\"22\">filled: yes, open: no, none: does not apply</text>\n";
    for (std::size_t row = 0; row < rows.size(); ++row) {
        const int ry = stripTop + rowH * static_cast<int>(row);
        s += "<text x=\"" + std::to_string(left - 6) + "\" y=\"" + std::to_string(ry + 4) + "\" text-anchor=\"end\">" +
             rows[row].label + "</text>\n";
        for (int k = 0; k < n; ++k) {
            const Measure m = rows[row].get(reports[static_cast<std::size_t>(k)]);
            if (m == Measure::none) continue;
            s += "<circle cx=\"" + std::to_string(x(k)) + "\" cy=\"" + std::to_string(ry) + "\" r=\"3.5\" stroke=\"#333\" fill=\"" +
                 (m == Measure::yes ? "#333" : "white") + "\"/>\n";
        }
    }
    auto yScore = [&](int v) { return scoreTop + scoreChart - scoreChart * v / 100; };
    for (int v = 0; v <= 100; v += 25) {
        s += "<line x1=\"" + std::to_string(left) + "\" x2=\"" + std::to_string(width - right) + "\" y1=\"" +
             std::to_string(yScore(v)) + "\" y2=\"" + std::to_string(yScore(v)) + "\" stroke=\"#ddd\"/>\n";
        s += "<text x=\"" + std::to_string(left - 6) + "\" y=\"" + std::to_string(yScore(v) + 4) +
             "\" text-anchor=\"end\">" + std::to_string(v) + "</text>\n";
    }
    s += "<text x=\"" + std::to_string(left) + "\" y=\"" + std::to_string(scoreTop - 8) +
         "\">insight score (purple) and local-fix loss rate in % (red), out of 100</text>\n";
    auto scoreSeries = [&](const char* colour, int (*get)(const LevelReport&)) {
        // One line a section: the figures are meant to rise along each.
        std::string points;
        for (int k = 0; k < n; ++k) {
            const LevelReport& r = reports[static_cast<std::size_t>(k)];
            // The old section's line is closed before the solvable test, so an unsolvable first
            // level cannot join two sections.
            if (k > 0 && sectionOf(r.name) != sectionOf(reports[static_cast<std::size_t>(k - 1)].name)) {
                s += "<polyline fill=\"none\" stroke=\"" + std::string(colour) + "\" points=\"" + points + "\"/>\n";
                points.clear();
            }
            if (!r.solvable) continue;
            // A score of 0 is drawn, unlike in `series`, because here it is a real figure.
            const int v = get(r);
            points += std::to_string(x(k)) + "," + std::to_string(yScore(v)) + " ";
            s += "<circle cx=\"" + std::to_string(x(k)) + "\" cy=\"" + std::to_string(yScore(v)) +
                 "\" r=\"2\" fill=\"" + colour + "\"/>\n";
        }
        // The last section has no level after it to close its line, so that is done here.
        s += "<polyline fill=\"none\" stroke=\"" + std::string(colour) + "\" points=\"" + points + "\"/>\n";
    };
    scoreSeries("#7b3fa0", [](const LevelReport& r) { return r.grade.insight; });
    scoreSeries("#c0392b", [](const LevelReport& r) { return r.grade.lossPercent(); });
    return s + "</svg>\n";
}

}  // namespace tw::levelcheck
