// The deduction solver on boards of a handful of tiles: how far reasoning
// gets on each, and, against every arrangement of the tiles played through
// the game's own flow, that it never strikes out a turn some win uses.

#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "board/Hex.h"
#include "design/Deduction.h"
#include "design/SeededRandom.h"
#include "solve/BoardModel.h"
#include "solve/SimBoard.h"
#include "support/TestLevels.h"

namespace tw::design {
namespace {

using testlevels::CellSetup;
using Tiles = std::vector<CellSetup>;

CellSetup spring(int cell, int rotation) { return {cell, testlevels::kSpring, rotation, true}; }
CellSetup sprout(int cell, int rotation) { return {cell, testlevels::kEnd, rotation, false, true}; }
CellSetup pump(int cell, int soil, int rotation, int colour) {
    return {cell, soil, rotation, false, false, false, 0, true, colour};
}
CellSetup purifier(int cell, int soil, int rotation, int colour) {
    return {cell, soil, rotation, false, false, true, colour};
}

DeductionResult deduceTiles(const Tiles& tiles) {
    testlevels::resetPlayState();
    testlevels::loadLevel(testlevels::levelText(tiles));
    return deduce();
}

// Every arrangement of the turning tiles (taps from the start, per cell)
// that wins when a fresh board so turned is rebuilt once, as a frame of the
// game rebuilds it.
std::vector<std::vector<int>> winningArrangements(const Tiles& tiles) {
    testlevels::resetPlayState();
    testlevels::loadLevel(testlevels::levelText(tiles));
    solve::SimBoard probe;
    EXPECT_TRUE(probe.build());
    const solve::BoardModel model(probe.flow);
    std::vector<int> turning;
    for (int c = 0; c < solve::kCells; ++c)
        if (model.tiles[static_cast<std::size_t>(c)].tappable) turning.push_back(c);
    // What the board keeps from frame to frame goes back to how it was
    // built before each arrangement is played.
    std::vector<int> pollution;
    std::vector<bool> water;
    for (const Soil* t : probe.flow.soilList) {
        pollution.push_back(t->polutionID);
        water.push_back(t->hasWater);
    }
    std::vector<std::vector<int>> wins;
    std::vector<int> taps(solve::kCells, 0);
    for (;;) {
        for (int c : turning) {
            Soil& t = *probe.flow.soilList[static_cast<std::size_t>(c)];
            t.turnBy(model.tiles[static_cast<std::size_t>(c)].start + taps[static_cast<std::size_t>(c)] - t.turns());
        }
        for (std::size_t c = 0; c < probe.flow.soilList.size(); ++c) {
            Soil& t = *probe.flow.soilList[c];
            if (t.dirty) t.hideAllMarkers();
            t.polutionID = pollution[c];
            if (t.soilID == 0 && !t.isEnd) t.hasWater = water[c];
        }
        if (probe.flow.rebuildFlow()) wins.push_back(taps);
        std::size_t k = 0;
        for (; k < turning.size(); ++k) {
            const auto c = static_cast<std::size_t>(turning[k]);
            if (++taps[c] < model.tiles[c].period) break;
            taps[c] = 0;
        }
        if (k == turning.size()) return wins;
    }
}

// Deduction keeps every turn of every winning arrangement.
void expectSound(const Tiles& tiles, const std::string& name) {
    SCOPED_TRACE(name);
    const DeductionResult r = deduceTiles(tiles);
    ASSERT_EQ(r.turnsLeft.size(), static_cast<std::size_t>(solve::kCells));
    const auto wins = winningArrangements(tiles);
    solve::SimBoard sim;
    sim.build();
    const solve::BoardModel model(sim.flow);
    for (const auto& win : wins)
        for (int c = 0; c < solve::kCells; ++c) {
            if (!model.tiles[static_cast<std::size_t>(c)].tappable) continue;
            EXPECT_TRUE(r.turnsLeft[static_cast<std::size_t>(c)] >> win[static_cast<std::size_t>(c)] & 1)
                << "cell " << c << " loses turn " << win[static_cast<std::size_t>(c)] << " of a win";
        }
    // A level deduction calls solved has a win.
    if (r.how != Deduced::Search) {
        EXPECT_FALSE(wins.empty());
    }
}

// The spring at 1 faces down into the bend at 6; the sprout at 7 beside it.
const Tiles kBend = {spring(1, 3), {6, testlevels::kSharp, 2}, sprout(7, 4)};

// The spring at 23 feeds the bend at 27 or the straight at 24; from 27 the
// star at 28 and the branch at 29 lead to the sprout at 34, and the fan at
// 32 below them may take the water round. Every tile on its own has a turn
// that keeps some way to the sprout open, so plain deduction stops; guessing
// a turn and following it through shows which ways close.
const Tiles kNeedsAGuess = {spring(23, 2),
                            {27, testlevels::kSharp, 1},
                            {28, testlevels::kStar, 1},
                            {29, testlevels::kBranchLeft, 0},
                            {32, testlevels::kFan, 2},
                            {24, testlevels::kStraight, 1},
                            sprout(34, 3)};

// A red pump under the spring at 1 and a red purifier beside the way
// down to the sprout at 22: pollution, where which water comes first counts.
const Tiles kPumpAndPurifier = {spring(1, 3),
                                pump(6, testlevels::kStraight, 1, 2),
                                {11, testlevels::kWide, 0},
                                purifier(12, testlevels::kSharp, 0, 2),
                                {17, testlevels::kStraight, 1},
                                sprout(22, 1)};

// Two springs, each beside one bend at 7 and 8 between them, and two
// sprouts each beside both bends: either bend may serve either sprout, so
// nothing tells which does which.
const Tiles kSymmetric = {spring(2, 3), spring(3, 3), {7, testlevels::kWide, 0}, {8, testlevels::kWide, 0},
                          sprout(12, 0), sprout(13, 0)};

TEST(Deduction, HowFarReasoningGets) {
    struct Case {
        const char* name;
        Tiles tiles;
        Deduced how;
    };
    const std::vector<Case> cases = {
        {"one bend", kBend, Deduced::Alone},
        {"straight", {spring(1, 3), {6, testlevels::kStraight, 1}, sprout(11, 2)}, Deduced::Alone},
        {"needs a guess", kNeedsAGuess, Deduced::OneHypothesis},
        {"symmetric", kSymmetric, Deduced::Search},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const DeductionResult r = deduceTiles(c.tiles);
        EXPECT_EQ(r.how, c.how);
        if (c.how == Deduced::Alone) {
            EXPECT_GT(r.steps, 0);
            EXPECT_EQ(r.hypotheses, 0);
            EXPECT_TRUE(r.decided);
        }
        if (c.how == Deduced::OneHypothesis) {
            EXPECT_GT(r.hypotheses, 0);
            EXPECT_GE(r.tried, r.hypotheses);
        }
        if (c.how == Deduced::Search) {
            EXPECT_FALSE(r.decided);
        }
    }
}

TEST(Deduction, NeverStrikesOutATurnOfAWin) {
    expectSound(kBend, "bend");
    expectSound(kSymmetric, "symmetric");
    expectSound(kPumpAndPurifier, "pump and purifier");
    expectSound(kNeedsAGuess, "needs a guess");
}

// Random boards of a few tiles grown from a spring, some with a pump and a
// purifier: on each, deduction keeps every turn some win uses.
TEST(Deduction, SoundOnRandomSmallBoards) {
    SeededRandom random(20261231);
    const int shapes[] = {testlevels::kStraight, testlevels::kSharp, testlevels::kWide, testlevels::kStar,
                          testlevels::kFan, testlevels::kBranchLeft};
    int solved = 0;
    for (int board = 0; board < 200; ++board) {
        Tiles tiles;
        std::vector<int> cells;
        int at = random.between(6, 28);
        while (at == 31 || at == 33) at = random.between(6, 28);
        tiles.push_back(spring(at, random.below(6)));
        cells.push_back(at);
        const int grow = random.between(3, 5);
        for (int k = 0; k < grow; ++k) {
            const int from = cells[static_cast<std::size_t>(random.below(static_cast<int>(cells.size())))];
            const int n = neighbourAcross(from, random.below(6));
            if (n < 0 || n == 31 || n == 33 || std::find(cells.begin(), cells.end(), n) != cells.end()) continue;
            cells.push_back(n);
            CellSetup t{n, shapes[random.below(6)], random.below(6)};
            if (random.chance(1, 5)) t = pump(n, t.look.soilID, t.look.rotation, 2);
            else if (random.chance(1, 5)) t = purifier(n, t.look.soilID, t.look.rotation, random.chance(1, 2) ? 2 : 5);
            tiles.push_back(t);
        }
        for (int s = 0; s < 2; ++s) {
            const int from = cells[static_cast<std::size_t>(random.below(static_cast<int>(cells.size())))];
            const int n = neighbourAcross(from, random.below(6));
            if (n < 0 || n == 31 || n == 33 || std::find(cells.begin(), cells.end(), n) != cells.end()) continue;
            cells.push_back(n);
            tiles.push_back(sprout(n, random.below(6)));
        }
        expectSound(tiles, "board " + std::to_string(board));
        const DeductionResult r = deduceTiles(tiles);
        solved += r.how != Deduced::Search ? 1 : 0;
    }
    // Most of them are small enough for reasoning to settle.
    EXPECT_GT(solved, 0);
}

}  // namespace
}  // namespace tw::design
