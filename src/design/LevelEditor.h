#pragma once
// The level editor's document: the level a maker builds, changed one edit
// at a time, each edit undoable. Headless, so the editor screen, the tests
// and the benchmark share it; the screen only draws it and feeds it taps.

#include <functional>
#include <string>
#include <vector>

#include "design/LevelDoc.h"

namespace tw::design {

/// What the maker holds in the palette: a tile, or a property put on one.
struct PaletteItem {
    enum class Kind { Tile, Spring, Sprout, Pump, Purifier, WaterPurifier, Door, Stone, Empty };
    Kind kind = Kind::Empty;
    int value = 0;  // Tile: its "soilID" (2..11); Pump and Purifier: the colour (1..4)

    bool operator==(const PaletteItem& o) const { return kind == o.kind && value == o.value; }
};

/// The palette in the order the editor shows it: every turning tile, then
/// the properties, each colour of pump and purifier.
std::vector<PaletteItem> palette();

/// Cell `i` in a player's words: "row 4, column 3", both counted from 1 at
/// the top left.
std::string cellName(int i);

/// The palette item cell `c` of `level` shows; a pump or a purifier reads as
/// the tile that carries it.
PaletteItem itemAt(const LevelDoc& level, int c);

class LevelEditor {
public:
    explicit LevelEditor(const LevelDoc& start = {}) : level_(start) {}

    const LevelDoc& level() const { return level_; }

    /// Called with the level after every edit, undo and redo included: the
    /// draft is saved there, so a crash loses at most the edit in hand.
    void setOnEdit(std::function<void(const LevelDoc&)> onEdit) { onEdit_ = std::move(onEdit); }

    /// Puts `item` on cell `c`. A tile keeps the pump and purifier it
    /// carries; a pump or a purifier goes on the tile there. False, and
    /// nothing changes, where it cannot go (a cell off the board, a pump
    /// with no tile to carry it) or the cell already is so.
    bool place(int c, const PaletteItem& item);
    /// Turns the tile on cell `c` a sixth clockwise; false on an empty cell.
    bool turn(int c);
    /// Empties cell `c`; false when it is empty already.
    bool clear(int c);
    /// A tap with `item` in hand: turns the cell when it shows `item`
    /// already, else places it.
    bool tap(int c, const PaletteItem& item);
    /// Sets the move limit and the time limit (0: none).
    bool setLimit(int turn, int time);
    /// Replaces the whole level in one edit (import, scramble).
    bool replace(const LevelDoc& level);

    bool canUndo() const { return !undo_.empty(); }
    bool canRedo() const { return !redo_.empty(); }
    bool undo();
    bool redo();

private:
    bool commit(const LevelDoc& next);
    void changed();

    LevelDoc level_;
    std::vector<LevelDoc> undo_, redo_;
    std::function<void(const LevelDoc&)> onEdit_;
};

}  // namespace tw::design
