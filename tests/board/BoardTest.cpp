// The board's geometry, the construction of a board from a level document,
// and the tile itself: its kinds, its turning and its property setters.
//
// Boards are built from small documents written in code, through the
// catalogue and the accessors, as the play screen builds them.

#include <gtest/gtest.h>

#include <cmath>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "board/Board.h"
#include "board/Hex.h"
#include "board/PlayState.h"
#include "board/Soil.h"
#include "board/SoilTemplates.h"
#include "data/LevelValidation.h"
#include "data/MapHandler.h"
#include "support/TestLevels.h"

namespace tw {
namespace {

using namespace testlevels;

// A lone tile made from a template, as the board makes it.
struct LoneTile {
    // Builds the node tree from one template with no board behind it, so the setter tests see a
    // tile's own behaviour only. The Soil is a component inside that tree: `root` must outlive
    // every pointer taken from `*` or `->`.
    explicit LoneTile(int templateIndex) : root(soilTemplates()[templateIndex].build()) {}
    Soil& operator*() const { return *root->getComponent<Soil>(); }
    Soil* operator->() const { return root->getComponent<Soil>(); }
    std::unique_ptr<Node> root;
};

// A missing node counts as hidden, so an expectation of "not shown" also passes on a template that
// lacks the part.
bool shown(const Node* n) { return n && n->isShown(); }
// Passes a null parent through as null, so it can be nested in shown() for tiles whose picture may
// not exist.
Node* child(const Node* n, const char* name) { return n ? n->find(name) : nullptr; }

// ---------------------------------------------------------------- geometry

TEST(HexGeometry, RowAndColumnOfACell) {
    struct Case {
        int cell, row, column;
    };
    // Cells are numbered row by row, five to a row: cell 29 is row 29 / 5 = 5, column 29 % 5 = 4.
    const std::vector<Case> cases = {{0, 0, 0}, {4, 0, 4}, {5, 1, 0}, {7, 1, 2}, {12, 2, 2},
                                     {29, 5, 4}, {31, 6, 1}, {34, 6, 4}};
    for (const Case& c : cases) {
        EXPECT_EQ(getI(c.cell), c.row) << "cell " << c.cell;
        EXPECT_EQ(getJ(c.cell), c.column) << "cell " << c.cell;
    }
}

TEST(HexGeometry, CellCentresWithOddColumnsHalfARowLower) {
    struct Case {
        int cell;
        float x, y;
    };
    // Columns are 115 apart and rows 131, with odd columns 65 lower. Cell 8 is row 1, column 3: x
    // = -230 + 3 * 115 = 115 and y = 370 - 131 - 65 = 174. Whole numbers of this size are exact in
    // a float, so the checks need no tolerance.
    const std::vector<Case> cases = {{0, -230, 370}, {1, -115, 305}, {8, 115, 174}, {12, 0, 108},
                                     {30, -230, -416}, {32, 0, -416}, {34, 230, -416}, {26, -115, -350}};
    for (const Case& c : cases) {
        const Vec3 p = cellCentre(c.cell);
        EXPECT_EQ(p.x, c.x) << "cell " << c.cell;
        EXPECT_EQ(p.y, c.y) << "cell " << c.cell;
        EXPECT_EQ(p.z, 0.0f) << "cell " << c.cell;
    }
}

TEST(HexGeometry, NeighboursBySide) {
    // Sides: 0 up, 1 upper right, 2 lower right, 3 down, 4 lower left, 5 upper left.
    struct Case {
        int cell;
        int bySide[6];
    };
    // The index step for a diagonal depends on the column's parity, because odd columns sit lower.
    // Upper right is -4 from an even column (7 to 3) but +1 from an odd one (8 to 9); lower right
    // is +1 (7 to 8) against +6 (8 to 14). Up and down are -5 and +5 in both.
    const std::vector<Case> cases = {
        {7, {2, 3, 8, 12, 6, 1}},       // even column
        {8, {3, 9, 14, 13, 12, 7}},     // odd column
        {5, {0, 1, 6, 10, -1, -1}},     // column 0: 5 - 6 is off the board, 5 - 1 is the far side
        {9, {4, -1, -1, 14, 8, 3}},     // column 4: 9 - 4 and 9 + 1 are the far side
        {0, {-1, -1, 1, 5, -1, -1}},    // top left corner
        {26, {21, 27, 32, 31, 30, 25}}, // odd column above the empty bottom cells
    };
    for (const Case& c : cases)
        for (int side = 0; side < 6; ++side)
            EXPECT_EQ(neighbourAcross(c.cell, side), c.bySide[side]) << "cell " << c.cell << " side " << side;
}

// Checks the whole board by rule where the table above samples it: a link must lead back through
// the opposite side, and a step must not wrap round from one edge column to the other.
TEST(HexGeometry, NeighboursAreMutualAndNeverAcrossTheBoard) {
    for (int i = 0; i < kCellCount; ++i) {
        for (int side = 0; side < 6; ++side) {
            const int n = neighbourAcross(i, side);
            if (getJ(i) == 0 && (side == 4 || side == 5)) {
                EXPECT_EQ(n, -1) << "cell " << i << " side " << side;
            }
            if (getJ(i) == 4 && (side == 1 || side == 2)) {
                EXPECT_EQ(n, -1) << "cell " << i << " side " << side;
            }
            if (n < 0) continue;
            EXPECT_EQ(neighbourAcross(n, opposite(side)), i) << "cell " << i << " side " << side;
            // A step that wrapped to the far side would change the column by 4, so this bound
            // catches it even if the wrong link happened to be mutual.
            EXPECT_LE(std::abs(getJ(n) - getJ(i)), 1) << "cell " << i << " side " << side;
            // Neighbouring centres are 131 apart straight down and 132 to 133 diagonally.
            const Vec3 a = cellCentre(i), b = cellCentre(n);
            // Diagonal neighbours are 115 apart across and either 65 or 66 apart in height, since
            // the 65 offset does not halve 131 exactly. That gives about 132.1 or 132.6; the
            // limits below leave a little room for float rounding.
            const float d = std::hypot(a.x - b.x, a.y - b.y);
            EXPECT_GE(d, 130.9f) << "cell " << i << " side " << side;
            EXPECT_LE(d, 133.0f) << "cell " << i << " side " << side;
        }
    }
}

// A side's direction after some turns is their sum modulo 6: side 2 turned 4 times gives 6, which
// wraps to 0. The opposite side is three further on, so applying opposite() twice returns the
// first side.
TEST(HexGeometry, TurningMovesEverySideClockwise) {
    EXPECT_EQ(facing(0, 1), 1);
    EXPECT_EQ(facing(5, 1), 0);
    EXPECT_EQ(facing(2, 4), 0);
    EXPECT_EQ(opposite(1), 4);
    EXPECT_EQ(opposite(4), 1);
}

// ---------------------------------------------------------------- building

class BoardTest : public ::testing::Test {
protected:
    // The play state is static and outlives each test, so it is cleared here. This runs once per
    // test; a test that changes the state inside a loop has to reset it again for each case.
    void SetUp() override { resetPlayState(); }

    // Makes a level document, loads it and builds the board from it, in that order, since
    // initLevel reads what was loaded. `turn` is the document's move limit and `raw` gives the
    // literal text for chosen cells. Each call replaces `root` and destroys the earlier tiles, so
    // a reference from tile() must be fetched again after a rebuild. The asserts leave only this
    // helper, not the calling test.
    void build(const std::vector<CellSetup>& cells, int turn = 0, const std::map<int, std::string>& raw = {}) {
        loadLevel(levelText(cells, turn, raw));
        root = std::make_unique<Node>("board");
        board.setBoardNode(*root);
        ASSERT_TRUE(board.initLevel(0));
        ASSERT_EQ(board.soilList.size(), static_cast<std::size_t>(kCellCount));
    }
    Soil& tile(int i) { return *board.soilList[i]; }
    // Calls the button's handler directly, without looking for a tap target, so these tests cover
    // what a tap does and not where it lands.
    void tap(int i) { tile(i).node().button->onClick(); }

    // Declared before `board` so that it is destroyed after it: the board's list points at tiles
    // that live in this tree.
    std::unique_ptr<Node> root;
    Board board;
};

TEST_F(BoardTest, BottomPlaceholdersAreHiddenEmptyTilesWhateverTheDocumentSays) {
    // Cells 31 and 33 are never read: an empty object and a broken cell are fine.
    build({{30, {.soilID = kStraight}}, {32, {.soilID = kStraight}}},
          0, {{31, "{}"}, {33, "{\"soilID\": 2, \"rotation\": \"x\", \"hasWater\": true}"}});
    // The placeholders keep their slot in the list, so that a list index equals a cell number for
    // all the other tiles, but they are given neither a cell nor a position.
    for (int i : {31, 33}) {
        const Soil& t = tile(i);
        EXPECT_EQ(t.templateIndex, 0) << i;
        EXPECT_FALSE(t.node().isShown()) << i;
        EXPECT_EQ(t.node().position, Vec3{}) << i;
        EXPECT_EQ(t.cell, -1) << i;
        EXPECT_FALSE(t.hasWater) << i;
        EXPECT_EQ(t.collisionCheck, nullptr) << i;
        EXPECT_EQ(t.node().parent(), root.get()) << i;
    }
    for (int i = 0; i < kCellCount; ++i) {
        EXPECT_EQ(tile(i).node().parent(), root.get()) << i;
        if (!isUnusedCell(i)) {
            EXPECT_EQ(tile(i).cell, i);
        }
    }
    // Equal counts show that each list entry has one child node and that nothing else was added to
    // the board.
    EXPECT_EQ(root->children().size(), static_cast<std::size_t>(kCellCount));
}

TEST_F(BoardTest, EmptyCellGetsAHiddenTileWithItsFlagsApplied) {
    // "isEnd", "purifierID" and "polutionID" are not read on an empty cell.
    build({}, 0,
          {{7, "{\"soilID\": 0, \"rotation\": 2, \"hasWater\": true, \"hasPurifier\": true, \"hasPolution\": true,"
               " \"isEnd\": true, \"purifierID\": 3, \"polutionID\": 2}"}});
    // Hidden does not mean skipped: rotation, water and the two part flags are still taken from
    // the document, while the fields named above keep their defaults even though the document
    // gives other values.
    const Soil& t = tile(7);
    EXPECT_EQ(t.templateIndex, 0);
    EXPECT_FALSE(t.node().isShown());
    EXPECT_EQ(t.turns(), 2);
    EXPECT_TRUE(t.hasWater);
    EXPECT_TRUE(t.hasPurifier);
    EXPECT_TRUE(t.hasPolution);
    EXPECT_FALSE(t.isEnd);
    EXPECT_EQ(t.purifierID, 0);
    EXPECT_EQ(t.polutionID, 0);
    // It still stands on its cell.
    EXPECT_EQ(t.node().position, cellCentre(7));
}

TEST_F(BoardTest, TilesStandOnTheirCellCentres) {
    // Cells 30, 32 and 34 are the usable cells of the bottom row; 31 and 33 between them are the
    // placeholders, which have no place on the board.
    build({{0, {.soilID = kStraight}}, {1, {.soilID = kStraight}}, {30, {.soilID = kStraight}},
           {32, {.soilID = kDoor}}, {34, {.soilID = kEnd, .isEnd = true}}});
    struct Case {
        int cell;
        float x, y;
    };
    for (const Case& c : std::vector<Case>{{0, -230, 370}, {1, -115, 305}, {30, -230, -416}, {32, 0, -416},
                                           {34, 230, -416}}) {
        EXPECT_EQ(tile(c.cell).node().position.x, c.x) << "cell " << c.cell;
        EXPECT_EQ(tile(c.cell).node().position.y, c.y) << "cell " << c.cell;
        EXPECT_TRUE(tile(c.cell).node().isShown()) << "cell " << c.cell;
    }
}

TEST_F(BoardTest, OnlyTheEndTemplateTakesTheSproutFlag) {
    struct Case {
        int soil;
        bool isEnd, expected;
    };
    const std::vector<Case> cases = {
        {kEnd, true, true}, {kEnd, false, false}, {3, true, false}, {kSpring, true, false}, {kDoor, true, false}};
    for (const Case& c : cases) {
        // The document says "isEnd" on every tile; only template 1 heeds it.
        build({{12, {.soilID = c.soil, .isEnd = c.isEnd}}});
        EXPECT_EQ(tile(12).isEnd, c.expected) << "template " << c.soil;
        // Some templates may have no sprout picture, so it is checked only where it exists; the
        // flag itself is checked for every case.
        if (tile(12).sproutImg) {
            EXPECT_EQ(tile(12).sproutImg->isShown(), c.expected) << "template " << c.soil;
        }
    }
}

TEST_F(BoardTest, PumpAndPurifierPicturesByColourCode) {
    // The templates draw both parts black until a cell names a colour.
    struct Case {
        int code;
        std::string pump, purifier;
    };
    // Codes outside the known range, here 6 and -1, fall back to black like 0 and 1. Code 5 is the
    // one where the parts differ: the pump is drawn green, the purifier has a picture of its own.
    const std::vector<Case> cases = {
        {0, "dirty-pump-black", "purifier-black"},  {1, "dirty-pump-black", "purifier-black"},
        {2, "dirty-pump-red", "purifier-red"},      {3, "dirty-pump-yellow", "purifier-yellow"},
        {4, "dirty-pump-green", "purifier-green"},  {5, "dirty-pump-green", "purifier-water"},
        {6, "dirty-pump-black", "purifier-black"},  {-1, "dirty-pump-black", "purifier-black"},
    };
    // One board holds all eight codes: pumps on cells 0 to 7 and purifiers on 10 to 17, so code k
    // is read back from cells k and 10 + k.
    std::vector<CellSetup> cells;
    for (std::size_t k = 0; k < cases.size(); ++k) {
        const int code = cases[k].code;
        cells.push_back({static_cast<int>(k), {.soilID = kStraight, .hasPolution = true, .polutionID = code}});
        cells.push_back({10 + static_cast<int>(k), {.soilID = kStraight, .hasPurifier = true, .purifierID = code}});
    }
    build(cells);
    for (std::size_t k = 0; k < cases.size(); ++k) {
        const Soil& pump = tile(static_cast<int>(k));
        const Soil& cleaner = tile(10 + static_cast<int>(k));
        EXPECT_EQ(pump.polution->sprite->name, cases[k].pump) << "code " << cases[k].code;
        EXPECT_EQ(cleaner.purifier->sprite->name, cases[k].purifier) << "code " << cases[k].code;
        // The colours are stored as the document gives them, without the setters' effects.
        EXPECT_EQ(pump.polutionID, cases[k].code);
        EXPECT_EQ(cleaner.purifierID, cases[k].code);
        EXPECT_FALSE(pump.anyMarkerShown()) << "code " << cases[k].code;
    }
}

TEST_F(BoardTest, WaterIsSetLastSoItsPicturesSeeTheFinalState) {
    struct Case {
        std::string name;
        CellSetup cell;
        bool fresh, pumpSpins, purifierSpins, fanSpins;
    };
    // The polluted wet sprout shows why the order matters. The build stores the colour directly,
    // without the setter that would turn a wet sprout dry, so water set before colour 2 was stored
    // would leave the fresh picture showing. The purifier rows depend on it too, as the choice to
    // spin compares both colours.
    const std::vector<Case> cases = {
        {"clean wet sprout", {7, {.soilID = kEnd, .hasWater = true, .isEnd = true}}, true, false, false, false},
        {"polluted wet sprout", {7, {.soilID = kEnd, .hasWater = true, .isEnd = true, .polutionID = 2}}, false, false,
         false, false},
        {"dry sprout", {7, {.soilID = kEnd, .isEnd = true}}, false, false, false, false},
        {"wet pump", {7, {.soilID = kSpring, .hasWater = true, .hasPolution = true, .polutionID = 3}}, false, true, false,
         false},
        {"dry pump", {7, {.soilID = kStraight, .hasPolution = true, .polutionID = 3}}, false, false, false, false},
        {"wet water purifier", {7, {.soilID = kSpring, .hasWater = true, .hasPurifier = true, .purifierID = 5}}, false,
         false, true, false},
        {"wet yellow purifier on clean water",
         {7, {.soilID = kSpring, .hasWater = true, .hasPurifier = true, .purifierID = 3}}, false, false, false, false},
        {"wet door", {7, {.soilID = kDoor, .hasWater = true}}, false, false, false, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        build({c.cell});
        const Soil& t = tile(7);
        EXPECT_EQ(shown(t.hasWaterImg), c.cell.look.hasWater);
        EXPECT_EQ(shown(t.noWaterImg), !c.cell.look.hasWater);
        if (c.cell.look.isEnd) {
            EXPECT_EQ(shown(child(t.sproutImg, "fresh")), c.fresh);
            EXPECT_EQ(shown(child(t.sproutImg, "dry")), !c.fresh);
        }
        if (c.cell.look.hasPolution || c.cell.look.hasPurifier) {
            EXPECT_EQ(shown(child(t.hasWaterImg, "extra")), c.cell.look.hasWater);
            EXPECT_EQ(shown(child(t.noWaterImg, "extra")), !c.cell.look.hasWater);
        }
        EXPECT_EQ(t.isSpinRunning(t.polution), c.pumpSpins);
        EXPECT_EQ(t.isSpinRunning(t.purifier), c.purifierSpins);
        EXPECT_EQ(t.isSpinRunning(t.fan), c.fanSpins);
    }
}

// ---------------------------------------------------------------- turning

TEST_F(BoardTest, TapsTurnEveryKindButEndTilesThatAreNotSprouts) {
    struct Case {
        std::string name;
        CellSetup cell;
        bool turns;
    };
    // An end tile turns only when it is flagged as a sprout; without the flag it stays fixed, wet
    // or dry, as springs and stones do.
    const std::vector<Case> cases = {
        {"source", {7, {.soilID = kEnd, .hasWater = true}}, false},
        {"dry end tile", {7, {.soilID = kEnd}}, false},
        {"spring", {7, {.soilID = kSpring, .hasWater = true}}, false},
        {"stone", {7, {.soilID = kStone}}, false},
        {"sprout", {7, {.soilID = kEnd, .isEnd = true}}, true},
        {"straight", {7, {.soilID = kStraight}}, true},
        {"door", {7, {.soilID = kDoor}}, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        resetPlayState();
        // The limit of 5 makes the cost visible: a tile that turns leaves 4 moves, while a refused
        // tap must leave all 5.
        build({c.cell}, 5);
        tap(7);
        EXPECT_EQ(tile(7).turns(), c.turns ? 1 : 0);
        EXPECT_FLOAT_EQ(tile(7).node().rotation, c.turns ? -60.0f : 0.0f);
        EXPECT_EQ(PlayState::rotateCount, c.turns ? 4 : 5);
    }
}

TEST_F(BoardTest, TheLastMoveTurnsAndTheNextTapIsRefused) {
    build({{7, {.soilID = kStraight}}}, 1);
    // A count of 0 has two meanings, told apart by this flag: with it set the moves are used up
    // and taps are refused, without it there is no limit.
    ASSERT_TRUE(PlayState::hasRotateCount);
    ASSERT_EQ(PlayState::rotateCount, 1);
    tap(7);
    EXPECT_EQ(tile(7).turns(), 1);
    EXPECT_EQ(PlayState::rotateCount, 0);
    tap(7);
    EXPECT_EQ(tile(7).turns(), 1);
    EXPECT_EQ(PlayState::rotateCount, 0);
}

TEST_F(BoardTest, WithoutAMoveLimitTapsNeverCount) {
    // Zero and negative limits both mean unlimited. Seven taps make one full round and one more
    // turn, so 7 % 6 = 1, and the count keeps the document's number.
    for (int turn : {0, -3}) {
        SCOPED_TRACE(turn);
        resetPlayState();
        build({{7, {.soilID = kStraight}}}, turn);
        ASSERT_FALSE(PlayState::hasRotateCount);
        for (int k = 0; k < 7; ++k) tap(7);
        EXPECT_EQ(tile(7).turns(), 1);
        EXPECT_EQ(PlayState::rotateCount, turn);
    }
}

TEST_F(BoardTest, NoTurnsOnceTheGameIsOver) {
    for (int turn : {0, 4}) {
        SCOPED_TRACE(turn);
        resetPlayState();
        // A sprout would normally turn, so only the game-over flag can be what refuses the tap.
        // Both an unlimited and a limited level are tried, and the limited one must not lose a
        // move.
        build({{7, {.soilID = kEnd, .isEnd = true}}}, turn);
        PlayState::isGameOver = true;
        tap(7);
        EXPECT_EQ(tile(7).turns(), 0);
        EXPECT_EQ(PlayState::rotateCount, turn);
    }
}

TEST_F(BoardTest, SixTapsBringATileBack) {
    build({{7, {.soilID = kWide, .rotation = 1}}});
    const std::vector<int> start = {tile(7).openingFacing(0), tile(7).openingFacing(1)};
    ASSERT_EQ(start, (std::vector<int>{1, 3}));
    // Starting at 1, the fifth tap reaches turn 6 % 6 = 0, where the angle must be back at 0 and
    // not at -360. The sixth returns to turn 1.
    for (int k = 1; k <= 6; ++k) {
        tap(7);
        EXPECT_EQ(tile(7).turns(), (1 + k) % 6);
        EXPECT_FLOAT_EQ(tile(7).node().rotation, -60.0f * static_cast<float>((1 + k) % 6));
        EXPECT_EQ(tile(7).openingFacing(0), (1 + k) % 6);
    }
    EXPECT_EQ((std::vector<int>{tile(7).openingFacing(0), tile(7).openingFacing(1)}), start);
}

TEST_F(BoardTest, DocumentRotationCountsSixthTurnsClockwise) {
    struct Case {
        int rotation, turns;
    };
    // Negative rotations wrap upwards: -7 is one full round back and one more step, so it ends at
    // 5. A plain C++ remainder would give -1, which is no side.
    const std::vector<Case> cases = {{0, 0}, {1, 1}, {2, 2}, {5, 5}, {6, 0}, {7, 1}, {-1, 5}, {-7, 5}, {13, 1}};
    for (const Case& c : cases) {
        build({{12, {.soilID = kWide, .rotation = c.rotation}}});
        const Soil& t = tile(12);
        EXPECT_EQ(t.turns(), c.turns) << "rotation " << c.rotation;
        EXPECT_EQ(t.openingFacing(0), c.turns) << "rotation " << c.rotation;
        EXPECT_EQ(t.openingFacing(1), (2 + c.turns) % 6) << "rotation " << c.rotation;
        // The same orientation on screen: a whole number of turns off -60 per sixth.
        const float off = std::fmod(t.node().rotation + 60.0f * static_cast<float>(c.turns), 360.0f);
        // This accepts an angle that was not reduced to one round: for rotation 7, -60 gives -60 +
        // 60 = 0, and -420 gives -360, whose remainder is also zero.
        EXPECT_FLOAT_EQ(off, 0.0f) << "rotation " << c.rotation;
    }
}

// ---------------------------------------------------------------- setters

TEST(SoilSetters, SproutInPollutedWaterLooksDry) {
    LoneTile t(kEnd);
    t->IsEnd(true);
    Node* dry = child(t->sproutImg, "dry");
    Node* fresh = child(t->sproutImg, "fresh");
    ASSERT_TRUE(dry && fresh);

    t->PolutionID(2);
    t->HasWater(true);
    EXPECT_TRUE(dry->isShown());
    EXPECT_FALSE(fresh->isShown());

    // Cleaning it does not change its look until its water is set again.
    t->PolutionID(0);
    EXPECT_TRUE(dry->isShown());
    EXPECT_FALSE(fresh->isShown());
    // The value does not change here, yet the setter has to choose the picture again; returning
    // early on an equal value would leave the cleaned sprout looking dry.
    t->HasWater(true);
    EXPECT_FALSE(dry->isShown());
    EXPECT_TRUE(fresh->isShown());

    // Pollution arriving in clean water turns it dry at once.
    t->PolutionID(4);
    EXPECT_TRUE(dry->isShown());
    EXPECT_FALSE(fresh->isShown());
}

TEST(SoilSetters, PollutionShowsEveryMarkerExceptOnAPump) {
    LoneTile channel(kStar), pump(kStar);
    // The pump flag has to be set before the colour, because the colour setter looks at it when
    // deciding whether to show markers. The pump still stores its colour.
    pump->HasPolution(true);
    channel->PolutionID(3);
    pump->PolutionID(3);
    for (std::size_t k = 0; k < 3; ++k) {
        EXPECT_TRUE(channel->isMarkerShown(k)) << k;
        EXPECT_FALSE(pump->isMarkerShown(k)) << k;
    }
    EXPECT_EQ(pump->polutionID, 3);
    channel->PolutionID(0);
    EXPECT_FALSE(channel->anyMarkerShown());
    EXPECT_EQ(channel->polutionID, 0);
}

TEST(SoilSetters, PurifierSpinsOnlyOnTheWaterItCleans) {
    struct Case {
        int purifierID, polutionID;
        bool spins;
    };
    // Purifier 5 spins on any water. Any other spins only when its number equals the water's,
    // which is why 0 on 0 spins and 3 on 0 does not.
    const std::vector<Case> cases = {{3, 0, false}, {3, 3, true}, {2, 3, false}, {5, 0, true},
                                     {5, 4, true},  {0, 0, true}, {0, 2, false}};
    for (const Case& c : cases) {
        LoneTile t(kStraight);
        t->HasPurifier(true);
        // Written straight to the field; the spin is decided when water arrives, so both colours
        // must be in place before HasWater.
        t->purifierID = c.purifierID;
        t->PolutionID(c.polutionID);
        t->HasWater(true);
        EXPECT_EQ(t->isSpinRunning(t->purifier), c.spins) << c.purifierID << " on " << c.polutionID;
        EXPECT_TRUE(child(t->hasWaterImg, "extra")->isShown());
        EXPECT_FALSE(child(t->noWaterImg, "extra")->isShown());
    }
}

TEST(SoilSetters, HiddenPumpOrPurifierNeverStartsSpinning) {
    LoneTile t(kStraight);
    // Colour 5 would spin on any water, so the hidden part is the only thing holding it back. The
    // direct rotate calls below must make the same check themselves.
    t->purifierID = 5;
    t->HasWater(true);  // neither part is shown: no pump, no purifier
    EXPECT_FALSE(t->polution->spin->enabled);
    EXPECT_FALSE(t->purifier->spin->enabled);
    t->rotatePolution();
    t->rotatePurifier();
    EXPECT_FALSE(t->polution->spin->enabled);
    EXPECT_FALSE(t->purifier->spin->enabled);
}

TEST(SoilSetters, WaterSetAgainLeavesARunningSpinAlone) {
    LoneTile pump(kStraight), cleaner(kStraight), door(kDoor);
    pump->HasPolution(true);
    cleaner->HasPurifier(true);
    cleaner->purifierID = 5;
    const std::vector<std::pair<Soil*, Node*>> spinning = {
        {&*pump, pump->polution}, {&*cleaner, cleaner->purifier}, {&*door, door->fan}};
    for (auto [t, part] : spinning) {
        t->HasWater(true);
        ASSERT_TRUE(t->isSpinRunning(part)) << part->name();
        EXPECT_EQ(part->spin->from, 0.0f);
        EXPECT_EQ(part->spin->to, -360.0f);
        EXPECT_EQ(part->spin->duration, 1.0f);
        // Half way round, as the animation would leave it.
        part->spin->elapsed = 0.4f;
        part->rotation = -144.0f;
        // Elapsed 0.4 of a duration of 1 is 0.4 * -360 = -144. A restart would put both back to
        // the beginning and the part would visibly jump whenever water is set again.
        t->HasWater(true);
        EXPECT_EQ(part->spin->elapsed, 0.4f) << part->name();
        EXPECT_EQ(part->rotation, -144.0f) << part->name();
    }
}

TEST(SoilSetters, PumpAndPurifierSpinOnWhileAMarkerShows) {
    LoneTile pump(kStar), cleaner(kStar);
    pump->HasPolution(true);
    cleaner->HasPurifier(true);
    cleaner->purifierID = 5;
    for (auto [t, part] : std::vector<std::pair<Soil*, Node*>>{{&*pump, pump->polution},
                                                                {&*cleaner, cleaner->purifier}}) {
        t->HasWater(true);
        part->rotation = -90.0f;
        // The marker is switched on directly, leaving the water's colour at 0, so the test depends
        // on what is shown and not on the stored colour.
        t->showMarker(2, true);
        t->HasWater(false);
        EXPECT_TRUE(t->isSpinRunning(part)) << part->name();
        EXPECT_EQ(part->rotation, -90.0f) << part->name();
        EXPECT_TRUE(child(t->noWaterImg, "extra")->isShown());
        EXPECT_FALSE(child(t->hasWaterImg, "extra")->isShown());

        // Dried with every marker hidden, it stops at its start angle.
        t->hideAllMarkers();
        t->HasWater(false);
        EXPECT_FALSE(t->isSpinRunning(part)) << part->name();
        EXPECT_EQ(part->rotation, 0.0f) << part->name();
    }
}

// Unlike a pump or purifier, a fan is not stopped by HasWater(false), even with no marker shown.
// Code that wants it still must call stopRotateFan, which also returns it to angle 0.
TEST(SoilSetters, DryingADoorLeavesItsFanTurning) {
    LoneTile door(kDoor);
    door->HasWater(true);
    ASSERT_TRUE(door->isSpinRunning(door->fan));
    door->fan->rotation = -200.0f;
    door->HasWater(false);
    EXPECT_TRUE(door->isSpinRunning(door->fan));
    EXPECT_EQ(door->fan->rotation, -200.0f);
    // Only an explicit stop puts it back.
    door->stopRotateFan();
    EXPECT_FALSE(door->isSpinRunning(door->fan));
    EXPECT_EQ(door->fan->rotation, 0.0f);
    // Stopping a fan that already stands still must change nothing, and above all must not switch
    // its spin on.
    door->stopRotateFan();
    EXPECT_FALSE(door->fan->spin->enabled);
}

TEST(SoilSetters, FlagsShowTheirPartsAndWaterSwapsTheLooks) {
    // The end template carries all three optional parts, so one tile can show that each flag
    // controls its own part and that water only swaps the two looks.
    LoneTile t(kEnd);
    t->IsEnd(true);
    t->HasPurifier(true);
    t->HasPolution(true);
    EXPECT_TRUE(t->sproutImg->isShown());
    EXPECT_TRUE(t->purifier->isShown());
    EXPECT_TRUE(t->polution->isShown());
    t->HasWater(true);
    EXPECT_TRUE(t->hasWaterImg->isShown());
    EXPECT_FALSE(t->noWaterImg->isShown());
    t->HasWater(false);
    EXPECT_FALSE(t->hasWaterImg->isShown());
    EXPECT_TRUE(t->noWaterImg->isShown());
    t->IsEnd(false);
    t->HasPurifier(false);
    t->HasPolution(false);
    EXPECT_FALSE(t->sproutImg->isShown());
    EXPECT_FALSE(t->purifier->isShown());
    EXPECT_FALSE(t->polution->isShown());

    // A tile without looks only stores its water.
    LoneTile empty(0);
    // Template 0 has no wet or dry picture, so the setter has to cope with null pictures and still
    // record the water.
    empty->HasWater(true);
    EXPECT_TRUE(empty->hasWater);
    EXPECT_EQ(empty->hasWaterImg, nullptr);
}

}  // namespace
}  // namespace tw
