// The solver against plain enumeration: on boards of a handful of tiles, every
// tap sequence up to a length is replayed through the game's own code, and the
// shortest win must be the solver's answer.

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "board/SoilTemplates.h"
#include "data/LevelValidation.h"
#include "data/MapHandler.h"
#include "tools/levelcheck/LevelFile.h"
#include "tools/levelcheck/SolveCore.h"
#include "support/Enumerate.h"
#include "support/TestLevels.h"

namespace tw::levelcheck {
namespace {

using testlevels::CellSetup;

void load(const std::vector<CellSetup>& tiles, int turn) { testlevels::loadLevel(testlevels::levelText(tiles, turn)); }

struct Case {
    const char* name;
    std::vector<CellSetup> tiles;
    int turn;  // move limit, 0 for none
    std::vector<int> tappable;
    int maxLength;  // longest sequence the enumeration tries
    int minTaps;    // worked out by hand; -1 when no sequence wins
};

// Cell geometry used below: cell 1 (odd column) has cell 6 below it; cell 6
// has 1 up (side 0), 7 upper right (1), 12 lower right (2), 11 down (3),
// 10 lower left (4) and 5 upper left (5).
std::vector<Case> cases() {
    return {
        {"one bend to turn",
         {{1, 1, 3, true}, {6, 3, 2}, {7, 1, 4, false, true}},
         0, {6, 7}, 6, 4},
        {"sprout turns too",
         {{1, 1, 3, true}, {6, 2, 1}, {11, 1, 2, false, true}},
         0, {6, 11}, 7, 6},
        {"two sprouts share a star",
         {{1, 1, 3, true}, {6, 5, 1}, {10, 1, 0, false, true}, {12, 1, 4, false, true}},
         0, {6, 10, 12}, 6, 3},
        {"pollution through the purifier",
         {{1, 1, 3, true}, {6, 2, 1, false, false, false, 0, true, 2}, {11, 2, 0, false, false, true, 2}, {16, 1, 5, false, true}},
         0, {6, 11, 16}, 6, 3},
        {"pollution kept off the sprout",
         {{0, 1, 3, true}, {1, 1, 3, true}, {5, 2, 1}, {6, 2, 2, false, false, false, 0, true, 3}, {10, 1, 5, false, true}},
         0, {5, 6, 10}, 6, 3},
        {"doors share water",
         {{1, 1, 3, true}, {6, 14, 5}, {18, 14, 2}, {23, 1, 5, false, true}},
         0, {6, 18, 23}, 6, 3},
        {"move limit too tight",
         {{1, 1, 3, true}, {6, 3, 2}, {7, 1, 4, false, true}},
         1, {6, 7}, 4, -1},
        {"no way through",
         {{1, 1, 3, true}, {6, 2, 0}, {7, 1, 4, false, true}},
         0, {6, 7}, 5, -1},
        // The fan can never join the source above it to the sprout below it,
        // but turned through the end tile on its lower right it fills that
        // tile for good, and that tile then feeds the sprout: the way the
        // taps go, not only where they end, decides.
        {"an end tile that keeps its water",
         {{1, 1, 3, true}, {6, 6, 0}, {12, 1, 5}, {11, 1, 0, false, true}},
         0, {6}, 6, 2},
    };
}

TEST(Solver, AgreesWithEnumerationOnTinyBoards) {
    for (const Case& c : cases()) {
        SCOPED_TRACE(c.name);
        load(c.tiles, c.turn);
        const int expected = testlevels::fewestTapsByEnumeration(solve::SolveRequest{}, c.tappable, c.maxLength);
        ASSERT_EQ(expected, c.minTaps) << "the case itself is not what it says";
        load(c.tiles, c.turn);
        const SolveResult r = solveLoaded();
        EXPECT_FALSE(r.gaveUp);
        EXPECT_EQ(r.solvable, expected >= 0);
        if (expected < 0) continue;
        EXPECT_EQ(r.minTaps, expected);
        EXPECT_EQ(static_cast<int>(r.taps.size()), r.minTaps);
        EXPECT_EQ(replayTaps(r.taps), r.minTaps) << "the reported taps do not win on replay";
    }
}

TEST(Solver, LevelSolvedAtStartNeedsNoTaps) {
    load({{1, 1, 3, true}, {6, 3, 0}, {7, 1, 4, false, true}}, 0);
    const SolveResult r = solveLoaded();
    EXPECT_TRUE(r.solvable);
    EXPECT_TRUE(r.solvedAtStart);
    EXPECT_EQ(r.minTaps, 0);
}

TEST(Solver, IgnoringTheMoveLimitFindsTheAnswerBeyondIt) {
    load({{1, 1, 3, true}, {6, 3, 2}, {7, 1, 4, false, true}}, 1);
    EXPECT_FALSE(solveLoaded().solvable);
    SolveOptions options;
    options.ignoreMoveLimit = true;
    const SolveResult r = solveLoaded(options);
    EXPECT_TRUE(r.solvable);
    EXPECT_GT(r.minTaps, 1);
    EXPECT_EQ(r.moveLimit, 1);
}

}  // namespace
}  // namespace tw::levelcheck
