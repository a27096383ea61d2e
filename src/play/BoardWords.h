#pragma once
// The play screen in words for a screen reader: each cell as the player
// would describe it ("Row 3, column 2: sharp bend, open up and upper right,
// dry"), and what changed since it last looked (a turn, water reaching the
// sprouts, the hint, the moves or seconds running low, the win, the loss). The web
// page's mirror shows the cells and speaks the news; the words come from the
// board's own state, so they can never disagree with what is drawn.

#include <optional>
#include <string>
#include <vector>

#include "ui/ScreenMirror.h"

namespace tw {

class GameScript;

class BoardWords {
public:
    /// Moves and seconds left at which the player hears how many remain.
    static constexpr int kMovesToSay[] = {10, 5, 3, 2, 1};
    static constexpr int kSecondsToSay[] = {60, 30, 10, 5};

    explicit BoardWords(const GameScript& game) : game_(game) {}

    /// The words for the tile on `cell`: its place, its kind and pump or
    /// purifier, the sides it is open to, its water, and whether it is
    /// locked or hinted.
    std::string cellLabel(int cell) const;
    /// The cell for a tile's node, none for any other node; what the mirror
    /// takes to lay the board out in rows.
    std::optional<MirrorCell> cellOf(const Node& node) const;
    /// The screen's title: the level's caption.
    std::string title() const;

    /// What the player hears: `polite` waits for the screen reader to
    /// finish, `urgent` (the win, the loss) does not.
    struct News {
        std::vector<std::string> polite;
        std::string urgent;
    };
    /// What changed since the last call; nothing on the first, which only
    /// takes the board in as it stands.
    News news();

private:
    struct Seen {
        std::vector<int> turns;
        int fresh = 0, moves = 0, seconds = 0, hint = -1;
        std::string noHint;  // why there is no hint, while that is shown
        bool over = false, completeShown = false;
    };
    Seen look() const;

    const GameScript& game_;
    std::optional<Seen> seen_;
};

}  // namespace tw
