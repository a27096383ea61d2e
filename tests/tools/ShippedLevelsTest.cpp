// Every level that ships with the game validates, lints without error, is
// solved by a tap sequence that the game's own code replays to a win, has at
// most one limit, a move limit that survives one tap too many, and nothing
// that the board keeps from frame to frame. Across the set, the rules a
// level carries matter, the tutorials teach their rule on a small board, and
// difficulty climbs within each section by more than the count of taps.

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <map>
#include <string>
#include <utility>

#include "board/Hex.h"
#include "data/LevelValidation.h"
#include "tools/levelcheck/LevelFile.h"
#include "tools/levelcheck/Report.h"
#include "tools/levelcheck/SolveCore.h"

namespace tw::levelcheck {
namespace {

constexpr int kStone = 13;

std::string shippedPath(int section, int level) {
    return std::string(TARNWELL_LEVELS) + "/lv" + std::to_string(section) + "_" + std::to_string(level);
}

/// What the set-wide goals need of one level besides its report.
struct Shipped {
    LevelReport report;
    int tiles = 0;     // cells that hold a tile of any kind
    int channels = 0;  // tiles that carry water and are not ends or springs
    int sprouts = 0;
    std::vector<int> stoneCells;
};

Shipped measureBoard(const LevelDoc& doc) {
    Shipped s;
    for (int i = 0; i < kCellCount; ++i) {
        if (i == 31 || i == 33) continue;
        const LevelCell& c = doc.cells[static_cast<std::size_t>(i)];
        if (c.soilID == 0) continue;
        ++s.tiles;
        if (c.soilID == 1 && c.isEnd) ++s.sprouts;
        if (c.soilID == kStone) s.stoneCells.push_back(i);
        if (c.soilID != 1 && c.soilID != 12 && c.soilID != kStone) ++s.channels;
    }
    return s;
}

/// Stones that only fill the board: those beside fewer than two of the
/// tiles that carry water. A stone between two of them shapes the route.
int fillerStones(const Shipped& s) {
    int filler = 0;
    const std::vector<int>& carrying = s.report.grade.carrying;
    for (int cell : s.stoneCells) {
        int beside = 0;
        for (int side = 0; side < 6; ++side) {
            const int n = neighbourAcross(cell, side);
            beside += n >= 0 && std::find(carrying.begin(), carrying.end(), n) != carrying.end();
        }
        filler += beside < 2;
    }
    return filler;
}

/// The whole set, measured once for all the tests below.
const std::map<std::pair<int, int>, Shipped>& shippedSet() {
    static const std::map<std::pair<int, int>, Shipped> set = [] {
        std::map<std::pair<int, int>, Shipped> out;
        for (int section = 1; section <= kSectionCount; ++section)
            for (int level = 1; level <= kLevelsPerSection; ++level) {
                const std::string path = shippedPath(section, level);
                std::string error;
                Shipped s;
                if (loadLevelFile(path, &error)) s = measureBoard(loadedLevel());
                if (!reportFile(path, ReportOptions{}, &s.report, &error)) s.report.name.clear();
                out[{section, level}] = s;
            }
        return out;
    }();
    return set;
}

const Shipped& shipped(int section, int level) { return shippedSet().at({section, level}); }

TEST(ShippedLevels, EveryLevelLintsWithoutErrorAndReplaysItsAnswer) {
    for (int section = 1; section <= kSectionCount; ++section) {
        for (int level = 1; level <= kLevelsPerSection; ++level) {
            const std::string path = shippedPath(section, level);
            SCOPED_TRACE(levelName(path));
            std::string error;
            ASSERT_TRUE(loadLevelFile(path, &error)) << error;
            for (const Finding& f : lintFile(path))
                if (!f.warning) ADD_FAILURE() << levelName(path) << ": error: " << f.text;
            ASSERT_TRUE(loadLevelFile(path, &error)) << error;
            const SolveResult r = solveLoaded();
            EXPECT_TRUE(r.solvable) << levelName(path) << " cannot be solved within its limits";
            EXPECT_GT(r.minTaps, 0) << levelName(path) << " needs no tap";
            EXPECT_EQ(replayTaps(r.taps), r.minTaps) << levelName(path) << ": the answer does not replay to a win";

            // One counter on the play screen, and room for one tap too many.
            const LevelReport& report = shipped(section, level).report;
            ASSERT_FALSE(report.name.empty()) << levelName(path) << " could not be measured";
            EXPECT_FALSE(report.moveLimit > 0 && report.timeLimit > 0) << levelName(path) << " has both limits";
            EXPECT_EQ(report.lastingEffects, 0) << levelName(path) << " keeps effects from frame to frame";
            EXPECT_NE(report.overshootSafe, Measure::no)
                << levelName(path) << ": move limit " << report.moveLimit << " for " << report.fewestTaps
                << " taps is lost by one turn too many of a tile that repeats every " << report.overshootNeed;
        }
    }
}

TEST(ShippedLevels, TheRulesALevelCarriesMatter) {
    int polluted = 0, pollutionMatters = 0, purified = 0, purifierMatters = 0, doors = 0, doorsNeeded = 0;
    int pollutedDoors = 0, withIslands = 0, levels = 0;
    for (const auto& [key, s] : shippedSet()) {
        const LevelReport& r = s.report;
        ++levels;
        polluted += r.pollutionMatters != Measure::none;
        pollutionMatters += r.pollutionMatters == Measure::yes;
        purified += r.waterPurifierMatters != Measure::none;
        purifierMatters += r.waterPurifierMatters == Measure::yes;
        doors += r.doorsNeeded != Measure::none;
        doorsNeeded += r.doorsNeeded == Measure::yes;
        pollutedDoors += r.pollutedDoors;
        withIslands += !r.islands.empty();
    }
    ASSERT_EQ(levels, kSectionCount * kLevelsPerSection);
    ASSERT_GT(polluted, 0);
    ASSERT_GT(purified, 0);
    ASSERT_GT(doors, 0);
    EXPECT_GE(pollutionMatters * 10, polluted * 9) << pollutionMatters << " of " << polluted;
    EXPECT_GE(purifierMatters * 10, purified * 8) << purifierMatters << " of " << purified;
    EXPECT_GE(doorsNeeded * 10, doors * 8) << doorsNeeded << " of " << doors;
    EXPECT_GE(pollutedDoors, 5);
    EXPECT_EQ(withIslands, 0) << withIslands << " levels have islands";
}

TEST(ShippedLevels, TutorialsTeachTheirRuleOnASmallBoard) {
    constexpr int kSmallBoard = 12;  // tiles of any kind, of the 33 cells

    // The limits: a small board and the loosest limit the linter accepts.
    const Shipped& moves = shipped(1, 12);
    EXPECT_LE(moves.tiles, kSmallBoard);
    EXPECT_GT(moves.report.moveLimit, 0);
    EXPECT_EQ(moves.report.slack, maxMoveMargin(moves.report.fewestTaps));
    const Shipped& time = shipped(1, 17);
    EXPECT_LE(time.tiles, kSmallBoard);
    EXPECT_GT(time.report.timeLimit, 0);
    EXPECT_GE(time.report.slack, 15);

    // A new rule starts broken and must be used to win: pollution, purifiers
    // by colour (two springs, so a little more room), doors, polluted water
    // through the doors, the water purifier.
    struct Case {
        int section, level;
        Measure LevelReport::*figure;
        int maxTiles;
    };
    const Case cases[] = {{1, 19, &LevelReport::pollutionMatters, kSmallBoard},
                          {2, 1, &LevelReport::pollutionMatters, kSmallBoard + 4},
                          {3, 1, &LevelReport::doorsNeeded, kSmallBoard},
                          {3, 6, &LevelReport::doorsNeeded, kSmallBoard},
                          {4, 1, &LevelReport::waterPurifierMatters, kSmallBoard}};
    for (const Case& c : cases) {
        const Shipped& s = shipped(c.section, c.level);
        SCOPED_TRACE(s.report.name);
        EXPECT_LE(s.tiles, c.maxTiles);
        EXPECT_GE(s.sprouts, 1);
        EXPECT_LE(s.sprouts, 2);
        EXPECT_EQ(s.report.*c.figure, Measure::yes);
        EXPECT_EQ(s.report.moveLimit + s.report.timeLimit, 0) << "a tutorial has no limit to worry about";
    }
    EXPECT_TRUE(shipped(3, 6).report.pollutedDoors);

    // The first five levels: one to three tiles to turn the water with.
    for (int level = 1; level <= 5; ++level) {
        const Shipped& s = shipped(1, level);
        SCOPED_TRACE(s.report.name);
        EXPECT_GE(s.channels, 1);
        EXPECT_LE(s.channels, 3);
    }
}

// The set's puzzles need insight rather than labour or trial, and each
// section climbs by what the player must see: the model players' losses rise
// along it, a careful player's deduction with one guess at a time solves
// nearly every level, and the tiles that carry water mostly have one
// winning arrangement.
TEST(ShippedLevels, PuzzlesNeedInsightAndClimbWithinEachSection) {
    int oneGuessAtMost = 0, search = 0, unique = 0, labour = 0, late = 0, lateLost = 0, levels = 0;
    for (int section = 1; section <= kSectionCount; ++section) {
        std::vector<int> loss;
        for (int level = 1; level <= kLevelsPerSection; ++level) {
            const Shipped& s = shipped(section, level);
            const design::Grade& g = s.report.grade;
            SCOPED_TRACE(s.report.name);
            ++levels;
            loss.push_back(g.lossPercent());
            oneGuessAtMost += g.deduction.how != design::Deduced::Search;
            search += g.deduction.how == design::Deduced::Search;
            unique += g.arrangements == 1 && !g.arrangementsCapped;
            labour += g.labour;
            if (level > 5) {
                ++late;
                lateLost += g.lossPercent() >= 50;
            }
            EXPECT_LE(fillerStones(s), 6);
        }
        const double rho = rhoAlongLevels(loss);
        EXPECT_GE(rho, 0.7) << "section " << section << ": the local-fix player's losses along the section";
    }
    EXPECT_GE(oneGuessAtMost, 108) << "of " << levels;
    EXPECT_EQ(search, 0);
    EXPECT_GE(unique, 84) << "of " << levels;
    EXPECT_LE(labour * 10, levels) << labour << " levels are labour";
    EXPECT_GE(lateLost * 10, late * 6) << lateLost << " of " << late;
    // Level 1-1 is the tap itself.
    EXPECT_EQ(shipped(1, 1).report.fewestTaps, 1);
}

TEST(ShippedLevels, DifficultyClimbsWithinEachSection) {
    for (int section = 1; section <= kSectionCount; ++section) {
        SCOPED_TRACE("section " + std::to_string(section));
        int greedyLoses[2] = {0, 0}, tiles[2] = {0, 0};
        for (int level = 1; level <= kLevelsPerSection; ++level) {
            const LevelReport& r = shipped(section, level).report;
            const int half = level <= kLevelsPerSection / 2 ? 0 : 1;
            greedyLoses[half] += r.greedySolves == Measure::no;
            tiles[half] += r.tilesToTurn;
        }
        EXPECT_GE(greedyLoses[1], greedyLoses[0]);
        EXPECT_GT(tiles[1], tiles[0]);
        if (section > 1) {
            // A fresh section starts easier than the last one ended, but
            // never with a one-tap level.
            const int first = shipped(section, 1).report.fewestTaps;
            EXPECT_LT(first, shipped(section - 1, kLevelsPerSection).report.fewestTaps);
            EXPECT_GE(first, 3);
        }
    }
}

}  // namespace
}  // namespace tw::levelcheck
