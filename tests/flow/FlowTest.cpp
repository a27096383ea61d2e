// Water, pollution, doors and fans on boards built from small documents.
//
// Most boards here are pipes: a spring, channel tiles turned so that each
// opens towards the next cell of a path, and an end tile. Where the timing
// matters, the frame's schedule of twelve sweeps is run by hand so that the
// sweep in which a tile first holds water can be checked. Last, the rebuild
// that stops at its first quiet pass is held to the full schedule, node for
// node, on thousands of boards from the shipped levels and random pipes.

#include <gtest/gtest.h>

#include <cstring>
#include <fstream>
#include <iostream>
#include <map>
#include <memory>
#include <random>
#include <sstream>
#include <string>
#include <vector>

#include "board/Hex.h"
#include "board/PlayState.h"
#include "board/SoilTemplates.h"
#include "data/LevelValidation.h"
#include "data/MapHandler.h"
#include "flow/BoardFlow.h"
#include "support/TestLevels.h"

namespace tw {
namespace {

using namespace testlevels;

constexpr int kSweeps = 12;
constexpr int kNever = -1;

// The side of cell `from` across which `to` lies.
int sideTowards(int from, int to) {
    for (int side = 0; side < 6; ++side)
        if (neighbourAcross(from, side) == to) return side;
    ADD_FAILURE() << to << " is not next to " << from;
    return 0;
}

// A two-way channel tile at `cell` open exactly across sides a and b.
CellSetup channel(int cell, int a, int b) {
    switch (((b - a) % 6 + 6) % 6) {
        case 3: return {cell, {.soilID = kStraight, .rotation = a}};
        case 1: return {cell, {.soilID = kSharp, .rotation = a}};
        case 5: return {cell, {.soilID = kSharp, .rotation = b}};
        case 2: return {cell, {.soilID = kWide, .rotation = a}};
        case 4: return {cell, {.soilID = kWide, .rotation = b}};
    }
    ADD_FAILURE() << "no channel opens twice on side " << a;
    return {};
}

CellSetup spring(int cell, int towards) {
    return {cell, {.soilID = kSpring, .rotation = sideTowards(cell, towards), .hasWater = true}};
}

CellSetup endTile(int cell, int towards, bool sprout) {
    return {cell, {.soilID = kEnd, .rotation = sideTowards(cell, towards), .isEnd = sprout}};
}

CellSetup door(int cell, int side) { return {cell, {.soilID = kDoor, .rotation = side}}; }

// A pipe along `cells`: a spring at the first, channels in between and an
// end tile at the last, a sprout unless told otherwise.
std::vector<CellSetup> pipe(const std::vector<int>& cells, bool sprout = true) {
    std::vector<CellSetup> out = {spring(cells.front(), cells[1])};
    for (std::size_t m = 1; m + 1 < cells.size(); ++m)
        out.push_back(channel(cells[m], sideTowards(cells[m], cells[m - 1]), sideTowards(cells[m], cells[m + 1])));
    out.push_back(endTile(cells.back(), cells[cells.size() - 2], sprout));
    return out;
}

CellSetup& at(std::vector<CellSetup>& cells, int cell) {
    for (CellSetup& c : cells)
        if (c.cell == cell) return c;
    ADD_FAILURE() << "no cell " << cell;
    return cells.front();
}

std::vector<CellSetup> joined(std::vector<CellSetup> a, const std::vector<CellSetup>& b) {
    a.insert(a.end(), b.begin(), b.end());
    return a;
}

class FlowTest : public ::testing::Test {
protected:
    void SetUp() override { resetPlayState(); }

    void build(const std::vector<CellSetup>& cells, int turn = 0) {
        loadLevel(levelText(cells, turn));
        root = std::make_unique<Node>("board");
        flow = std::make_unique<BoardFlow>();
        flow->setBoardNode(*root);
        ASSERT_TRUE(flow->buildLevel(0));
    }
    Soil& tile(int i) { return *flow->soilList[i]; }
    void tap(int i) { tile(i).node().button->onClick(); }

    std::vector<int> wetCells() const {
        std::vector<int> out;
        for (int i = 0; i < kCellCount; ++i)
            if (flow->soilList[i]->hasWater) out.push_back(i);
        return out;
    }

    // One frame's schedule run by hand. For every cell, the sweep (1 to 12)
    // after which it first holds water; 0 when it holds water before the
    // sweeps, kNever when it gets none.
    std::vector<int> arrivalSweeps() {
        BoardFlow& f = *flow;
        f.stopFan = true;
        for (int i = 0; i < kCellCount; ++i) {
            f.resetWater(i);
            f.resetDirty(i);
        }
        std::vector<int> first(kCellCount, kNever);
        auto note = [&](int sweep) {
            for (int i = 0; i < kCellCount; ++i)
                if (first[i] == kNever && f.soilList[i]->hasWater) first[i] = sweep;
        };
        note(0);
        for (int sweep = 1; sweep <= kSweeps; ++sweep) {
            auto visit = [&](int j) {
                f.checkWater(j);
                f.checkWaterInDoor(j);
            };
            if (sweep % 2 == 1)
                for (int j = 0; j < kCellCount; ++j) visit(j);
            else
                for (int j = kCellCount - 1; j >= 1; --j) visit(j);
            note(sweep);
        }
        return first;
    }

    std::vector<bool> markers(int i) {
        std::vector<bool> out;
        for (std::size_t k = 0; k < tile(i).markers().size(); ++k) out.push_back(tile(i).isMarkerShown(k));
        return out;
    }
    // The marker of the opening of tile i that faces cell n.
    bool markerTowards(int i, int n) {
        const Soil& t = tile(i);
        const int side = sideTowards(i, n);
        for (std::size_t k = 0; k < t.openingSides().size(); ++k)
            if (t.openingFacing(k) == side) return t.isMarkerShown(k);
        ADD_FAILURE() << "tile " << i << " has no opening towards " << n;
        return false;
    }
    std::vector<std::string> overlayPictures(int i) {
        std::vector<std::string> out;
        for (auto& m : tile(i).dirty->children())
            for (auto& part : m->children()) out.push_back(part->sprite->name);
        return out;
    }

    std::unique_ptr<Node> root;
    std::unique_ptr<BoardFlow> flow;
};

// ---------------------------------------------------------------- reach

TEST_F(FlowTest, ReachOfTheTwelveSweeps) {
    // Every change of direction along a path costs a sweep; so does a first
    // step that falls, and position 0 waits for a forward sweep.
    const std::vector<int> zigzag = {1, 7, 6, 12, 11, 17, 16, 22, 21, 27, 26, 32,
                                     28, 29, 23, 24, 18, 19, 13, 14, 8, 9, 3, 4};
    // Its first two steps share sweep 1; each later step needs a sweep of its
    // own, so the thirteenth step is the last that arrives.
    std::vector<int> zigzagArrivals = {0, 1};
    for (int k = 2; k < static_cast<int>(zigzag.size()); ++k) zigzagArrivals.push_back(k - 1 <= kSweeps ? k - 1 : kNever);
    struct Case {
        std::string name;
        std::vector<int> path;
        std::vector<int> arrivals;
    };
    const std::vector<Case> cases = {
        {"rises, falls, rises", {12, 17, 16, 21, 26}, {0, 1, 1, 2, 3}},
        {"falls from the start", {26, 21, 16, 11}, {0, 1, 2, 2}},
        {"through position 0", {5, 0, 1}, {0, 1, 3}},
        // Reaching position 0 in the last, backward sweep is too late to go on.
        {"position 0 in the last sweep", {32, 26, 27, 21, 22, 16, 17, 11, 12, 6, 7, 1, 0, 5},
         {0, 1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, kNever}},
        {"turns at every step, longer than twelve sweeps", zigzag, zigzagArrivals},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        build(pipe(c.path, false));
        const std::vector<int> first = arrivalSweeps();
        std::vector<int> expected(kCellCount, kNever), wet;
        for (std::size_t k = 0; k < c.path.size(); ++k) expected[c.path[k]] = c.arrivals[k];
        EXPECT_EQ(first, expected);
        for (int i = 0; i < kCellCount; ++i)
            if (expected[i] != kNever) wet.push_back(i);

        // The frame's own rebuild reaches exactly as far, frame after frame.
        for (int frame = 0; frame < 3; ++frame) {
            flow->rebuildFlow();
            EXPECT_EQ(wetCells(), wet) << "frame " << frame;
        }
    }
}

TEST_F(FlowTest, FirstArrivalDecidesTheColour) {
    // Two feeders above and below a straight at 12; each is fed by its own
    // spring, from a position visited before or after the feeder itself.
    struct Case {
        int upperColour, lowerColour;  // 0: a plain channel, else a pump of that colour
        int upperSpring, lowerSpring;  // 2 or 8 feeds 7; 22 or 16 feeds 17
        int expected;
    };
    const std::vector<Case> cases = {
        {0, 2, 2, 22, 0}, {2, 0, 2, 22, 2}, {3, 2, 2, 22, 3}, {2, 3, 2, 22, 2},
        // The upper feeder gets its water after its visit: the lower one comes first.
        {3, 2, 8, 16, 2}, {0, 4, 8, 16, 4}, {4, 0, 8, 16, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE("upper " + std::to_string(c.upperColour) + " from " + std::to_string(c.upperSpring) +
                     ", lower " + std::to_string(c.lowerColour) + " from " + std::to_string(c.lowerSpring));
        CellSetup upper = channel(7, sideTowards(7, c.upperSpring), 3);
        CellSetup lower = channel(17, sideTowards(17, c.lowerSpring), 0);
        upper.look.hasPolution = c.upperColour != 0;
        upper.look.polutionID = c.upperColour;
        lower.look.hasPolution = c.lowerColour != 0;
        lower.look.polutionID = c.lowerColour;
        build({spring(c.upperSpring, 7), upper, {12, {.soilID = kStraight}}, lower, spring(c.lowerSpring, 17)});
        flow->rebuildFlow();
        ASSERT_TRUE(tile(12).hasWater);
        EXPECT_EQ(tile(12).polutionID, c.expected);
        EXPECT_EQ(markers(12), std::vector<bool>(2, c.expected != 0));
    }
}

TEST_F(FlowTest, TheFarSideOfTheBoardNeverTouches) {
    // A spring and an end tile whose openings face each other through an
    // index offset that wraps across the edge of the board.
    struct Case {
        std::string name;
        int from, fromSide, to, toSide;
        bool reaches;
    };
    const std::vector<Case> cases = {
        {"column 4 to position + 1", 9, 2, 10, 5, false},
        {"column 4 to position - 4", 9, 1, 5, 4, false},
        {"column 0 to position - 1", 10, 4, 9, 1, false},
        {"column 0 to position - 6", 10, 5, 4, 2, false},
        {"column 4 to its real lower left", 9, 4, 8, 1, true},
        {"column 0 to its real lower right", 10, 2, 11, 5, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        build({{c.from, {.soilID = kSpring, .rotation = c.fromSide, .hasWater = true}},
               {c.to, {.soilID = kEnd, .rotation = c.toSide, .isEnd = true}}});
        flow->rebuildFlow();
        EXPECT_EQ(tile(c.to).hasWater, c.reaches);
        EXPECT_EQ(BoardFlow::touching(tile(c.from), 0, tile(c.to), 0), c.reaches);
    }
}

TEST_F(FlowTest, HiddenTilesNeverGetWater) {
    // Springs facing the bottom placeholders and an empty cell, and a pipe
    // 22 -> 17 -> 12 whose middle tile is hidden.
    build(joined({{30, {.soilID = kSpring, .rotation = 2, .hasWater = true}},
                  {34, {.soilID = kSpring, .rotation = 4, .hasWater = true}},
                  {32, {.soilID = kSpring, .rotation = 4, .hasWater = true}},
                  {2, {.soilID = kSpring, .rotation = 3, .hasWater = true}}},
                 pipe({22, 17, 12})));
    tile(17).node().setShown(false);
    flow->rebuildFlow();
    for (int i : {31, 33, 7, 17, 12}) EXPECT_FALSE(tile(i).hasWater) << i;

    tile(17).node().setShown(true);
    flow->rebuildFlow();
    EXPECT_TRUE(tile(17).hasWater);
    EXPECT_TRUE(tile(12).hasWater);
    for (int i : {31, 33, 7}) EXPECT_FALSE(tile(i).hasWater) << i;
}

// ---------------------------------------------------------------- pollution

TEST_F(FlowTest, PurifiersCleanTheColoursTheyMatch) {
    // Spring 2 -> pump at 7 -> first purifier at 12 -> 17 -> sprout 22.
    struct Case {
        std::string name;
        int pumpColour;
        int firstCode;
        bool firstHasPurifier;
        int secondCode;  // -1: 17 is a plain channel
        int at12, at17, atSprout;
        bool exitOf12Marked;
    };
    const std::vector<Case> cases = {
        {"water purifier on black", 1, 5, true, -1, 1, 0, 0, false},
        {"water purifier on red", 2, 5, true, -1, 2, 0, 0, false},
        {"water purifier on yellow", 3, 5, true, -1, 3, 0, 0, false},
        {"water purifier on green", 4, 5, true, -1, 4, 0, 0, false},
        {"water purifier on colour 5", 5, 5, true, -1, 5, 0, 0, false},
        {"matching red purifier", 2, 2, true, -1, 2, 0, 0, false},
        {"yellow purifier on red passes it on", 2, 3, true, -1, 2, 2, 2, true},
        {"purifier of code 0 passes it on", 2, 0, true, -1, 2, 2, 2, true},
        {"code 5 without a purifier keeps the colour but passes none", 3, 5, false, -1, 3, 0, 0, false},
        {"cleaned water into a matching purifier stays clean", 2, 2, true, 2, 2, 0, 0, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        std::vector<CellSetup> cells = pipe({2, 7, 12, 17, 22});
        at(cells, 7).look.hasPolution = true;
        at(cells, 7).look.polutionID = c.pumpColour;
        at(cells, 12).look.hasPurifier = c.firstHasPurifier;
        at(cells, 12).look.purifierID = c.firstCode;
        if (c.secondCode >= 0) {
            at(cells, 17).look.hasPurifier = true;
            at(cells, 17).look.purifierID = c.secondCode;
        }
        build(cells);
        const bool solved = flow->rebuildFlow();
        EXPECT_EQ(wetCells(), (std::vector<int>{2, 7, 12, 17, 22}));
        EXPECT_EQ(tile(12).polutionID, c.at12);
        EXPECT_TRUE(markerTowards(12, 7)) << "the entry of 12 stays marked";
        EXPECT_EQ(markerTowards(12, 17), c.exitOf12Marked);
        EXPECT_EQ(tile(17).polutionID, c.at17);
        EXPECT_EQ(tile(17).anyMarkerShown(), c.at17 != 0);
        EXPECT_EQ(tile(22).polutionID, c.atSprout);
        EXPECT_EQ(solved, c.atSprout == 0);
        // A purifier at work spins.
        if (c.firstHasPurifier) {
            EXPECT_EQ(tile(12).isSpinRunning(tile(12).purifier), c.firstCode == 5 || c.firstCode == c.pumpColour);
        }
    }
}

TEST_F(FlowTest, WaterThroughAPumpLeavesPollutedByEveryOtherOpening) {
    // Spring 2 -> pump 7 (a branch open up, down and upper left) -> 12 and 1.
    std::vector<CellSetup> cells = {spring(2, 7),
                                   {7, {.soilID = kBranchLeft, .hasPolution = true, .polutionID = 4}},
                                   endTile(12, 7, true), endTile(1, 7, true)};
    build(cells);
    EXPECT_FALSE(flow->rebuildFlow());
    EXPECT_FALSE(markerTowards(7, 2));
    EXPECT_TRUE(markerTowards(7, 12));
    EXPECT_TRUE(markerTowards(7, 1));
    EXPECT_EQ(tile(12).polutionID, 4);
    EXPECT_EQ(tile(1).polutionID, 4);
    EXPECT_EQ(tile(7).polutionID, 4);
    EXPECT_TRUE(tile(7).isSpinRunning(tile(7).polution));
}

TEST_F(FlowTest, APumpOverwrittenByPollutedWaterKeepsTheNewColour) {
    // Spring 2 -> red pump 7 -> yellow pump 12 -> sprout 17, and a clean
    // spring at 13 that reaches 12 only after 7 has fed it.
    std::vector<CellSetup> cells = pipe({2, 7, 12, 17});
    at(cells, 7).look.hasPolution = true;
    at(cells, 7).look.polutionID = 2;
    at(cells, 12) = {12, {.soilID = kBranchLeft, .rotation = 3, .hasPolution = true, .polutionID = 3}};  // up, lower right, down
    cells.push_back(spring(13, 12));
    build(cells);
    flow->rebuildFlow();
    EXPECT_EQ(tile(12).polutionID, 2);
    EXPECT_FALSE(markerTowards(12, 7));
    EXPECT_TRUE(markerTowards(12, 13));
    EXPECT_TRUE(markerTowards(12, 17));
    EXPECT_EQ(tile(17).polutionID, 2);

    // With the red pump turned away, clean water enters the yellow pump and
    // still leaves it red, frame after frame.
    tap(7);
    for (int frame = 0; frame < 2; ++frame) {
        flow->rebuildFlow();
        EXPECT_FALSE(tile(7).hasWater);
        EXPECT_TRUE(tile(12).hasWater);
        EXPECT_EQ(tile(12).polutionID, 2);
        EXPECT_FALSE(markerTowards(12, 13));
        EXPECT_EQ(tile(17).polutionID, 2);
    }
}

TEST_F(FlowTest, APumpThatIsASourceGivesCleanWater) {
    std::vector<CellSetup> cells = pipe({2, 7, 12});
    at(cells, 2).look.hasPolution = true;
    at(cells, 2).look.polutionID = 2;
    build(cells);
    for (int frame = 0; frame < 2; ++frame) {
        EXPECT_TRUE(flow->rebuildFlow());
        EXPECT_EQ(tile(2).polutionID, 2);
        EXPECT_FALSE(tile(2).anyMarkerShown());
        EXPECT_EQ(tile(7).polutionID, 0);
        EXPECT_EQ(tile(12).polutionID, 0);
    }
}

TEST_F(FlowTest, AnEndTileThatIsNoSproutKeepsTheWaterItGets) {
    // Spring 1 -> wide bend 7 -> end tile 12.
    build(pipe({1, 7, 12}, false));
    flow->rebuildFlow();
    ASSERT_TRUE(tile(12).hasWater);
    tap(12);  // it can't be turned either
    EXPECT_EQ(tile(12).turns(), 0);
    tap(7);
    for (int frame = 0; frame < 2; ++frame) {
        flow->rebuildFlow();
        EXPECT_FALSE(tile(7).hasWater);
        EXPECT_TRUE(tile(12).hasWater);
    }
    // Turned to face 12 but not the spring, the bend is fed by 12 alone.
    for (int k = 0; k < 3; ++k) tap(7);
    ASSERT_FALSE(BoardFlow::touching(tile(1), 0, tile(7), 0));
    ASSERT_FALSE(BoardFlow::touching(tile(1), 0, tile(7), 1));
    flow->rebuildFlow();
    EXPECT_TRUE(tile(7).hasWater);
    EXPECT_TRUE(tile(12).hasWater);
}

TEST_F(FlowTest, ResetKeepsAPumpsColourAndHidesItsMarkers) {
    std::vector<CellSetup> cells = pipe({2, 7, 12, 17});
    at(cells, 7).look.hasPolution = true;
    at(cells, 7).look.polutionID = 3;
    build(cells);
    flow->rebuildFlow();
    ASSERT_TRUE(tile(7).anyMarkerShown());
    ASSERT_TRUE(tile(12).anyMarkerShown());

    flow->resetDirty(7);
    EXPECT_EQ(tile(7).polutionID, 3);
    EXPECT_FALSE(tile(7).anyMarkerShown());
    flow->resetDirty(12);
    EXPECT_EQ(tile(12).polutionID, 0);
    EXPECT_FALSE(tile(12).anyMarkerShown());
    // The sprout's look is left as it was.
    flow->resetDirty(17);
    EXPECT_TRUE(tile(17).sproutImg->find("dry")->isShown());
}

TEST_F(FlowTest, OverlaysKeepTheirLastColourUntilRepainted) {
    // Spring 2 -> red pump 7 -> straight 12. Turned once, 12 takes clean
    // water from the spring at 11 instead.
    std::vector<CellSetup> cells = pipe({2, 7, 12});
    at(cells, 7).look.hasPolution = true;
    at(cells, 7).look.polutionID = 2;
    at(cells, 12) = {12, {.soilID = kStraight}};
    cells.push_back(spring(11, 12));
    build(cells);
    flow->rebuildFlow();
    ASSERT_EQ(tile(12).polutionID, 2);
    EXPECT_EQ(markers(12), (std::vector<bool>{true, true}));
    EXPECT_EQ(overlayPictures(12), (std::vector<std::string>{"dirty-red", "dirty-red"}));

    tap(12);
    flow->rebuildFlow();
    ASSERT_TRUE(tile(12).hasWater);
    EXPECT_EQ(tile(12).polutionID, 0);
    EXPECT_EQ(markers(12), (std::vector<bool>{false, false}));
    EXPECT_EQ(overlayPictures(12), (std::vector<std::string>{"dirty-red", "dirty-red"}));
}

TEST_F(FlowTest, ColourFiveCarriesPollutionWithoutRepainting) {
    std::vector<CellSetup> cells = pipe({2, 7, 12, 17});
    at(cells, 7).look.hasPolution = true;
    at(cells, 7).look.polutionID = 5;
    build(cells);
    EXPECT_FALSE(flow->rebuildFlow());
    EXPECT_EQ(tile(12).polutionID, 5);
    EXPECT_EQ(markers(12), (std::vector<bool>{true, true}));
    EXPECT_EQ(overlayPictures(12), (std::vector<std::string>{"dirty-black", "dirty-black"}));
    EXPECT_EQ(tile(17).polutionID, 5);
}

TEST(SetDirtyColor, PaintsEverySpriteUnderEveryMarker) {
    struct Case {
        int code;
        std::string picture;
    };
    const std::vector<Case> cases = {{1, "dirty-black"}, {2, "dirty-red"},   {3, "dirty-yellow"}, {4, "dirty-green"},
                                     {0, "dirty-red"},   {5, "dirty-red"},   {6, "dirty-red"},    {-1, "dirty-red"}};
    for (const Case& c : cases) {
        auto root = soilTemplates()[5].build();  // three openings
        Soil& t = *root->getComponent<Soil>();
        // A second sprite under the first marker, and one on a marker itself.
        t.dirty->children()[0]->addChild("spray").sprite = Sprite{"dirty-black", {}};
        t.dirty->children()[1]->sprite = Sprite{"marker-itself", {}};
        t.PolutionID(2);
        BoardFlow::setDirtyColor(t);
        t.PolutionID(c.code);
        t.hideAllMarkers();  // hidden markers are painted too
        BoardFlow::setDirtyColor(t);
        for (auto& m : t.dirty->children())
            for (auto& part : m->children())
                EXPECT_EQ(part->sprite->name, c.picture) << "code " << c.code << " " << part->path();
        EXPECT_EQ(t.dirty->children()[1]->sprite->name, "marker-itself");
        EXPECT_FALSE(t.anyMarkerShown());
    }
}

TEST_F(FlowTest, AWorkingPumpSpinsOnAcrossFramesAndStopsOneFrameLate) {
    std::vector<CellSetup> cells = pipe({2, 7, 12});
    at(cells, 7).look.hasPolution = true;
    at(cells, 7).look.polutionID = 2;
    build(cells);
    Node* pump = tile(7).polution;
    flow->rebuildFlow();
    ASSERT_TRUE(tile(7).isSpinRunning(pump));
    pump->spin->elapsed = 0.3f;
    pump->rotation = -108.0f;
    flow->rebuildFlow();
    EXPECT_TRUE(tile(7).isSpinRunning(pump));
    EXPECT_EQ(pump->spin->elapsed, 0.3f);
    EXPECT_EQ(pump->rotation, -108.0f);

    // Cut off, it dries with last frame's markers still shown: it spins on
    // for one more frame, then stops at its start angle.
    tap(7);
    flow->rebuildFlow();
    EXPECT_FALSE(tile(7).hasWater);
    EXPECT_TRUE(tile(7).isSpinRunning(pump));
    flow->rebuildFlow();
    EXPECT_FALSE(tile(7).isSpinRunning(pump));
    EXPECT_EQ(pump->rotation, 0.0f);
}

// ---------------------------------------------------------------- doors and sprouts

TEST_F(FlowTest, ADoorHandsItsWaterToEveryDoorAtOnce) {
    // Spring 2 feeds the door at 7; the door at 30 feeds the sprout at 25.
    build({spring(2, 7), door(7, 0), door(30, 0), endTile(25, 30, true)});
    const std::vector<int> first = arrivalSweeps();
    EXPECT_EQ(first[7], 1);
    EXPECT_EQ(first[30], 1);
    EXPECT_EQ(first[25], 1);
    EXPECT_TRUE(flow->rebuildFlow());
    EXPECT_TRUE(tile(7).isSpinRunning(tile(7).fan));
    EXPECT_TRUE(tile(30).isSpinRunning(tile(30).fan));
}

TEST_F(FlowTest, ADoorFedByTheRulePassesItOnAtItsOwnNextVisit) {
    // Spring 22 feeds the door at 17 after 17's forward visit; 17 hands the
    // water on in the backward sweep, and the other door passes it to its
    // sprout in that sweep or, when already visited, in the next.
    struct Case {
        int otherDoor, sprout, sproutSweep;
    };
    const std::vector<Case> cases = {{10, 15, 2}, {25, 30, 3}, {0, 5, 3}};
    for (const Case& c : cases) {
        SCOPED_TRACE("door at " + std::to_string(c.otherDoor));
        build({spring(22, 17), door(17, 3), door(c.otherDoor, sideTowards(c.otherDoor, c.sprout)),
               endTile(c.sprout, c.otherDoor, true)});
        const std::vector<int> first = arrivalSweeps();
        EXPECT_EQ(first[17], 1);
        EXPECT_EQ(first[c.otherDoor], 2);
        EXPECT_EQ(first[c.sprout], c.sproutSweep);
    }
}

TEST_F(FlowTest, TheFirstDoorVisitedWithWaterDecidesEveryDoorsColour) {
    struct Case {
        std::string name;
        std::vector<CellSetup> cells;
        int colour;
    };
    auto redPump = [](CellSetup c) {
        c.look.hasPolution = true;
        c.look.polutionID = 2;
        return c;
    };
    const std::vector<Case> cases = {
        // The clean door at 7 hands water to the door at 22 before the red pump at 27 reaches it.
        {"clean door first", {spring(2, 7), door(7, 0), door(22, 3), redPump(channel(27, 0, 3)), spring(32, 27)}, 0},
        // The red pump at 7 feeds the door at 12, visited before the clean door at 27.
        {"polluted door first", {spring(2, 7), redPump(channel(7, 0, 3)), door(12, 0), door(27, 3), spring(32, 27)}, 2},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        build(c.cells);
        flow->rebuildFlow();
        int doors = 0;
        for (Soil* t : flow->soilList) {
            if (t->soilID != 14) continue;
            ++doors;
            EXPECT_TRUE(t->hasWater) << "door at " << t->cell;
            EXPECT_EQ(t->polutionID, c.colour) << "door at " << t->cell;
            EXPECT_EQ(t->anyMarkerShown(), c.colour != 0) << "door at " << t->cell;
        }
        EXPECT_EQ(doors, 2);
    }
}

TEST_F(FlowTest, TheDoorRuleIgnoresOpeningsAndLeavesTheFanFlagUp) {
    build({door(0, 0), door(34, 0), {12, {.soilID = kStraight}}});
    flow->stopFan = true;
    tile(0).HasWater(true);
    flow->checkWaterInDoor(34);  // dry door: nothing
    EXPECT_FALSE(tile(34).hasWater);
    flow->checkWaterInDoor(0);
    EXPECT_TRUE(tile(34).hasWater);
    EXPECT_FALSE(tile(12).hasWater);
    EXPECT_TRUE(flow->stopFan);
    // A polluted door colours every door, itself included; a clean one cleans none.
    tile(34).PolutionID(3);
    flow->checkWaterInDoor(34);
    EXPECT_EQ(tile(0).polutionID, 3);
    EXPECT_EQ(markers(0), std::vector<bool>{true});
    tile(34).PolutionID(0);
    flow->checkWaterInDoor(34);
    EXPECT_EQ(tile(0).polutionID, 3);
}

TEST_F(FlowTest, WinTestCountsSproutsAfterEveryRebuild) {
    std::vector<CellSetup> pumpSprout = pipe({2, 7, 12});
    at(pumpSprout, 12).look.hasPolution = true;
    at(pumpSprout, 12).look.polutionID = 4;
    std::vector<CellSetup> redLine = pipe({2, 7, 12});
    at(redLine, 7).look.hasPolution = true;
    at(redLine, 7).look.polutionID = 2;
    struct Case {
        std::string name;
        std::vector<CellSetup> cells;
        int sprouts, fresh;
        bool noneDirty, solved;
    };
    const std::vector<Case> cases = {
        {"no sprouts", pipe({2, 7, 12}, false), 0, 0, true, true},
        {"clean sprout", pipe({2, 7, 12}), 1, 1, true, true},
        {"two sprouts, one dry", joined(pipe({2, 7, 12}), {endTile(24, 19, true)}), 2, 1, true, false},
        {"polluted sprout", redLine, 1, 1, false, false},
        {"sprout that is a pump", pumpSprout, 1, 1, false, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        build(c.cells);
        EXPECT_EQ(flow->sproutCount, c.sprouts);
        EXPECT_FALSE(flow->isFinish);
        for (int frame = 0; frame < 2; ++frame) {
            EXPECT_EQ(flow->rebuildFlow(), c.solved);
            EXPECT_EQ(flow->countSprout(), c.sprouts);
            EXPECT_EQ(flow->countFreshSprout(), c.fresh);
            EXPECT_EQ(flow->checkDirtySprout(), c.noneDirty);
            EXPECT_EQ(flow->isFinish, c.solved);
        }
    }
}

TEST_F(FlowTest, TurningWaterAwayFromASproutUnsolvesTheNextFrame) {
    build(pipe({2, 7, 12}));
    EXPECT_TRUE(flow->rebuildFlow());
    tap(7);
    EXPECT_FALSE(flow->rebuildFlow());
    EXPECT_EQ(flow->countFreshSprout(), 0);
}

// ---------------------------------------------------------------- fans

TEST_F(FlowTest, WithoutDoorsTheFanFlagStaysUp) {
    std::vector<CellSetup> cells = pipe({2, 7, 12});
    at(cells, 7).look.hasPolution = true;
    at(cells, 7).look.polutionID = 2;
    build(cells);
    flow->rebuildFlow();
    EXPECT_TRUE(flow->stopFan);
    EXPECT_TRUE(tile(7).isSpinRunning(tile(7).polution));
}

TEST_F(FlowTest, FansTurnWhileWaterReachesADoorAndStopTogether) {
    // Spring 2 -> straight 7 -> door 12; the doors at 30 and 34 get water
    // only through the door rule.
    build({spring(2, 7), channel(7, 0, 3), door(12, 0), door(30, 0), door(34, 3)});
    flow->rebuildFlow();
    EXPECT_FALSE(flow->stopFan);
    for (int d : {12, 30, 34}) {
        Node* fan = tile(d).fan;
        ASSERT_TRUE(tile(d).isSpinRunning(fan)) << d;
        fan->spin->elapsed = 0.25f;
        fan->rotation = -90.0f;
    }
    flow->rebuildFlow();
    for (int d : {12, 30, 34}) {
        EXPECT_TRUE(tile(d).isSpinRunning(tile(d).fan)) << d;
        EXPECT_EQ(tile(d).fan->spin->elapsed, 0.25f) << d;
        EXPECT_EQ(tile(d).fan->rotation, -90.0f) << d;
    }

    tap(7);
    flow->rebuildFlow();
    EXPECT_TRUE(flow->stopFan);
    for (int d : {12, 30, 34}) {
        EXPECT_FALSE(tile(d).hasWater) << d;
        EXPECT_FALSE(tile(d).isSpinRunning(tile(d).fan)) << d;
        EXPECT_EQ(tile(d).fan->rotation, 0.0f) << d;
    }

    // Back in line (a straight repeats after three turns), they start afresh.
    tap(7);
    tap(7);
    flow->rebuildFlow();
    for (int d : {12, 30, 34}) {
        EXPECT_TRUE(tile(d).isSpinRunning(tile(d).fan)) << d;
        EXPECT_EQ(tile(d).fan->spin->elapsed, 0.0f) << d;
    }
}

// ---------------------------------------------------------------- settling early

// Whether two floats are the same to the bit.
bool sameBits(float a, float b) { return std::memcmp(&a, &b, sizeof a) == 0; }

// The first node where two trees built alike differ in anything a rebuild
// can touch (shown flags, transforms, pictures, spins), as its path and what
// differs; empty when they match throughout.
std::string firstDifference(const Node& a, const Node& b) {
    const auto differs = [&](const char* what) { return a.path() + ": " + what; };
    if (a.name() != b.name() || a.children().size() != b.children().size()) return differs("shape");
    if (a.isShown() != b.isShown()) return differs("shown");
    if (!(a.position == b.position) || !(a.scale == b.scale) || !sameBits(a.rotation, b.rotation))
        return differs("transform");
    if (a.sprite.has_value() != b.sprite.has_value() ||
        (a.sprite && (a.sprite->name != b.sprite->name || !(a.sprite->tint == b.sprite->tint))))
        return differs("sprite");
    if (a.spin.has_value() != b.spin.has_value() ||
        (a.spin && (a.spin->enabled != b.spin->enabled || a.spin->elapsed != b.spin->elapsed ||
                    !sameBits(a.spin->from, b.spin->from) || !sameBits(a.spin->to, b.spin->to) ||
                    !sameBits(a.spin->duration, b.spin->duration))))
        return differs("spin");
    if (a.tweens.size() != b.tweens.size()) return differs("tweens");
    for (std::size_t k = 0; k < a.children().size(); ++k) {
        std::string d = firstDifference(*a.children()[k], *b.children()[k]);
        if (!d.empty()) return d;
    }
    return {};
}

// What differs between two boards of one level, tile by tile and in the
// flags of the rebuild; empty when nothing does.
std::string boardDifference(const BoardFlow& a, const BoardFlow& b) {
    if (a.stopFan != b.stopFan) return "fan flag";
    if (a.isFinish != b.isFinish) return "win flag";
    for (std::size_t i = 0; i < a.soilList.size(); ++i) {
        const Soil& s = *a.soilList[i];
        const Soil& t = *b.soilList[i];
        // The change counts differ as soon as a later pass would have changed
        // anything, even had it changed it back.
        if (s.hasWater != t.hasWater || s.polutionID != t.polutionID || s.isEnd != t.isEnd ||
            s.hasPolution != t.hasPolution || s.hasPurifier != t.hasPurifier || s.purifierID != t.purifierID ||
            s.turns() != t.turns() || s.changes() != t.changes())
            return "tile " + std::to_string(i) + ": state";
    }
    return firstDifference(*a.boardNode(), *b.boardNode());
}

std::string shippedText(int section, int level) {
    std::ifstream file(std::string(TARNWELL_LEVELS) + "/lv" + std::to_string(section) + "_" + std::to_string(level),
                       std::ios::binary);
    std::stringstream text;
    text << file.rdbuf();
    return text.str();
}

// The level with its sprouts made into end tiles that are no sprouts: once
// water reaches one, it keeps it from frame to frame and feeds the board.
// The shipped documents hold one cell per line.
std::string withKeepingEnds(const std::string& text) {
    std::istringstream in(text);
    std::string out, line;
    while (std::getline(in, line)) {
        const std::size_t at = line.find("\"isEnd\": true");
        if (line.find("\"soilID\": 1,") != std::string::npos && at != std::string::npos)
            line.replace(at, 13, "\"isEnd\": false");
        out += line + "\n";
    }
    return out;
}

// A board of the level in catalogue entry 0, with its own node tree.
struct SideBoard {
    Node root{"board"};
    BoardFlow flow;
    SideBoard() {
        flow.setBoardNode(root);
        EXPECT_TRUE(flow.buildLevel(0));
    }
};

// What the boards played side by side have shown: how many there were, how
// many passes the early stop saved, and how many had each kind of tile at
// work, so that a test can tell that it has seen them all.
struct Tally {
    int boards = 0, passesSaved = 0;
    std::map<std::string, int> seen;
};

// Plays the level in catalogue entry 0 on two boards side by side, one
// rebuilt until a pass changes nothing and one by all six passes, through
// `taps` seeded random taps with a rebuild after each, as the play screen
// and the difficulty model do. Fails at the first board where they differ.
void playSideBySide(std::mt19937& random, int taps, Tally& tally) {
    SideBoard early, full;
    std::vector<int> tappable, startColour;
    std::vector<bool> startWet;
    for (const Soil* t : early.flow.soilList) {
        if ((t->isEnd || t->soilID != 0) && !t->openingSides().empty()) tappable.push_back(t->cell);
        startColour.push_back(t->polutionID);
        startWet.push_back(t->hasWater);
    }
    ASSERT_FALSE(tappable.empty());
    for (int tap = 0; tap <= taps; ++tap) {
        if (tap > 0) {
            // Mostly a tile at the water, as a player taps, one turn; sometimes
            // any tile, and sometimes a tile turned further at once.
            std::vector<int> atWater;
            for (int c : tappable)
                for (int side = -1; side < 6; ++side) {
                    const int n = side < 0 ? c : neighbourAcross(c, side);
                    if (n >= 0 && early.flow.soilList[n]->hasWater) {
                        atWater.push_back(c);
                        break;
                    }
                }
            const std::vector<int>& from = atWater.empty() || random() % 4 == 0 ? tappable : atWater;
            const int cell = from[random() % from.size()];
            const int sixths = random() % 4 == 0 ? 1 + static_cast<int>(random() % 5) : 1;
            early.flow.soilList[cell]->turnBy(sixths);
            full.flow.soilList[cell]->turnBy(sixths);
        }
        const bool earlyWon = early.flow.rebuildFlow();
        const bool fullWon = full.flow.rebuildFlow(BoardFlow::Passes::all);
        ASSERT_EQ(full.flow.passesRun, 6);
        ASSERT_EQ(earlyWon, fullWon) << "after tap " << tap;
        const std::string d = boardDifference(early.flow, full.flow);
        ASSERT_TRUE(d.empty()) << "after tap " << tap << ", " << d;

        ++tally.boards;
        tally.passesSaved += 6 - early.flow.passesRun;
        std::map<std::string, bool> at;
        at["three changing passes or more"] = early.flow.passesRun >= 4;
        at["six passes"] = early.flow.passesRun == 6;
        at["a door fed"] = !early.flow.stopFan;
        for (const Soil* t : early.flow.soilList) {
            const std::size_t i = static_cast<std::size_t>(t->cell);
            if (!t->hasWater) continue;
            at["pumps"] = at["pumps"] || t->hasPolution;
            at["purifiers"] = at["purifiers"] || (t->hasPurifier && t->purifierID != kWaterPurifier);
            at["water purifiers"] = at["water purifiers"] || (t->hasPurifier && t->purifierID == kWaterPurifier);
            at["ends that keep water"] = at["ends that keep water"] || (t->soilID == 0 && !t->isEnd && !startWet[i]);
            at["pumps recoloured"] = at["pumps recoloured"] || (t->hasPolution && t->polutionID != startColour[i]);
        }
        for (const auto& [kind, here] : at) tally.seen[kind] += here ? 1 : 0;
    }
}

void report(const Tally& tally) {
    std::cout << tally.boards << " boards, " << tally.passesSaved << " passes saved;";
    for (const auto& [kind, count] : tally.seen) std::cout << " " << kind << " " << count << ";";
    std::cout << "\n";
}

TEST(FlowSettling, OnShippedLevelsTheEarlyStopEndsAsTheFullScheduleDoes) {
    // Every shipped level, and each with its sprouts made into end tiles
    // that keep their water, from several seeds.
    Tally tally;
    for (int section = 1; section <= kSectionCount; ++section)
        for (int level = 1; level <= kLevelsPerSection; ++level) {
            const std::string shipped = shippedText(section, level);
            ASSERT_FALSE(shipped.empty()) << section << "-" << level;
            const std::string keeping = withKeepingEnds(shipped);
            for (const std::string* text : {&shipped, &keeping}) {
                if (text == &keeping && keeping == shipped) continue;
                resetPlayState();
                loadLevel(*text);
                for (int seed = 0; seed < 3; ++seed) {
                    SCOPED_TRACE("level " + std::to_string(section) + "-" + std::to_string(level) +
                                 (text == &keeping ? " with keeping ends" : "") + ", seed " + std::to_string(seed));
                    std::mt19937 random(static_cast<unsigned>(section * 1000 + level * 10 + seed));
                    playSideBySide(random, 30, tally);
                    if (HasFatalFailure()) return;
                }
            }
        }
    report(tally);
    // Most boards settle in a pass and stop after the quiet one that follows.
    EXPECT_GT(tally.boards, 5000);
    EXPECT_GT(tally.passesSaved, tally.boards * 3);
    for (const char* kind : {"a door fed", "pumps", "purifiers", "water purifiers", "ends that keep water",
                             "pumps recoloured"})
        EXPECT_GT(tally.seen[kind], 100) << kind;
}

// A board of random winding pipes: each a random walk over free cells from
// a spring or a door to a sprout, an end tile that keeps water or a door,
// with pumps and purifiers along it, and random tiles in some of the cells
// left over. A pipe that turns at every step takes a sweep a step, so these
// boards need more passes than the shipped ones, some more than six.
std::vector<CellSetup> windingPipes(std::mt19937& random) {
    const auto chance = [&](int percent) { return static_cast<int>(random() % 100) < percent; };
    std::vector<CellSetup> cells;
    std::vector<bool> taken(kCellCount, false);
    for (int i = 0; i < kCellCount; ++i) taken[i] = isUnusedCell(i);
    const int pipes = 1 + static_cast<int>(random() % 3);
    for (int p = 0; p < pipes; ++p) {
        std::vector<int> free;
        for (int i = 0; i < kCellCount; ++i)
            if (!taken[i]) free.push_back(i);
        if (free.empty()) break;
        std::vector<int> walk = {free[random() % free.size()]};
        taken[walk.back()] = true;
        while (walk.size() < 24) {
            std::vector<int> next;
            for (int side = 0; side < 6; ++side) {
                const int n = neighbourAcross(walk.back(), side);
                if (n >= 0 && !taken[n]) next.push_back(n);
            }
            if (next.empty()) break;
            walk.push_back(next[random() % next.size()]);
            taken[walk.back()] = true;
        }
        if (walk.size() < 2) continue;
        std::vector<CellSetup> pipeCells = pipe(walk, chance(50));
        CellSetup& first = pipeCells.front();
        CellSetup& last = pipeCells.back();
        if (chance(25)) first = door(first.cell, first.look.rotation);
        if (chance(25)) last = door(last.cell, last.look.rotation);
        for (std::size_t k = 1; k + 1 < pipeCells.size(); ++k) {
            CellSetup& c = pipeCells[k];
            if (chance(15)) c.look.hasPolution = true, c.look.polutionID = 1 + static_cast<int>(random() % 5);
            if (chance(15)) c.look.hasPurifier = true, c.look.purifierID = static_cast<int>(random() % 6);
        }
        cells.insert(cells.end(), pipeCells.begin(), pipeCells.end());
    }
    for (int i = 0; i < kCellCount; ++i) {
        if (taken[i] || !chance(40)) continue;
        CellSetup c{i, {.soilID = kStraight + static_cast<int>(random() % (kSpring - kStraight)), .rotation = static_cast<int>(random() % 6)}};
        if (chance(15)) c.look.hasPolution = true, c.look.polutionID = 1 + static_cast<int>(random() % 5);
        cells.push_back(c);
    }
    return cells;
}

TEST(FlowSettling, OnWindingPipesTheEarlyStopEndsAsTheFullScheduleDoes) {
    Tally tally;
    std::mt19937 random(20240611u);
    for (int board = 0; board < 400; ++board) {
        SCOPED_TRACE("random board " + std::to_string(board));
        resetPlayState();
        loadLevel(levelText(windingPipes(random)));
        playSideBySide(random, 10, tally);
        if (HasFatalFailure()) return;
    }
    report(tally);
    EXPECT_GT(tally.boards, 4000);
    for (const char* kind : {"three changing passes or more", "six passes", "a door fed", "pumps", "purifiers",
                             "water purifiers", "ends that keep water", "pumps recoloured"})
        EXPECT_GT(tally.seen[kind], 50) << kind;
}

}  // namespace
}  // namespace tw
