#include "tools/levelcheck/Generate.h"

#include <climits>
#include <fstream>
#include <set>

#include "design/Daily.h"
#include "design/Generator.h"
#include "platform/CommandLine.h"
#include "platform/JsonWriter.h"
#include "tools/levelcheck/Commands.h"

namespace tw::levelcheck {

namespace {

using design::LevelSpec;

// "LO-HI" or "N" (both ends N), each from lo to hi.
bool bandIn(const std::string& text, int lo, int hi, int* from, int* to) {
    const auto dash = text.find('-');
    const auto a = intIn(text.substr(0, dash), lo, hi);
    const auto b = dash == std::string::npos ? a : intIn(text.substr(dash + 1), lo, hi);
    if (!a || !b || *a > *b) return false;
    *from = *a;
    *to = *b;
    return true;
}

// The name after `name` in a numbered series: "lv2_5" -> "lv2_6"; a name
// that ends in no number gets "_2", then "_3".
std::string nextName(const std::string& name) {
    std::size_t digits = name.size();
    while (digits > 0 && name[digits - 1] >= '0' && name[digits - 1] <= '9') --digits;
    if (digits == name.size() || name.size() - digits > 6) return name + "_2";
    return name.substr(0, digits) + std::to_string(std::stoi(name.substr(digits)) + 1);
}

const char* deducedText(design::Deduced how) {
    switch (how) {
        case design::Deduced::Alone: return "alone";
        case design::Deduced::OneHypothesis: return "one-hypothesis";
        default: return "search";
    }
}

struct Words {
    std::string section, kind, seed, count, out, name, springs, sprouts, water, stones, decoys, pumps, limit, slack, taps,
        turn, insight, outline, tiles, tries, arrangements, loss;
    bool wrongPurifiers = false, waterPurifier = false, pollutedSpring = false, doors = false, pollutedDoors = false,
         startsBroken = false, deducible = false, noLabour = false;
};

// Reads the options over the section's own specification; on a mistake,
// says which word and why on `err`.
bool readSpec(const Words& w, const CommandLine& line, LevelSpec& spec, std::ostream& err) {
    const std::string me = "levelcheck generate: ";
    auto number = [&](const char* option, const std::string& text, int lo, int hi, int& to) {
        if (!line.given(option)) return true;
        const auto n = intIn(text, lo, hi);
        if (!n) {
            err << me << option << " " << jsonQuote(text) << " is not a whole number from " << lo << " to " << hi
                << "\n";
            return false;
        }
        to = *n;
        return true;
    };
    auto band = [&](const char* option, const std::string& text, int hi, int& lo, int& up) {
        if (!line.given(option)) return true;
        if (!bandIn(text, 0, hi, &lo, &up)) {
            err << me << option << " " << jsonQuote(text) << " is not a band LO-HI of whole numbers from 0 to " << hi
                << "\n";
            return false;
        }
        return true;
    };
    if (!number("--springs", w.springs, 1, 4, spec.springs) || !number("--sprouts", w.sprouts, 1, 8, spec.sprouts) ||
        !number("--water-tiles", w.water, 1, 30, spec.waterTiles) || !number("--stones", w.stones, 0, 12, spec.stones) ||
        !number("--decoys", w.decoys, 0, 100, spec.decoys) || !number("--pumps", w.pumps, 0, 4, spec.pumps) ||
        !number("--slack", w.slack, 0, 120, spec.slack) || !number("--tries", w.tries, 1, 1000000, spec.maxTries) ||
        !band("--taps", w.taps, 99, spec.tapsLo, spec.tapsHi) ||
        !band("--turn", w.turn, 35, spec.turnLo, spec.turnHi) ||
        !band("--insight", w.insight, 100, spec.insightLo, spec.insightHi) ||
        !number("--arrangements", w.arrangements, 1, 49, spec.maxArrangements) ||
        !band("--loss", w.loss, 100, spec.lossLo, spec.lossHi))
        return false;
    if (w.deducible) spec.noSearch = true;
    if (w.noLabour) spec.noLabour = true;
    if (w.wrongPurifiers) spec.wrongPurifiers = true;
    if (w.waterPurifier) spec.waterPurifier = true;
    if (w.pollutedSpring) spec.pollutedSpring = true;
    if (w.doors) spec.doors = true;
    if (w.pollutedDoors) spec.doors = spec.pollutedDoors = true;
    if (w.startsBroken) spec.startsBroken = true;
    if (spec.waterPurifier && spec.pumps < 2) spec.pumps = 2;
    if (spec.pollutedDoors && spec.pumps < 1) spec.pumps = 1;
    if (line.given("--limit")) {
        if (w.limit == "none") spec.limit = design::LimitKind::None;
        else if (w.limit == "moves") spec.limit = design::LimitKind::Moves;
        else if (w.limit == "time") spec.limit = design::LimitKind::Time;
        else {
            err << me << "--limit " << jsonQuote(w.limit) << " is not none, moves or time\n";
            return false;
        }
    }
    if (line.given("--outline")) {
        const std::pair<const char*, design::Outline> kinds[] = {{"full", design::Outline::Full},
                                                                 {"trimmed", design::Outline::Trimmed},
                                                                 {"holes", design::Outline::Holes},
                                                                 {"window", design::Outline::Window},
                                                                 {"varied", design::Outline::Varied}};
        bool known = false;
        for (const auto& [word, kind] : kinds)
            if (w.outline == word) {
                spec.outline = kind;
                known = true;
            }
        if (!known) {
            err << me << "--outline " << jsonQuote(w.outline) << " is not full, trimmed, holes, window or varied\n";
            return false;
        }
    }
    if (line.given("--tiles")) {
        spec.tiles.clear();
        std::size_t at = 0;
        while (at <= w.tiles.size()) {
            const std::size_t comma = std::min(w.tiles.find(',', at), w.tiles.size());
            const auto t = intIn(w.tiles.substr(at, comma - at), 2, 11);
            if (!t) {
                err << me << "--tiles " << jsonQuote(w.tiles) << " is not a list of channel templates 2 to 11\n";
                return false;
            }
            spec.tiles.push_back(*t);
            at = comma + 1;
        }
    }
    return true;
}

}  // namespace

int runGenerate(const std::vector<std::string>& args, std::ostream& out, std::ostream& err) {
    const std::string me = "levelcheck generate: ";
    Words w;
    CommandLine line("levelcheck generate");
    line.value("--section", w.section, "a section 1 to 4");
    line.value("--kind", w.kind, "a kind of level");
    line.value("--seed", w.seed, "a seed");
    line.value("--count", w.count, "a number of levels");
    line.value("--out", w.out, "a folder, or - for the standard output");
    line.value("--name", w.name, "a level name");
    line.value("--springs", w.springs);
    line.value("--sprouts", w.sprouts);
    line.value("--water-tiles", w.water);
    line.value("--stones", w.stones);
    line.value("--decoys", w.decoys, "a percentage");
    line.value("--pumps", w.pumps);
    line.flag("--wrong-purifiers", w.wrongPurifiers);
    line.flag("--water-purifier", w.waterPurifier);
    line.flag("--polluted-spring", w.pollutedSpring);
    line.flag("--doors", w.doors);
    line.flag("--polluted-doors", w.pollutedDoors);
    line.value("--limit", w.limit, "none, moves or time");
    line.value("--slack", w.slack);
    line.value("--taps", w.taps, "a band LO-HI");
    line.value("--turn", w.turn, "a band LO-HI");
    line.value("--insight", w.insight, "a band LO-HI");
    line.value("--outline", w.outline);
    line.value("--tiles", w.tiles, "a list of templates");
    line.flag("--starts-broken", w.startsBroken);
    line.value("--tries", w.tries);
    line.value("--arrangements", w.arrangements, "a number of winning arrangements at most");
    line.flag("--deducible", w.deducible);
    line.value("--loss", w.loss, "a band LO-HI of per cent");
    line.flag("--no-labour", w.noLabour);
    if (!line.parse(args, err)) return kUsageError;
    if (line.helpAsked()) {
        out << usage();
        return 0;
    }
    const auto section = intIn(w.section, 1, 4);
    if (!section) {
        err << me << "--section " << jsonQuote(w.section) << " is not a section from 1 to 4\n";
        return kUsageError;
    }
    const auto seed = line.given("--seed") ? intIn(w.seed, 0, INT_MAX) : std::optional<int>(1);
    if (!seed) {
        err << me << "--seed " << jsonQuote(w.seed) << " is not a whole number from 0 to " << INT_MAX << "\n";
        return kUsageError;
    }
    const auto count = line.given("--count") ? intIn(w.count, 1, 100000) : std::optional<int>(1);
    if (!count) {
        err << me << "--count " << jsonQuote(w.count) << " is not a whole number from 1 to 100000\n";
        return kUsageError;
    }
    const auto kind = design::kindSpec(line.given("--kind") ? w.kind : "section", *section);
    if (!kind) {
        err << me << "--kind " << jsonQuote(w.kind) << " is not one of";
        for (const std::string& k : design::levelKinds()) err << " " << k;
        err << "\n";
        return kUsageError;
    }
    LevelSpec spec = *kind;
    if (!readSpec(w, line, spec, err)) return kUsageError;

    std::string name = line.given("--name") ? w.name : "gen" + std::to_string(*section) + "_" + std::to_string(*seed);
    int status = 0;
    for (int k = 0; k < *count; ++k, name = nextName(name)) {
        const std::uint64_t s = static_cast<std::uint64_t>(*seed) + static_cast<std::uint64_t>(k);
        const auto made = design::generate(spec, s);
        if (!made) {
            err << me << name << ": no level to the specification from seed " << s << " in " << spec.maxTries
                << " tries\n";
            status = 1;
            continue;
        }
        const std::string text = design::levelText(made->level);
        if (w.out == "-") {
            out << text;
        } else if (!w.out.empty()) {
            const std::string path = w.out + "/" + name;
            std::ofstream f(path, std::ios::binary | std::ios::trunc);
            f << text;
            if (!f) {
                err << me << "cannot write " << path << "\n";
                return kUsageError;
            }
        }
        const design::Grade& g = made->grade;
        // The figures go to the error stream when the documents take the output.
        std::ostream& figures = w.out == "-" ? err : out;
        figures << name << " seed " << s << " hash " << design::hashText(design::levelHash(made->level)) << " taps "
                << g.fewestTaps << " tiles " << g.tilesToTurn << " moves " << made->level.turn << " time "
                << made->level.time << " insight " << g.insight << " deduction " << deducedText(g.deduction.how)
                << " greedy " << (g.greedyWins ? "wins" : "loses") << " local-fix-losses " << g.localFixLosses
                << " arrangements " << g.arrangements << (g.arrangementsCapped ? "+" : "") << " tries "
                << made->tries << "\n";
    }
    return status;
}

int runDaily(const std::vector<std::string>& args, std::ostream& out, std::ostream& err) {
    const std::string me = "levelcheck daily: ";
    std::vector<std::string> dates;
    CommandLine line("levelcheck daily");
    line.rest(dates);
    if (!line.parse(args, err)) return kUsageError;
    if (line.helpAsked()) {
        out << usage();
        return 0;
    }
    if (dates.empty()) {
        err << me << "which dates (YYYY-MM-DD)?\n";
        return kUsageError;
    }
    // Every date is read before any level is made, so a typo late in a
    // long list leaves no half-written list behind.
    std::vector<Date> days;
    for (const std::string& text : dates) {
        const auto date = parseDate(text);
        if (!date) {
            err << me << jsonQuote(text) << " is not a date YYYY-MM-DD\n";
            return kUsageError;
        }
        days.push_back(*date);
    }
    // The golden list's own layout, one date a line, so it can be written
    // over the old one and compared with it line by line.
    int status = 0;
    out << "{\"days\": [\n";
    for (std::size_t k = 0; k < days.size(); ++k) {
        const auto made = design::dailyLevel(days[k]);
        if (!made) {
            err << me << dateText(days[k]) << ": no level\n";
            status = 1;
        }
        out << "{\"date\": \"" << dateText(days[k]) << "\", \"hash\": \""
            << (made ? design::hashText(design::levelHash(made->level)) : "") << "\"}"
            << (k + 1 < days.size() ? ",\n" : "\n");
    }
    out << "]}\n";
    return status;
}

}  // namespace tw::levelcheck
