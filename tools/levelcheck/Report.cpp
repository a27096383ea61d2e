#include "tools/levelcheck/Report.h"

#include <algorithm>
#include <array>
#include <fstream>
#include <map>
#include <set>
#include <tuple>
#include <utility>

#include "board/Hex.h"
#include "data/LevelValidation.h"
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
    for (const char* rule : {"moves", "time", "pumps", "purifiers", "water purifier", "doors"})
        if (found.count(rule)) out.push_back(rule);
    return out;
}

// What the board keeps from one frame to the next, to try a tap and take it back.
struct Lasting {
    std::vector<int> pollution;
    std::vector<bool> water;
};

Lasting keep(const BoardFlow& flow) {
    Lasting l;
    for (const Soil* t : flow.soilList) {
        l.pollution.push_back(t->polutionID);
        l.water.push_back(t->hasWater);
    }
    return l;
}

void restore(BoardFlow& flow, const Lasting& l) {
    for (std::size_t i = 0; i < flow.soilList.size(); ++i) {
        Soil& t = *flow.soilList[i];
        if (t.dirty) t.hideAllMarkers();
        t.polutionID = l.pollution[i];
        if (t.soilID == 0 && !t.isEnd) t.hasWater = l.water[i];
    }
}

// Clean watered sprouts first, then watered tiles: what a player who looks
// one tap ahead sees getting better.
std::pair<int, int> greedyScore(const BoardFlow& flow) {
    int clean = 0, wet = 0;
    for (const Soil* t : flow.soilList) {
        if (t->cell < 0 || !t->hasWater) continue;
        ++wet;
        if (t->isEnd && t->polutionID == 0) ++clean;
    }
    return {clean, wet};
}

// A player who looks one tap ahead: the tap that waters the most clean
// sprouts, then the most tiles. Where no tap looks better than another, a
// player keeps to the edge of the water and turns the tile touched least so
// far; the lowest cell among equals.
bool greedyWins(int budget) {
    SimBoard sim;
    if (!sim.build()) return false;
    PlayState::hasRotateCount = false;
    BoardFlow& flow = sim.flow;
    if (flow.rebuildFlow()) return true;
    const solve::BoardModel model(flow);
    std::vector<int> tappable;
    for (int c = 0; c < kCells; ++c)
        if (model.tiles[static_cast<std::size_t>(c)].tappable) tappable.push_back(c);
    std::array<int, kCells> tapped{};
    auto atWater = [&](int c) {
        if (flow.soilList[static_cast<std::size_t>(c)]->hasWater) return true;
        for (int side = 0; side < 6; ++side) {
            const int n = neighbourAcross(c, side);
            if (n >= 0 && flow.soilList[static_cast<std::size_t>(n)]->hasWater) return true;
        }
        return false;
    };
    Lasting now = keep(flow);
    for (int step = 0; step < budget && !tappable.empty(); ++step) {
        std::vector<bool> edge;
        for (int c : tappable) edge.push_back(atWater(c));
        int best = -1;
        std::tuple<int, int, bool, int> bestScore{-1, -1, false, 0};
        for (std::size_t k = 0; k < tappable.size(); ++k) {
            const int c = tappable[k];
            Soil& t = *flow.soilList[static_cast<std::size_t>(c)];
            t.turnBy(1);
            restore(flow, now);
            const bool won = flow.rebuildFlow();
            t.turnBy(-1);
            if (won) return true;
            const auto [clean, wet] = greedyScore(flow);
            const std::tuple<int, int, bool, int> score{clean, wet, edge[k], -tapped[static_cast<std::size_t>(c)]};
            if (best < 0 || score > bestScore) {
                bestScore = score;
                best = c;
            }
        }
        flow.soilList[static_cast<std::size_t>(best)]->turnBy(1);
        ++tapped[static_cast<std::size_t>(best)];
        restore(flow, now);
        flow.rebuildFlow();
        now = keep(flow);
    }
    return false;
}

std::vector<int> islandsOf() {
    SimBoard sim;
    std::vector<int> out;
    if (!sim.build()) return out;
    const solve::BoardModel model(sim.flow);
    const auto wet = model.optimisticReach(model.sources, -1);
    for (int c = 0; c < kCells; ++c)
        if (model.tiles[static_cast<std::size_t>(c)].present && !wet[static_cast<std::size_t>(c)]) out.push_back(c);
    return out;
}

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

void writeTable(const std::vector<LevelReport>& reports, std::ostream& out) {
    const std::vector<std::pair<const char*, std::size_t>> columns = {
        {"level", 8}, {"taps", 5}, {"tiles", 6}, {"limit", 14}, {"slack", 6}, {"pollution", 10},
        {"w.purifier", 11}, {"doors", 6}, {"p.doors", 8}, {"overshoot", 10}, {"islands", 8},
        {"greedy", 7}, {"answers", 8}, {"rules", 0}};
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
                                                joined(r.rules, ", ")};
        std::string line;
        for (std::size_t k = 0; k < cells.size(); ++k) line += padded(cells[k], columns[k].second);
        while (!line.empty() && line.back() == ' ') line.pop_back();
        out << line << "\n";
    }
}

void writeCsv(const std::vector<LevelReport>& reports, std::ostream& out) {
    out << "level,solvable,fewest_taps,tiles_to_turn,move_limit,time_limit,slack,pollution_matters,"
           "water_purifier_matters,doors_needed,polluted_doors,overshoot_safe,overshoot_need,islands,greedy_solves,"
           "answers,answers_capped,rules\n";
    for (const LevelReport& r : reports) {
        out << r.name << "," << (r.solvable ? "yes" : "no") << "," << r.fewestTaps << "," << r.tilesToTurn << ","
            << r.moveLimit << "," << r.timeLimit << "," << r.slack << "," << text(r.pollutionMatters) << ","
            << text(r.waterPurifierMatters) << "," << text(r.doorsNeeded) << ","
            << (r.uses("doors") ? (r.pollutedDoors ? "yes" : "no") : "-") << "," << text(r.overshootSafe) << ","
            << r.overshootNeed << "," << r.islands.size() << "," << text(r.greedySolves) << "," << r.winningSets
            << "," << (r.winningSetsCapped ? "yes" : "no") << "," << joined(r.rules, " ") << "\n";
    }
}

// The goals the figures measure, counted over the levels given.
void writeSummary(const std::vector<LevelReport>& reports, std::ostream& out) {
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
    line("doors needed", count(&LevelReport::doorsNeeded), "levels with doors");
    out << "polluted water through doors: " << pollutedDoors << " levels\n";
    line("one overshoot safe", count(&LevelReport::overshootSafe), "move-limited levels");
    out << "both limits: " << both << " levels\n";
    out << "islands: " << withIslands << " of " << reports.size() << " levels" << percent(withIslands, static_cast<int>(reports.size()))
        << "\n";
    // Per section, first half against second half: the share of levels the
    // short-sighted player loses should rise.
    std::map<std::string, std::vector<const LevelReport*>> sections;
    std::vector<std::string> order;
    for (const auto& r : reports) {
        const std::string s = sectionOf(r.name);
        if (!sections.count(s)) order.push_back(s);
        sections[s].push_back(&r);
    }
    for (const std::string& s : order) {
        const auto& levels = sections[s];
        const std::size_t half = (levels.size() + 1) / 2;
        int lost[2] = {0, 0}, sizes[2] = {0, 0}, tiles[2] = {0, 0};
        for (std::size_t k = 0; k < levels.size(); ++k) {
            const int h = k < half ? 0 : 1;
            ++sizes[h];
            lost[h] += levels[k]->greedySolves == Measure::no ? 1 : 0;
            tiles[h] += levels[k]->tilesToTurn;
        }
        out << s << ": greedy player loses " << lost[0] << " of " << sizes[0] << " in the first half, " << lost[1]
            << " of " << sizes[1] << " in the second; tiles to turn " << (sizes[0] ? tiles[0] / sizes[0] : 0)
            << " then " << (sizes[1] ? tiles[1] / sizes[1] : 0) << " on average; fewest taps "
            << levels.front()->fewestTaps << " to " << levels.back()->fewestTaps << "\n";
    }
}

}  // namespace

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
    whole.ignoreMoveLimit = true;
    const SolveResult answer = solveLoaded(whole);
    r.solvable = answer.solvable;
    if (!r.solvable) {
        *report = r;
        return true;
    }
    const int n = answer.minTaps;
    r.fewestTaps = n;
    std::set<int> turned(answer.taps.begin(), answer.taps.end());
    r.tilesToTurn = static_cast<int>(turned.size());
    r.slack = r.moveLimit > 0 ? r.moveLimit - n : (r.timeLimit > 0 ? r.timeLimit - minTimeLimit(n) : 0);
    r.budget = r.moveLimit > 0 ? r.moveLimit : n + maxMoveMargin(n);
    {
        SimBoard sim;
        sim.build();
        const solve::BoardModel model(sim.flow);
        for (int c : turned) r.overshootNeed = std::max(r.overshootNeed, model.tiles[static_cast<std::size_t>(c)].period);
        r.lastingEffects = static_cast<int>(model.lastingEffectSites().size());
    }
    r.overshootSafe = measure(r.moveLimit > 0, r.moveLimit - n >= r.overshootNeed);

    const std::string& name = r.name;
    if (r.uses("pumps")) r.pollutionMatters = measure(true, pollutionMatters(level, name));
    if (r.uses("water purifier")) r.waterPurifierMatters = measure(true, waterPurifierMatters(level, name, answer.taps));
    if (r.uses("doors")) r.doorsNeeded = measure(true, doorsNeeded(level, name, r.budget));
    r.pollutedDoors = r.uses("doors") && pollutedWaterThroughDoors(answer.taps);
    if (options.playerMeasures) {
        r.greedySolves = measure(true, greedyWins(r.budget));
        r.winningSets = countWinningTurnSets(r.budget, options.winningSetCap, &r.winningSetsCapped);
    }
    *report = r;
    return true;
}

int runReport(const std::vector<std::string>& args, std::ostream& out, std::ostream& err) {
    const std::string me = "levelcheck report: ";
    std::vector<std::string> files;
    bool csv = false;
    std::string plot;
    CommandLine line("levelcheck report");
    line.flag("--csv", csv);
    line.value("--plot", plot, "a file to write the picture to");
    line.rest(files);
    if (!line.parse(args, err)) return kUsageError;
    if (line.helpAsked()) {
        out << usage();
        return 0;
    }
    if (files.empty()) {
        err << me << "which level files? (levelcheck report FILE... [--csv] [--plot OUT.svg])\n";
        return kUsageError;
    }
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

std::string reportPlot(const std::vector<LevelReport>& reports) {
    const int n = static_cast<int>(reports.size());
    const int step = 10, left = 150, top = 40, chart = 260, rowH = 16, right = 20;
    int highest = 10;
    for (const auto& r : reports) highest = std::max({highest, r.fewestTaps, r.moveLimit});
    highest = (highest + 4) / 5 * 5;
    struct Row {
        const char* label;
        Measure (*get)(const LevelReport&);
    };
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
    const int stripTop = top + chart + 30;
    const int height = stripTop + rowH * static_cast<int>(rows.size()) + 20;
    auto x = [&](int k) { return left + step * k + step / 2; };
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
    return s + "</svg>\n";
}

}  // namespace tw::levelcheck
