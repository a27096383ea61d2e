// The difficulty model on boards of a handful of tiles: a board that solves
// itself against one built to trap a player who fixes what looks wrong, a
// decoy beside the water, a tile that takes many taps, and the insight score
// that weighs them.

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "design/Grade.h"
#include "support/TestLevels.h"

namespace tw::design {
namespace {

using testlevels::CellSetup;
using testlevels::kEnd;
using testlevels::kSharp;
using testlevels::kSpring;
using testlevels::kStar;
using testlevels::kStraight;
using testlevels::kWide;
using Tiles = std::vector<CellSetup>;

Grade gradeOf(const Tiles& tiles, int turn = 0) {
    testlevels::resetPlayState();
    testlevels::loadLevel(testlevels::levelText(tiles, turn));
    const Grade g = grade();
    EXPECT_TRUE(g.solvable);
    return g;
}

// Cell 6 (an odd column) has 1 above it, 7 upper right, 12 lower right,
// 11 below, 10 lower left and 5 upper left; cell 12 has 6 upper left and
// 17 below.

// The spring above 6 runs down a column of straights, each a turn away from
// carrying it on, to the sprout at 26: every turn that looks better is better.
const Tiles kColumn = {{1, kSpring, 3, true}, {6, kStraight, 1}, {11, kStraight, 2}, {16, kStraight, 1},
                       {21, kStraight, 2}, {26, kEnd, 0, false, true}};

// The spring above 6 waters the channel 10, 5, 0 through the wide bend; the
// sprout at 17 needs the bend turned to the bend at 12 and that one turned
// to the sprout. Either turn alone dries the channel or changes nothing, so
// nothing looks better until both are made, and the move limit leaves no
// tap to waste. The bends at 7 and 11 touch the water but lead nowhere.
const Tiles kTrap = {{1, kSpring, 3, true}, {6, kWide, 4},  {10, kSharp, 0}, {5, kStraight, 0},
                     {0, kStraight, 0},     {12, kWide, 0}, {17, kEnd, 0, false, true},
                     {7, kSharp, 0},        {11, kSharp, 2}};

TEST(Grade, LocalFixPlayerWinsWhatSolvesItselfAndLosesATrap) {
    const Grade plain = gradeOf(kColumn);
    EXPECT_EQ(plain.plays, 32);
    EXPECT_EQ(plain.localFixLosses, 0);
    EXPECT_TRUE(plain.greedyWins);

    const Grade trap = gradeOf(kTrap, 5);
    EXPECT_EQ(trap.fewestTaps, 5);
    EXPECT_EQ(trap.budget, 5);
    EXPECT_GE(trap.localFixLosses, trap.plays * 3 / 4) << trap.localFixLosses;
    EXPECT_FALSE(trap.greedyWins);
    // The same seed plays the same games.
    EXPECT_EQ(gradeOf(kTrap, 5).localFixLosses, trap.localFixLosses);
}

// Springs at 5 and 7 on either side of the wide bend at 6, whose sprout is
// below it: one turn or three from its drawing carry either to the sprout.
Tiles twoSprings(int bendRotation) {
    return {{5, kSpring, 2, true}, {7, kSpring, 4, true}, {6, kWide, bendRotation}, {11, kEnd, 0, false, true}};
}

// A grade held to bands is the full grade when its figures are in them and
// none when one is not: the plays stop early only once the rate is sure to
// miss, and the count of arrangements only once it passes the bound.
TEST(Grade, FilteredGradeIsTheFullGradeOrNone) {
    struct Level {
        const char* name;
        const Tiles& tiles;
        int turn;
    };
    const Level levels[] = {{"column", kColumn, 0}, {"trap", kTrap, 5}};
    for (const Level& level : levels) {
        SCOPED_TRACE(level.name);
        const Grade full = gradeOf(level.tiles, level.turn);
        const int p = full.lossPercent();
        struct Band {
            int lo, hi;
            bool in;
        };
        const Band bands[] = {{p, p, true}, {0, 100, true}, {p + 1, 100, false}, {0, p - 1, false}};
        for (const Band& band : bands) {
            if (band.lo > band.hi || band.lo < 0 || band.hi > 100) continue;
            SCOPED_TRACE(std::to_string(band.lo) + "-" + std::to_string(band.hi));
            GradeFilter filter;
            filter.lossLo = band.lo;
            filter.lossHi = band.hi;
            const auto g = gradeWithin({}, filter);
            ASSERT_EQ(g.has_value(), band.in);
            if (!g) continue;
            EXPECT_EQ(g->localFixLosses, full.localFixLosses);
            EXPECT_EQ(g->arrangements, full.arrangements);
            EXPECT_EQ(g->greedyWins, full.greedyWins);
            EXPECT_EQ(g->insight, full.insight);
        }
        GradeFilter unique;
        unique.maxArrangements = full.arrangements;
        EXPECT_TRUE(gradeWithin({}, unique).has_value());
        unique.noSearch = true;
        EXPECT_EQ(gradeWithin({}, unique).has_value(), full.deduction.how != Deduced::Search);
    }
}

TEST(Grade, ArrangementsCountOnlyTheWaterCarryingTiles) {
    // The star at 6 carries the spring's water to the sprout at 12 and also
    // into the bend at 10, which leads nowhere: every one of its six turns
    // wins, but the tiles that carry the water stand one way only.
    const Tiles decoy = {{1, kSpring, 3, true}, {6, kStar, 1}, {12, kEnd, 5, false, true}, {10, kSharp, 3}};
    const Grade g = gradeOf(decoy);
    EXPECT_EQ(g.arrangements, 1);
    EXPECT_FALSE(g.arrangementsCapped);
    EXPECT_EQ(g.carrying, (std::vector<int>{1, 6, 12}));
    bool capped = false;
    EXPECT_EQ(countWinningTurnSets(g.budget, 50, &capped), 6);

    // Two springs, either of which the bend can lead to the sprout.
    const Grade two = gradeOf(twoSprings(0));
    EXPECT_EQ(two.arrangements, 2);
    EXPECT_EQ(two.carrying, (std::vector<int>{5, 6, 7, 11}));
}

TEST(Grade, LabourAndForcedTaps) {
    struct Case {
        const char* name;
        Tiles tiles;
        int taps, tiles_;
        bool labour, forced;
    };
    const std::vector<Case> cases = {
        // One bend four taps from its only winning shape.
        {"bend", {{1, kSpring, 3, true}, {6, kSharp, 2}, {7, kEnd, 4, false, true}}, 4, 1, true, true},
        // Four straights a tap or two each, in the one shape that carries on.
        {"column", kColumn, 6, 4, false, true},
        // Two taps of the bend lead one spring's water on; four would lead
        // the other's.
        {"either spring", twoSprings(5), 2, 1, true, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const Grade g = gradeOf(c.tiles);
        EXPECT_EQ(g.fewestTaps, c.taps);
        EXPECT_EQ(g.tilesToTurn, c.tiles_);
        EXPECT_EQ(g.labour, c.labour);
        EXPECT_EQ(g.forcedTaps, c.forced);
    }
}

TEST(Grade, InsightScoreWeighsTheSigns) {
    // A level a careful player solves one hypothesis at a time, with one way
    // for its water to run, that beats the local-fix player.
    Grade great;
    great.solvable = true;
    great.plays = 32;
    great.localFixLosses = 30;
    great.deduction.how = Deduced::OneHypothesis;
    great.arrangements = 1;
    EXPECT_GE(insightScore(great), 90);
    // Each sign of a dull level on its own takes something away.
    struct Case {
        const char* name;
        void (*change)(Grade&);
    };
    const std::vector<Case> dull = {
        {"solves itself", [](Grade& g) { g.localFixLosses = 1; }},
        {"needs a search", [](Grade& g) { g.deduction.how = Deduced::Search; }},
        {"few deduction steps", [](Grade& g) { g.deduction = {Deduced::Alone, 3, 0, 0, true}; }},
        {"many arrangements", [](Grade& g) { g.arrangements = 12; }},
        {"labour", [](Grade& g) { g.labour = true; }},
    };
    Grade all = great;
    for (const Case& c : dull) {
        SCOPED_TRACE(c.name);
        Grade g = great;
        c.change(g);
        EXPECT_LT(insightScore(g), insightScore(great));
        c.change(all);
    }
    EXPECT_EQ(insightScore(all), 0);
    // Labour with no say in the shapes is duller still.
    Grade forced = great;
    forced.labour = forced.forcedTaps = true;
    Grade free = great;
    free.labour = true;
    EXPECT_LT(insightScore(forced), insightScore(free));
    // On the boards themselves: the trap above the column that solves itself.
    EXPECT_GT(gradeOf(kTrap, 5).insight, gradeOf(kColumn).insight);
}

}  // namespace
}  // namespace tw::design
