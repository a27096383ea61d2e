/*
 * Turns seeds and a specification into level documents with their figures, and dates into a list
 * of daily hashes. Each command registers its options with the parser together with a callback;
 * parsing fills a shared holder of words, and the callback then does the work and leaves the exit
 * status in the caller's variable. The specification's numbers stay text until parsing is over,
 * when they are laid over the one the kind and section give, so an option left out keeps that
 * kind's value. A mistake in those words ends the run before a level is made.
 */
#include "tools/levelcheck/Generate.h"

#include <climits>
#include <fstream>
#include <memory>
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
    // A text without a dash is one number for both ends: "5" gives 5 to 5, "3-7" gives 3 to 7, and
    // "7-3" is refused. The outputs are written only on success.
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
    // At most six trailing digits are counted up, which keeps std::stoi in range: "lv2_9" becomes
    // "lv2_10", while "lv2_1234567" becomes "lv2_1234567_2" and then "lv2_1234567_3".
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

// The words of the command line. Section, seed and count are checked and converted by the parser;
// the specification's texts are kept as typed for readSpec to check. The parser writes into these
// fields by reference, so the object has to outlive the parse.
struct Words {
    int section = 0, seed = 1, count = 1;
    std::string kind = "section";
    std::string out, name, springs, sprouts, water, stones, decoys, pumps, limit, slack, taps,
        turn, insight, outline, tiles, tries, arrangements, loss;
    bool wrongPurifiers = false, waterPurifier = false, pollutedSpring = false, doors = false, pollutedDoors = false,
         startsBroken = false, deducible = false, noLabour = false;
};

// Reads the options over the section's own specification; on a mistake,
// says which word and why on `err`.
bool readSpec(const Words& w, const CLI::App& line, LevelSpec& spec, std::ostream& err) {
    const std::string me = "levelcheck generate: ";
    // An option absent from the line passes and leaves `to` as the kind set it. Presence is asked
    // of the parser, not judged from the text, so whatever was typed is put to the check.
    auto number = [&](const char* option, const std::string& text, int lo, int hi, int& to) {
        if (!line.count(option)) return true;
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
        if (!line.count(option)) return true;
        if (!bandIn(text, 0, hi, &lo, &up)) {
            err << me << option << " " << jsonQuote(text) << " is not a band LO-HI of whole numbers from 0 to " << hi
                << "\n";
            return false;
        }
        return true;
    };
    // The chain stops at the first bad option, so one mistake is named a run. Options before it
    // have been written into `spec` by then, so a caller must drop `spec` when this returns false,
    // as `generate` does.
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
    // A flag can only turn a requirement on; a kind that already asks for it keeps it whether or
    // not the flag is given.
    if (w.deducible) spec.noSearch = true;
    if (w.noLabour) spec.noLabour = true;
    if (w.wrongPurifiers) spec.wrongPurifiers = true;
    if (w.waterPurifier) spec.waterPurifier = true;
    if (w.pollutedSpring) spec.pollutedSpring = true;
    if (w.doors) spec.doors = true;
    if (w.pollutedDoors) spec.doors = spec.pollutedDoors = true;
    if (w.startsBroken) spec.startsBroken = true;
    // These floors come after --pumps is read and win over it: `--pumps 1 --water-purifier` ends
    // with 2 pumps, and `--pumps 0 --polluted-doors` with at least 1. They test `spec`, not the
    // flags, so a kind that asks for the feature by itself is raised too.
    if (spec.waterPurifier && spec.pumps < 2) spec.pumps = 2;
    if (spec.pollutedDoors && spec.pumps < 1) spec.pumps = 1;
    if (line.count("--limit")) {
        if (w.limit == "none") spec.limit = design::LimitKind::None;
        else if (w.limit == "moves") spec.limit = design::LimitKind::Moves;
        else if (w.limit == "time") spec.limit = design::LimitKind::Time;
        else {
            err << me << "--limit " << jsonQuote(w.limit) << " is not none, moves or time\n";
            return false;
        }
    }
    if (line.count("--outline")) {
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
    if (line.count("--tiles")) {
        // The list given replaces the kind's own templates; without this it would be added to
        // them.
        spec.tiles.clear();
        std::size_t at = 0;
        // With "2,3" the passes read "2" at 0 and "3" at 2, then `at` is 4, past the size of 3,
        // and the loop ends. The `<=` gives a comma at the very end one more pass, so the empty
        // piece after it goes to the check as well.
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

// The options of `levelcheck generate`, in the groups its usage text shows.
void describeGenerate(CLI::App& line, Words& w) {
    const std::string what = "What to make";
    line.add_option("--section", w.section, "the section whose levels to make, 1 to " + std::to_string(kSectionCount))
        ->transform(wholeNumber(1, kSectionCount))
        ->type_name("S")
        ->required()
        ->group(what);
    line.add_option("--kind", w.kind, "the kind of level (default section)")
        ->check(CLI::IsMember(design::levelKinds()))
        ->type_name("K")
        ->group(what);
    line.add_option("--seed", w.seed, "the first seed (default 1)")
        ->transform(wholeNumber(0, INT_MAX))
        ->type_name("N")
        ->group(what);
    line.add_option("--count", w.count, "how many levels (default 1)")
        ->transform(wholeNumber(1, 100000))
        ->type_name("K")
        ->group(what);
    line.add_option("--out", w.out, "write the levels to DIR, or to the output with -")->type_name("DIR|-")->group(what);
    line.add_option("--name", w.name, "the first level's name")->type_name("NAME")->group(what);

    const std::string spec = "The specification";
    // Binds each option to a plain text field, so the parser takes what is typed and readSpec
    // enforces the range later. The names here must match those readSpec asks `line.count` about,
    // since CLI11 throws for a name it does not know.
    auto option = [&](const char* name, std::string& to, const char* text, const char* type) {
        line.add_option(name, to, text)->type_name(type)->group(spec);
    };
    auto flag = [&](const char* name, bool& to, const char* text) { line.add_flag(name, to, text)->group(spec); };
    option("--springs", w.springs, "springs", "N");
    option("--sprouts", w.sprouts, "sprouts", "N");
    option("--water-tiles", w.water, "tiles the water must cross", "N");
    option("--stones", w.stones, "stones", "N");
    option("--decoys", w.decoys, "tiles off the water's way, per cent", "PCT");
    option("--pumps", w.pumps, "pumps", "N");
    flag("--wrong-purifiers", w.wrongPurifiers, "purifiers of the wrong colour");
    flag("--water-purifier", w.waterPurifier, "a water purifier");
    flag("--polluted-spring", w.pollutedSpring, "a polluted spring");
    flag("--doors", w.doors, "doors");
    flag("--polluted-doors", w.pollutedDoors, "polluted water through the doors");
    option("--limit", w.limit, "none, moves or time", "none|moves|time");
    option("--slack", w.slack, "taps or seconds beyond the fewest", "N");
    option("--taps", w.taps, "the fewest taps", "LO-HI");
    option("--turn", w.turn, "tiles turned", "LO-HI");
    option("--insight", w.insight, "the insight figure", "LO-HI");
    option("--outline", w.outline, "the board's outline", "full|trimmed|holes|window|varied");
    option("--tiles", w.tiles, "the channel templates to use", "2,3,...");
    flag("--starts-broken", w.startsBroken, "no water reaches a sprout at the start");
    option("--tries", w.tries, "tries per seed", "N");
    option("--arrangements", w.arrangements, "at most N winning arrangements", "N");
    flag("--deducible", w.deducible, "solvable without search");
    option("--loss", w.loss, "local-fix loss rate, per cent", "LO-HI");
    flag("--no-labour", w.noLabour, "taps under 2 x tiles turned");
}

// Makes one level for each seed from `w.seed` on. A seed that gives no level is reported and sets
// status 1 while the rest go on; a file that cannot be written stops the run with kUsageError, and
// the files written before it stay.
int generate(const Words& w, const CLI::App& line, std::ostream& out, std::ostream& err) {
    const std::string me = "levelcheck generate: ";
    const auto kind = design::kindSpec(w.kind, w.section);
    if (!kind) {
        err << me << "--kind " << jsonQuote(w.kind) << " is not a kind of level\n";
        return kUsageError;
    }
    LevelSpec spec = *kind;
    if (!readSpec(w, line, spec, err)) return kUsageError;

    // Section 2 and seed 5 give "gen2_5", and nextName then counts on in step with the seeds.
    std::string name = line.count("--name") ? w.name : "gen" + std::to_string(w.section) + "_" + std::to_string(w.seed);
    int status = 0;
    // The name moves on in the loop header, so a seed that fails still uses up its name and later
    // names keep to their seeds.
    for (int k = 0; k < w.count; ++k, name = nextName(name)) {
        // Widened before the addition: the seed may be INT_MAX, where adding `k` as an int would
        // overflow.
        const std::uint64_t s = static_cast<std::uint64_t>(w.seed) + static_cast<std::uint64_t>(k);
        const auto made = design::generate(spec, s);
        if (!made) {
            err << me << name << ": no level to the specification from seed " << s << " in " << spec.maxTries
                << " tries\n";
            status = 1;
            continue;
        }
        const std::string text = design::levelText(made->level);
        // With "-" the documents go to the output, with a directory to files in it; with --out
        // left out no document is written and only the figures appear.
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

// Prints a JSON object with an entry for every date in the order given. A date without a level
// keeps its entry with an empty hash, so the lines still match the dates, and the status becomes
// 1.
int daily(const std::vector<std::string>& dates, std::ostream& out, std::ostream& err) {
    const std::string me = "levelcheck daily: ";
    // Every date is read before any level is made, so a typo late in a
    // long list leaves no half-written list behind.
    std::vector<Date> days;
    // The dereference relies on addDaily's validator, which refuses a text parseDate cannot read
    // before this is called.
    for (const std::string& text : dates) days.push_back(*parseDate(text));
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

}  // namespace

// The callback holds a share of `w`, which keeps the fields alive after this function returns,
// while the options are bound to them by reference. `out`, `err` and `status` are captured by
// reference as well, so the caller's objects must live until parsing is over.
void addGenerate(CLI::App& levelcheck, std::ostream& out, std::ostream& err, int& status) {
    auto w = std::make_shared<Words>();
    CLI::App* line = levelcheck.add_subcommand(
        "generate", "make K levels from seeds N, N+1, ... of a kind, changed by the options of the specification, "
                    "write each to DIR/NAME (names count up: lv2_5, lv2_6, ...) or to the output, and print their "
                    "figures");
    describeGenerate(*line, *w);
    line->callback([line, w, &out, &err, &status] { status = generate(*w, *line, out, err); });
}

void addDaily(CLI::App& levelcheck, std::ostream& out, std::ostream& err, int& status) {
    auto dates = std::make_shared<std::vector<std::string>>();
    CLI::App* line = levelcheck.add_subcommand(
        "daily", "the daily level of each date as the golden list tests/fixtures/daily-golden.json writes it: the "
                 "date and its hash");
    line->add_option("DATE", *dates, "dates, YYYY-MM-DD")
        ->required()
        ->check(CLI::Validator(
            [](std::string& text) { return std::string(parseDate(text) ? "" : jsonQuote(text) + " is not a date YYYY-MM-DD"); },
            ""));
    line->callback([dates, &out, &err, &status] { status = daily(*dates, out, err); });
}

}  // namespace tw::levelcheck
