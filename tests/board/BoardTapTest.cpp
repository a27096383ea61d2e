// Where a finger lands on the board: over a fine grid of points, every point
// inside a shown tile's hexagon reaches that tile and no other, and every
// point between or outside the hexagons reaches nothing. The hexagons come
// from the cell geometry, the answer from the engine's tap target over
// the whole drawn tree.

#include <gtest/gtest.h>

#include <array>
#include <cmath>
#include <string>
#include <vector>

#include "board/Board.h"
#include "board/Hex.h"
#include "platform/Transform.h"
#include "support/TestLevels.h"

namespace tw {
namespace {

using namespace testlevels;

// The six corners of cell i's flat-topped hexagon, counter-clockwise.
std::array<Vec3, 6> hexCorners(int i) {
    const Vec3 c = cellCentre(i);
    const float w = kCellWidth / 2, h = kCellHeight / 2;
    return {Vec3{c.x + w, c.y, 0},     Vec3{c.x + w / 2, c.y + h, 0}, Vec3{c.x - w / 2, c.y + h, 0},
            Vec3{c.x - w, c.y, 0},     Vec3{c.x - w / 2, c.y - h, 0}, Vec3{c.x + w / 2, c.y - h, 0}};
}

// How far inside the convex polygon the point is: the least distance to an
// edge line, negative outside.
float depthInside(const std::array<Vec3, 6>& poly, float x, float y) {
    float least = 1e9f;
    for (std::size_t k = 0; k < poly.size(); ++k) {
        const Vec3& a = poly[k];
        const Vec3& b = poly[(k + 1) % poly.size()];
        const float ex = b.x - a.x, ey = b.y - a.y;
        least = std::fmin(least, (ex * (y - a.y) - ey * (x - a.x)) / std::hypot(ex, ey));
    }
    return least;
}

struct BoardCase {
    const char* name;
    std::vector<CellSetup> cells;
};

void PrintTo(const BoardCase& c, std::ostream* os) { *os << c.name; }

class BoardTap : public ::testing::TestWithParam<BoardCase> {};

TEST_P(BoardTap, EveryPointReachesTheTileWhoseHexagonHoldsIt) {
    resetPlayState();
    loadLevel(levelText(GetParam().cells));
    // The board stands off the screen's centre and scaled, as a layout may
    // place it; the hexagons go with it.
    Node root("root");
    Node& boardNode = root.addChild("board");
    boardNode.position = {12, -20, 0};
    boardNode.scale = {0.9f, 0.9f, 1};
    Board board;
    board.setBoardNode(boardNode);
    ASSERT_TRUE(board.initLevel(0));
    const Affine2 toScreen = localTransform(boardNode);

    int inside = 0, outside = 0, wrong = 0;
    std::string firstWrong;
    for (float y = -520; y <= 480; y += 2.3f) {
        for (float x = -340; x <= 340; x += 2.3f) {
            // The oracle works in board units.
            const float bx = (x - toScreen.tx) / 0.9f, by = (y - toScreen.ty) / 0.9f;
            const Soil* holder = nullptr;
            bool onEdge = false;
            for (int i = 0; i < kCellCount; ++i) {
                if (!board.soilList[i]->node().isShown()) continue;
                const float d = depthInside(hexCorners(i), bx, by);
                if (std::fabs(d) < 0.01f) onEdge = true;
                else if (d > 0) {
                    EXPECT_EQ(holder, nullptr) << "two hexagons hold (" << bx << ", " << by << ")";
                    holder = board.soilList[i];
                }
            }
            if (onEdge) continue;  // a line of no width: either side will do
            const Node* hit = findTapTarget(root, x, y);
            const Node* want = holder ? &holder->node() : nullptr;
            (want ? inside : outside)++;
            if (hit != want && wrong++ == 0)
                firstWrong = "(" + std::to_string(x) + ", " + std::to_string(y) + ") reached " +
                             (hit ? hit->name() : "nothing") + ", wanted " +
                             (want ? "cell " + std::to_string(holder->cell) : "nothing");
        }
    }
    EXPECT_EQ(wrong, 0) << firstWrong;
    EXPECT_GT(inside, 10000);
    EXPECT_GT(outside, 1000);
}

std::vector<CellSetup> fullBoard() {
    std::vector<CellSetup> cells;
    for (int i = 0; i < kCellCount; ++i) cells.push_back({i, kStraight, i % 6});
    return cells;
}

// Holes, a stone and springs beside turnable tiles: a spring takes the taps
// on its own hexagon and none of its neighbours'.
std::vector<CellSetup> boardWithHoles() {
    std::vector<CellSetup> cells = fullBoard();
    for (int hole : {6, 12, 18, 27}) cells[hole].look.soilID = 0;
    cells[2] = {2, kSpring, 3, true};
    cells[16] = {16, kSpring, 0, true};
    cells[22] = {22, kStone};
    cells[24] = {24, kEnd, 0, false, true};
    return cells;
}

std::string caseName(const ::testing::TestParamInfo<BoardCase>& c) { return c.param.name; }

INSTANTIATE_TEST_SUITE_P(Boards, BoardTap,
                         ::testing::Values(BoardCase{"full", fullBoard()}, BoardCase{"holes", boardWithHoles()}),
                         caseName);

}  // namespace
}  // namespace tw
