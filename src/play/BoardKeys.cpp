/*
 * Moves a keyboard focus over the board's tiles and taps or locks the focused one. At the start it
 * finds the game on its own node and the screen's KeyFocus on the scene root, and gives the latter
 * this node as its grid. Each frame then shows or hides the ring, picks a starting cell if the
 * current one has no tile, applies the pressed keys and sets the ring on the result.
 */
#include "play/BoardKeys.h"

#include <cmath>
#include <vector>

#include "board/Hex.h"
#include "board/Soil.h"
#include "play/GameScript.h"
#include "platform/SceneManager.h"
#include "ui/KeyFocus.h"

namespace tw {

namespace {

constexpr Key kMoves[] = {Key::Left,  Key::Right, Key::Up,    Key::Down,  Key::Side0,
                          Key::Side1, Key::Side2, Key::Side3, Key::Side4, Key::Side5};

}  // namespace

int BoardKeys::move(int cell, Key key, const std::array<bool, kCellCount>& onBoard) {
    const std::optional<FocusMove> way = focusMove(key);
    if (!way) return cell;
    std::vector<Vec3> points;
    std::vector<int> cells;
    int from = -1;
    // Indices into points are not cell numbers, as cells off the board are skipped; cells maps
    // them back. With tiles on 2, 5 and 9, a focus on 5 gives from = 1, and an answer of 2 means
    // cell 9.
    for (int c = 0; c < kCellCount; ++c) {
        if (!onBoard[static_cast<std::size_t>(c)]) continue;
        if (c == cell) from = static_cast<int>(points.size());
        points.push_back(cellCentre(c));
        cells.push_back(c);
    }
    if (from < 0) return cell;
    const int to = nearestInDirection(points, from, *way);
    return to < 0 ? cell : cells[static_cast<std::size_t>(to)];
}

void BoardKeys::start() {
    game_ = node().getComponent<GameScript>();
    focus_ = node().scene() ? node().scene()->root().getComponent<KeyFocus>() : nullptr;
    if (focus_) focus_->grid = &node();
}

std::array<bool, kCellCount> BoardKeys::onBoard() const {
    std::array<bool, kCellCount> on{};
    // Every cell with a tile; the empty ones show nothing to focus.
    for (std::size_t c = 0; c < game_->soilList.size() && c < on.size(); ++c) {
        const Soil& s = *game_->soilList[c];
        on[c] = s.node().isShown() && (s.isEnd || s.soilID != 0);
    }
    return on;
}

void BoardKeys::update(float /*dt*/) {
    const bool shows = focus_ && game_ && game_->hasBoard() && KeyFocus::keyboardInUse && focus_->onGrid();
    if (ring) ring->setShown(shows);
    if (!shows) return;
    const std::array<bool, kCellCount> on = onBoard();
    if (cell_ < 0 || !on[static_cast<std::size_t>(cell_)]) {
        // First the tile nearest the middle of the board.
        Vec3 middle{};
        int count = 0;
        for (int c = 0; c < kCellCount; ++c)
            if (on[static_cast<std::size_t>(c)]) middle.x += cellCentre(c).x, middle.y += cellCentre(c).y, ++count;
        // With no tile there is no middle: this avoids dividing by zero and leaves cell_ as it
        // was.
        if (count == 0) return;
        middle.x /= static_cast<float>(count);
        middle.y /= static_cast<float>(count);
        float best = 0;
        for (int c = 0; c < kCellCount; ++c) {
            if (!on[static_cast<std::size_t>(c)]) continue;
            const float d = std::hypot(cellCentre(c).x - middle.x, cellCentre(c).y - middle.y);
            // The first two tests hold just until one tile is taken; after that a strictly smaller
            // distance is needed, so a tie keeps the lower cell number.
            if (cell_ < 0 || !on[static_cast<std::size_t>(cell_)] || d < best) cell_ = c, best = d;
        }
    }
    if (focus_->gridActs()) {
        App& app = scene().app();
        // Moves come before the tap, so an arrow and Press in the same frame act on the tile just
        // reached.
        for (Key k : kMoves)
            if (app.wasPressed(k)) cell_ = move(cell_, k, on);
        // As a tap and a right click on the tile would: the tile's own
        // buttons decide (the fewest way shown turns nothing).
        Node& tile = game_->soilList[static_cast<std::size_t>(cell_)]->node();
        if (app.wasPressed(Key::Press)) app.tap(tile);
        if (app.wasPressed(Key::Lock)) app.secondaryTap(tile);
    }
    if (ring) ring->position = game_->soilList[static_cast<std::size_t>(cell_)]->node().position;
}

}  // namespace tw
