#pragma once
// The board from the keyboard: a ring on one cell, moved by the arrows to
// the neighbour that way and by Q W E A S D to the six neighbours of the
// hexagon; Space or Enter turns its tile, L locks it. It lives beside the
// screen's keyboard focus, whose one stop the board is.

#include <array>

#include "data/LevelValidation.h"
#include "platform/App.h"
#include "platform/Node.h"

namespace tw {

class GameScript;
class KeyFocus;

class BoardKeys : public Component {
public:
    /// The hexagon ring drawn round the focused cell, in the board's frame.
    Node* ring = nullptr;

    /// Where `key` takes the focus from `cell` among the cells that are on
    /// the board: the nearest one that way, or `cell` itself when there is
    /// none (or the key moves nothing).
    static int move(int cell, Key key, const std::array<bool, kCellCount>& onBoard);

    /// The focused cell; -1 before the board is known.
    int cell() const { return cell_; }
    /// The cells the focus can stand on: those with a tile.
    std::array<bool, kCellCount> onBoard() const;

    void start() override;
    void update(float dt) override;

private:
    GameScript* game_ = nullptr;
    KeyFocus* focus_ = nullptr;
    int cell_ = -1;
};

}  // namespace tw
