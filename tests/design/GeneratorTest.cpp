#include "design/Generator.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <set>
#include <sstream>

#include "design/Limits.h"
#include "platform/Json.h"
#include "solve/Solver.h"
#include "support/TempDir.h"
#include "tools/levelcheck/SolveCore.h"

namespace tw::design {
namespace {

struct GoldenCase {
    std::string kind;
    int section = 0;
    std::uint64_t seed = 0;
    std::string hash;
};

// The golden list is one file, read here and by the browser test, so the
// desktop and the web build are held to the same levels.
std::vector<GoldenCase> goldenList() {
    std::ifstream f(std::string(TARNWELL_FIXTURES) + "/generator-golden.json");
    std::stringstream text;
    text << f.rdbuf();
    const auto doc = JsonDocument::parse(text.str());
    std::vector<GoldenCase> out;
    if (!doc) return out;
    const JsonNode levels = doc->root()["levels"];
    for (std::size_t k = 0; k < levels.size(); ++k) {
        const JsonNode c = levels[k];
        out.push_back({c["kind"].textOr(), std::stoi(c["section"].textOr("0")),
                       std::stoull(c["seed"].textOr("0")), c["hash"].textOr()});
    }
    return out;
}

std::optional<Generated> make(const std::string& kind, int section, std::uint64_t seed) {
    const auto spec = kindSpec(kind, section);
    if (!spec) return std::nullopt;
    return generate(*spec, seed);
}

// Any change to the generator, the solver or the flow that changes a level
// made from a seed shows here: the shipped levels are remade from these.
TEST(Generator, MakesTheGoldenLevels) {
    const auto golden = goldenList();
    ASSERT_GE(golden.size(), 10u);
    for (const GoldenCase& c : golden) {
        SCOPED_TRACE(c.kind + " section " + std::to_string(c.section) + " seed " + std::to_string(c.seed));
        const auto made = make(c.kind, c.section, c.seed);
        ASSERT_TRUE(made.has_value());
        EXPECT_EQ(hashText(levelHash(made->level)), c.hash);
        // The same seed and spec again: the same level, whatever ran in between.
        EXPECT_EQ(levelHash(make(c.kind, c.section, c.seed)->level), levelHash(made->level));
    }
}

// Every kind in every section: the linter has nothing to say about what the
// generator gives (no error, no lasting effect, no rule that does not matter,
// no island, no unsafe limit), and its answer wins through the game's flow
// within the level's own limit.
TEST(Generator, GivesProvenLevelsThatLintClean) {
    const testing_support::TempDir temp("generator");
    const std::filesystem::path& dir = temp.path();
    std::set<std::uint64_t> seen;
    for (const std::string& kind : levelKinds())
        for (int section = 1; section <= 4; ++section) {
            const std::uint64_t seed = static_cast<std::uint64_t>(section * 100 + 7);
            SCOPED_TRACE(kind + " section " + std::to_string(section));
            const auto made = make(kind, section, seed);
            ASSERT_TRUE(made.has_value());
            seen.insert(levelHash(made->level));
            const LevelDoc& level = made->level;
            EXPECT_FALSE(level.turn > 0 && level.time > 0);

            const std::string path = (dir / levelName(section, 1)).string();
            std::ofstream(path, std::ios::binary | std::ios::trunc) << levelText(level);
            for (const levelcheck::Finding& f : levelcheck::lintFile(path)) {
                ADD_FAILURE() << (f.warning ? "warning: " : "error: ") << f.text << "\n" << levelText(level);
            }

            ASSERT_TRUE(loadLevel(level, "generated"));
            const solve::SolveResult r = solve::solve(solve::SolveRequest{});
            ASSERT_TRUE(r.solvable);
            EXPECT_EQ(r.minTaps, made->grade.fewestTaps);
            EXPECT_GE(solve::replayTaps(solve::SolveRequest{}, r.taps), 0);
            if (level.turn > 0) EXPECT_LE(level.turn, r.minTaps + maxMoveMargin(r.minTaps));
            if (level.time > 0) EXPECT_GE(level.time, minTimeLimit(r.minTaps));
        }
    // Ten kinds in four sections: a generator that ignored its spec would
    // give the same few boards.
    EXPECT_GE(seen.size(), 30u);
    std::filesystem::remove_all(dir);
}

// The bands are kept, and a band no candidate can meet gives nothing
// rather than a level outside it.
TEST(Generator, HonoursTheTargetBands) {
    struct Case {
        const char* name;
        int section, tapsLo, tapsHi, turnLo, turnHi, insightLo, insightHi;
        bool found;
    };
    const Case cases[] = {
        {"short", 1, 2, 4, 1, 35, 0, 100, true},
        {"long", 2, 14, 18, 1, 35, 0, 100, true},
        {"many tiles", 3, 1, 60, 7, 35, 0, 100, true},
        {"low insight", 4, 8, 24, 1, 35, 0, 40, true},
        {"high insight", 4, 8, 24, 1, 35, 60, 100, true},
        {"beyond any board", 1, 90, 99, 1, 35, 0, 100, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        LevelSpec spec = sectionSpec(c.section);
        spec.tapsLo = c.tapsLo;
        spec.tapsHi = c.tapsHi;
        spec.turnLo = c.turnLo;
        spec.turnHi = c.turnHi;
        spec.insightLo = c.insightLo;
        spec.insightHi = c.insightHi;
        if (!c.found) spec.maxTries = 50;
        for (std::uint64_t seed = 1; seed <= 3; ++seed) {
            const auto made = generate(spec, seed);
            ASSERT_EQ(made.has_value(), c.found);
            if (!made) continue;
            const Grade& g = made->grade;
            EXPECT_GE(g.fewestTaps, c.tapsLo);
            EXPECT_LE(g.fewestTaps, c.tapsHi);
            EXPECT_GE(g.tilesToTurn, c.turnLo);
            EXPECT_LE(g.tilesToTurn, c.turnHi);
            EXPECT_GE(g.insight, c.insightLo);
            EXPECT_LE(g.insight, c.insightHi);
        }
    }
}

// A level asked for with the level set's filters has what it was asked
// for, by a grade of its own from scratch: one winning arrangement,
// deduction without search, no labour, the loss rate in its band; and the
// figures generate() reported are that grade's.
TEST(Generator, MeetsTheInsightFilters) {
    struct Case {
        const char* kind;
        int section, lossLo, lossHi;
    };
    const Case cases[] = {
        {"section", 1, 40, 100}, {"section", 2, 60, 100},  {"section", 3, 40, 70},    {"section", 4, 40, 100},
        {"combined", 4, 40, 100}, {"channels", 1, 0, 100}, {"pump-tutorial", 1, 0, 100},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.kind) + " section " + std::to_string(c.section));
        LevelSpec spec = *kindSpec(c.kind, c.section);
        spec.maxArrangements = 1;
        spec.noSearch = true;
        spec.noLabour = true;
        spec.lossLo = c.lossLo;
        spec.lossHi = c.lossHi;
        const std::uint64_t seed = 21;
        const auto made = generate(spec, seed);
        ASSERT_TRUE(made.has_value());
        ASSERT_TRUE(loadLevel(made->level, "generated"));
        // The grade the report gives it: a level's figures never depend on
        // the seed it was made from.
        GradeOptions options;
        options.budget = made->grade.budget;
        const Grade g = grade(options);
        EXPECT_EQ(g.arrangements, 1);
        EXPECT_FALSE(g.arrangementsCapped);
        EXPECT_NE(g.deduction.how, Deduced::Search);
        EXPECT_FALSE(g.labour);
        EXPECT_GE(g.lossPercent(), c.lossLo);
        EXPECT_LE(g.lossPercent(), c.lossHi);
        EXPECT_EQ(g.localFixLosses, made->grade.localFixLosses);
        EXPECT_EQ(g.insight, made->grade.insight);
    }
}

// The rules asked for are on the board, and a limit is the one asked for.
TEST(Generator, CarriesTheRulesItIsAskedFor) {
    struct Case {
        const char* kind;
        int section;
        bool pumps, waterPurifier, doors, moves, time;
    };
    const Case cases[] = {
        {"channels", 1, false, false, false, false, false},
        {"moves-tutorial", 1, false, false, false, true, false},
        {"time-tutorial", 1, false, false, false, false, true},
        {"pump-tutorial", 1, true, false, false, false, false},
        {"doors-tutorial", 3, false, false, true, false, false},
        {"water-purifier-tutorial", 4, true, true, false, false, false},
        {"combined", 4, true, true, true, false, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.kind);
        const auto made = make(c.kind, c.section, 11);
        ASSERT_TRUE(made.has_value());
        bool pumps = false, waterPurifier = false, doors = false;
        for (const LevelCell& cell : made->level.cells) {
            pumps = pumps || cell.hasPolution;
            waterPurifier = waterPurifier || cell.purifierID == 5;
            doors = doors || cell.soilID == kDoorTemplate;
        }
        EXPECT_EQ(pumps, c.pumps);
        EXPECT_EQ(waterPurifier, c.waterPurifier);
        EXPECT_EQ(doors, c.doors);
        EXPECT_EQ(made->level.turn > 0, c.moves);
        EXPECT_EQ(made->level.time > 0, c.time);
    }
}

}  // namespace
}  // namespace tw::design
