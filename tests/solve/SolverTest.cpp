// The solver from boards as they stand mid-level: lasting effects, locked
// tiles and moves left, each answer checked against plain enumeration of the
// tap sequences replayed from the same board.

#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>

#include "data/MapHandler.h"
#include "platform/Files.h"
#include "platform/Services.h"
#include "solve/SimBoard.h"
#include "solve/Solver.h"
#include "support/Enumerate.h"
#include "support/TestLevels.h"

namespace tw::solve {
namespace {

using namespace tw::testlevels;

// Cell 11 holds a fan between the straight below the source (6) and the
// sprout below it (16); on its lower right, cell 17 is an end tile that
// keeps water once it has any. Turned once, the fan fills that tile; turned
// twice, it joins that tile to the sprout.
const std::vector<CellSetup> kKeeper = {
    {1, kEnd, 3, true}, {6, kStraight, 0}, {11, kFan, 0}, {17, kEnd, 5}, {16, kEnd, 0, false, true},
};
const std::vector<int> kKeeperTiles = {6, 11, 16};

// The board after `taps`, each followed by a frame's rebuild, as the player
// leaves it.
SolveRequest after(const std::vector<int>& taps, int movesLeft = -1) {
    SimBoard sim;
    EXPECT_TRUE(sim.build(0));
    sim.flow.rebuildFlow();
    for (int c : taps) {
        sim.flow.soilList[c]->rotate();
        sim.flow.rebuildFlow();
    }
    SolveRequest r;
    r.state = BoardSnapshot::of(sim.flow);
    r.movesLeft = movesLeft;
    return r;
}

TEST(SolverFromState, AgreesWithEnumerationMidLevel) {
    struct Case {
        const char* name;
        std::vector<int> played;
        std::vector<int> locked;
        int minTaps;  // worked out by hand; -1 when nothing wins
    };
    const Case cases[] = {
        {"as built", {}, {}, 2},
        {"the end tile filled", {11}, {}, 1},
        // The source is cut off now, but the filled end tile feeds the fan:
        // from the same turns with a dry end tile it would take three taps.
        {"the source cut off after filling", {11, 6}, {}, 1},
        {"the fan locked", {}, {11}, -1},
        {"the straight locked", {}, {6}, 2},
        {"the straight locked askew", {6}, {6}, -1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        loadLevel(levelText(kKeeper));
        SolveRequest from = after(c.played);
        for (int l : c.locked) from.locked[l] = true;
        std::vector<int> free;
        for (int t : kKeeperTiles)
            if (!from.locked[t]) free.push_back(t);
        ASSERT_EQ(fewestTapsByEnumeration(from, free, 5), c.minTaps) << "the case itself is not what it says";
        const SolveResult r = solve(from);
        EXPECT_EQ(r.solvable, c.minTaps >= 0);
        if (c.minTaps < 0) continue;
        EXPECT_EQ(r.minTaps, c.minTaps);
        EXPECT_EQ(replayTaps(from, r.taps), r.minTaps) << "the answer does not replay to a win";
        for (int t : r.taps) EXPECT_FALSE(from.locked[t]) << "a locked tile is in the answer";
        SolveOptions bnb;
        bnb.branchAndBound = true;
        const SolveResult b = solve(from, bnb);
        EXPECT_EQ(b.minTaps, c.minTaps) << "branch and bound";
        EXPECT_EQ(replayTaps(from, b.taps), b.minTaps);
    }
}

TEST(SolverFromState, DryEndTileWithTheSameTurnsNeedsMore) {
    loadLevel(levelText(kKeeper));
    SolveRequest cut = after({11, 6});
    cut.state->tiles[17].hasWater = false;
    EXPECT_EQ(solve(cut).minTaps, 3);
}

TEST(SolverFromState, SolvedBeforeItsFrameIsCheckedNeedsNoTaps) {
    loadLevel(levelText(kKeeper));
    // The winning tap made, its frame not yet run.
    SimBoard sim;
    sim.build(0);
    sim.flow.rebuildFlow();
    sim.flow.soilList[11]->rotate();
    sim.flow.rebuildFlow();
    sim.flow.soilList[11]->rotate();
    SolveRequest from;
    from.state = BoardSnapshot::of(sim.flow);
    const SolveResult r = solve(from);
    EXPECT_TRUE(r.solvable);
    EXPECT_TRUE(r.solvedAtStart);
    EXPECT_TRUE(r.taps.empty());
}

TEST(SolverFromState, MovesLeftLimitTheAnswer) {
    loadLevel(levelText(kKeeper, 5));
    EXPECT_TRUE(solve(after({}, 2)).solvable);
    EXPECT_FALSE(solve(after({}, 1)).solvable);
    EXPECT_FALSE(solve(after({6}, 0)).solvable) << "no moves left";
}

TEST(SolverFromState, SlicedSolveGivesTheSameAnswerAndKeepsThePlayFlags) {
    loadLevel(levelText(kKeeper, 5));
    const SolveRequest from = after({11, 6});
    const std::vector<int> atOnce = solve(from).taps;
    resetPlayState();
    PlayState::hasRotateCount = true;
    PlayState::rotateCount = 3;
    PlayState::isGameOver = true;
    // Every slice ends at once, so each does the least work it can.
    Solver solver(from);
    while (!solver.step(Deadline(Deadline::Clock::now()))) {
    }
    EXPECT_EQ(solver.result().taps, atOnce);
    EXPECT_TRUE(PlayState::hasRotateCount);
    EXPECT_EQ(PlayState::rotateCount, 3);
    EXPECT_TRUE(PlayState::isGameOver);
    resetPlayState();
}

// Out of time without an answer, the solver settles for turning the tiles
// back to where the known answer leaves them, once the replay wins with it.
TEST(SolverFromState, SettlesForAWayBackToTheKnownAnswer) {
    loadLevel(levelText(kKeeper));
    const SolveRequest from = after({11, 6});
    SolveOptions options;
    options.branchAndBound = true;
    options.settleAfter = std::chrono::microseconds(1);
    options.knownAnswer = solve(SolveRequest{}).taps;
    ASSERT_EQ(options.knownAnswer, (std::vector<int>{11, 11}));
    const SolveResult r = solve(from, options);
    EXPECT_TRUE(r.solvable);
    EXPECT_TRUE(r.gaveUp) << "settled, so not proven the fewest";
    EXPECT_EQ(r.taps, (std::vector<int>{11}));
    EXPECT_EQ(replayTaps(from, r.taps), 1);

    // A known answer the board can no longer follow is not taken: with the
    // fan locked the solve goes on to its own end.
    SolveRequest locked = from;
    locked.locked[11] = true;
    const SolveResult l = solve(locked, options);
    EXPECT_FALSE(l.solvable);
}

// Both searches give the same fewest taps on every shipped level, from its
// start and from a scrambled board.
TEST(SolverFromState, BranchAndBoundAgreesWithDeepeningOnTheShippedLevels) {
    DiskFiles files("unused-data", std::filesystem::path(TARNWELL_LEVELS).parent_path().string());
    MemoryLog log;
    SolveOptions bnb;
    bnb.branchAndBound = true;
    for (int section = 1; section <= 4; ++section) {
        MapHandler(static_cast<int>(soilTemplates().size())).load(section, files, log);
        for (int level = 0; level < kLevelsPerSection; ++level) {
            SCOPED_TRACE("level " + std::to_string(section) + "-" + std::to_string(level + 1));
            SolveRequest from;
            from.level = level;
            const SolveResult d = solve(from);
            const SolveResult b = solve(from, bnb);
            ASSERT_TRUE(d.solvable);
            EXPECT_EQ(b.minTaps, d.minTaps);
            // Three taps on the first tiles that turn, as a player might.
            SimBoard sim;
            ASSERT_TRUE(sim.build(level));
            sim.flow.rebuildFlow();
            int tapped = 0;
            for (Soil* s : sim.flow.soilList) {
                if (tapped == 3 || !(s->isEnd || s->soilID != 0) || !s->node().isShown()) continue;
                s->rotate();
                ++tapped;
                if (sim.flow.rebuildFlow()) break;
            }
            from.state = BoardSnapshot::of(sim.flow);
            from.movesLeft = PlayState::hasRotateCount ? PlayState::rotateCount : -1;
            const SolveResult fewest = solve(from);
            EXPECT_EQ(solve(from, bnb).minTaps, fewest.minTaps);
            // As the hint solves: under the way back to the level's answer,
            // in slices that each end at once.
            SolveOptions hint = bnb;
            hint.knownAnswer = d.taps;
            Solver sliced(from, hint);
            while (!sliced.step(Deadline(Deadline::Clock::now()))) {
            }
            EXPECT_EQ(sliced.result().minTaps, fewest.minTaps) << "the hint's way";
            EXPECT_FALSE(sliced.result().gaveUp);
            if (fewest.minTaps > 0) {
                EXPECT_EQ(replayTaps(from, sliced.result().taps), fewest.minTaps);
            }
        }
    }
    resetPlayState();
}

// Near the end of every shipped level with a pump, where the bound has to
// know which water a pump fouls and a purifier cleans: the fewest taps of
// both searches agree with every tap sequence replayed.
TEST(SolverFromState, AgreesWithEnumerationNearTheEndOfPollutedLevels) {
    DiskFiles files("unused-data", std::filesystem::path(TARNWELL_LEVELS).parent_path().string());
    MemoryLog log;
    SolveOptions bnb;
    bnb.branchAndBound = true;
    int checked = 0;
    for (int section = 1; section <= 4; ++section) {
        MapHandler(static_cast<int>(soilTemplates().size())).load(section, files, log);
        for (int level = 0; level < kLevelsPerSection; ++level) {
            SCOPED_TRACE("level " + std::to_string(section) + "-" + std::to_string(level + 1));
            SimBoard sim;
            ASSERT_TRUE(sim.build(level));
            std::vector<int> tiles;
            bool pumps = false;
            for (Soil* s : sim.flow.soilList) {
                pumps = pumps || s->hasPolution;
                if (s->cell >= 0 && s->node().isShown() && (s->isEnd || s->soilID != 0)) tiles.push_back(s->cell);
            }
            if (!pumps) continue;
            SolveRequest from;
            from.level = level;
            std::vector<int> answer = solve(from).taps;
            if (answer.size() < 3) continue;
            // All but the last two taps, then one tap the answer never makes.
            answer.resize(answer.size() - 2);
            sim.flow.rebuildFlow();
            for (int c : answer) {
                sim.flow.soilList[c]->rotate();
                sim.flow.rebuildFlow();
            }
            for (int c : tiles) {
                if (std::find(answer.begin(), answer.end(), c) != answer.end()) continue;
                sim.flow.soilList[c]->rotate();
                sim.flow.rebuildFlow();
                break;
            }
            if (sim.flow.isFinish) continue;
            from.state = BoardSnapshot::of(sim.flow);
            from.movesLeft = PlayState::hasRotateCount ? PlayState::rotateCount : -1;
            const SolveResult d = solve(from);
            const SolveResult b = solve(from, bnb);
            ASSERT_TRUE(d.solvable);
            EXPECT_EQ(b.minTaps, d.minTaps) << "branch and bound";
            // Sequences up to three taps long, or two when the answer is
            // longer (three would take long to rule out).
            const int fewest = fewestTapsByEnumeration(from, tiles, d.minTaps <= 3 ? d.minTaps : 2);
            EXPECT_EQ(fewest, d.minTaps <= 3 ? d.minTaps : -1) << "deepening gives " << d.minTaps;
            ++checked;
        }
    }
    EXPECT_GT(checked, 50);
    resetPlayState();
}

}  // namespace
}  // namespace tw::solve
