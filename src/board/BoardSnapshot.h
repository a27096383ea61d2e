#pragma once
// What a board keeps from one frame to the next: the tiles' turns, the water
// an end tile holds for good, the pumps' colours and the pollution markers.
// Everything else the per-frame rebuild derives from these, so a board given
// back a snapshot draws its next frame exactly as the board it was taken from.

#include <vector>

#include "board/Board.h"

namespace tw {

struct TileSnapshot {
    int turns = 0;
    bool hasWater = false;
    int polutionID = 0;
    unsigned markers = 0;  // one bit per pollution marker shown
    bool operator==(const TileSnapshot&) const = default;
};

struct BoardSnapshot {
    std::vector<TileSnapshot> tiles;  // in board order

    /// The state of every tile of `board`.
    static BoardSnapshot of(const Board& board);
    /// Puts the state back on a board of the same level; touches only what
    /// differs, so a board given its own snapshot is left as it was.
    void applyTo(Board& board) const;

    bool operator==(const BoardSnapshot&) const = default;
};

}  // namespace tw
