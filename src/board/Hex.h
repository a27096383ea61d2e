#pragma once
// The board's geometry: 7 rows of 5 columns of flat-topped hexagons, the odd
// columns half a row lower. Cell i is row i / 5, column i % 5.
//
// Sides of a hexagon are numbered 0 up, 1 upper right, 2 lower right,
// 3 down, 4 lower left, 5 upper left. A tile turned by t sixth turns
// clockwise has its side k facing (k + t) mod 6.

#include "data/LevelValidation.h"
#include "platform/Node.h"

namespace tw {

constexpr int kColumns = 5;
constexpr int kRows = 7;
// A level document has a cell for every position of the grid, and the two
// it never reads are the odd columns of the bottom row, which stand half a
// row below the board.
static_assert(kColumns * kRows == kCellCount, "a level document has one cell per board position");
static_assert(isUnusedCell((kRows - 1) * kColumns + 1) && isUnusedCell((kRows - 1) * kColumns + 3),
              "the unused cells are the odd columns of the bottom row");

/// Centre to centre across a column and down a row, and how much lower an
/// odd column stands, in board units.
constexpr float kColumnStep = 115.0f;
constexpr float kRowStep = 131.0f;
constexpr float kOddColumnDrop = 65.0f;
/// The flat-topped hexagon of one cell, width x height around its centre.
/// Its left and right corners reach two thirds of a column step out, its
/// flat sides the odd columns' drop up and down: it meets the neighbours to
/// its lower left and right edge to edge, leaves a hairline of one unit to
/// the others (the drop is a little under half a row), and overlaps none.
constexpr float kCellWidth = 4.0f * kColumnStep / 3.0f;
constexpr float kCellHeight = 2.0f * kOddColumnDrop;

constexpr int getI(int i) { return i / kColumns; }
constexpr int getJ(int i) { return i % kColumns; }

/// The centre of cell i in the board's own units (y grows upwards).
constexpr Vec3 cellCentre(int i) {
    const int c = getJ(i), r = getI(i);
    const float x = -2 * kColumnStep + kColumnStep * static_cast<float>(c);
    const float y = (c % 2 == 0 ? 370.0f : 370.0f - kOddColumnDrop) - kRowStep * static_cast<float>(r);
    return Vec3{x, y, 0};
}

/// The cell across side `side` of cell i, or -1 at the edge of the board.
/// Unlike the raw index offsets, this never wraps to the far side of a row.
constexpr int neighbourAcross(int i, int side) {
    const int c = getJ(i);
    const bool odd = c % 2 == 1;
    int n = -1;
    switch (side) {
        case 0: n = i - kColumns; break;
        case 3: n = i + kColumns; break;
        case 1: n = c == kColumns - 1 ? -1 : (odd ? i + 1 : i - 4); break;
        case 2: n = c == kColumns - 1 ? -1 : (odd ? i + 6 : i + 1); break;
        case 4: n = c == 0 ? -1 : (odd ? i + 4 : i - 1); break;
        case 5: n = c == 0 ? -1 : (odd ? i - 1 : i - 6); break;
        default: return -1;
    }
    return n >= 0 && n < kColumns * kRows ? n : -1;
}

constexpr int facing(int side, int turns) { return (side + turns) % 6; }
constexpr int opposite(int side) { return (side + 3) % 6; }

}  // namespace tw
