#pragma once
// The board's geometry: 7 rows of 5 columns of flat-topped hexagons, the odd
// columns half a row lower. Cell i is row i / 5, column i % 5.
//
// Sides of a hexagon are numbered 0 up, 1 upper right, 2 lower right,
// 3 down, 4 lower left, 5 upper left. A tile turned by t sixth turns
// clockwise has its side k facing (k + t) mod 6.

#include "platform/Node.h"

namespace tw {

constexpr int kColumns = 5;
constexpr int kRows = 7;

constexpr int getI(int i) { return i / kColumns; }
constexpr int getJ(int i) { return i % kColumns; }

/// The centre of cell i in the board's own units (y grows upwards).
constexpr Vec3 cellCentre(int i) {
    const int c = getJ(i), r = getI(i);
    const float x = -230.0f + 115.0f * static_cast<float>(c);
    const float y = (c % 2 == 0 ? 370.0f : 305.0f) - 131.0f * static_cast<float>(r);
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
