/*
 * Changes a level one edit at a time: place, turn, setLimit and replace hand a changed copy to
 * commit, which refuses a copy that differs in nothing and otherwise keeps the former level for
 * undo, then reports the new one. A refused edit therefore leaves the level and both stacks
 * untouched. clear and tap go through those edits, and tap compares the cell with the item in hand
 * to choose between turning and placing. undo and redo move whole levels between the two stacks
 * without passing through commit.
 */
#include "design/LevelEditor.h"

namespace tw::design {

namespace {

constexpr int kSpringTemplate = 12;
constexpr int kColours = 4;

// commit relies on this to tell an edit from no edit, so a member added to LevelCell must be
// compared here too, or a change to it alone would be dropped.
bool same(const LevelCell& a, const LevelCell& b) {
    return a.soilID == b.soilID && a.rotation == b.rotation && a.hasWater == b.hasWater && a.isEnd == b.isEnd &&
           a.hasPurifier == b.hasPurifier && a.purifierID == b.purifierID && a.hasPolution == b.hasPolution &&
           a.polutionID == b.polutionID;
}

bool same(const LevelDoc& a, const LevelDoc& b) {
    if (a.turn != b.turn || a.time != b.time) return false;
    for (std::size_t i = 0; i < a.cells.size(); ++i)
        if (!same(a.cells[i], b.cells[i])) return false;
    return true;
}

// The tiles a pump or a purifier can sit on: those that carry water through.
bool carriesOverlay(int soilID) { return (soilID >= 2 && soilID <= 11) || soilID == kDoorTemplate; }

// The range is tested before the unused cells, and the edits call this before they index the
// cells.
bool onBoard(int c) { return c >= 0 && c < kCellCount && !isUnusedCell(c); }

}  // namespace

std::vector<PaletteItem> palette() {
    using Kind = PaletteItem::Kind;
    std::vector<PaletteItem> out;
    for (int t = 2; t <= 11; ++t) out.push_back({Kind::Tile, t});
    out.push_back({Kind::Spring, 0});
    out.push_back({Kind::Sprout, 0});
    for (int colour = 1; colour <= kColours; ++colour) out.push_back({Kind::Pump, colour});
    for (int colour = 1; colour <= kColours; ++colour) out.push_back({Kind::Purifier, colour});
    out.push_back({Kind::WaterPurifier, 0});
    out.push_back({Kind::Door, 0});
    out.push_back({Kind::Stone, 0});
    out.push_back({Kind::Empty, 0});
    return out;
}

// Rows hold five cells: 17 gives 17 / 5 + 1 = 4 and 17 % 5 + 1 = 3, "row 4, column 3".
std::string cellName(int i) { return "row " + std::to_string(i / 5 + 1) + ", column " + std::to_string(i % 5 + 1); }

// `c` is not checked here, so the caller must pass a valid index; tap does so with onBoard.
PaletteItem itemAt(const LevelDoc& level, int c) {
    using Kind = PaletteItem::Kind;
    const LevelCell& cell = level.cells[static_cast<std::size_t>(c)];
    switch (cell.soilID) {
        case 0: return {Kind::Empty, 0};
        // The end template is a sprout only with isEnd set; without it the cell reads as a spring,
        // so a tap with a spring in hand turns it.
        case kEndTemplate: return cell.isEnd ? PaletteItem{Kind::Sprout, 0} : PaletteItem{Kind::Spring, 0};
        case kSpringTemplate: return {Kind::Spring, 0};
        case kStoneTemplate: return {Kind::Stone, 0};
        case kDoorTemplate: return {Kind::Door, 0};
        default: return {Kind::Tile, cell.soilID};
    }
}

bool LevelEditor::place(int c, const PaletteItem& item) {
    using Kind = PaletteItem::Kind;
    if (!onBoard(c)) return false;
    LevelDoc next = level_;
    LevelCell& cell = next.cells[static_cast<std::size_t>(c)];
    // The old cell is copied first because the reset wipes what is carried over. A tile 3 with
    // rotation 2 and a pump keeps both when it becomes a door; as a spring it keeps the rotation
    // and loses the pump.
    auto becomes = [&](int soilID) {
        const LevelCell old = cell;
        cell = LevelCell{};
        cell.soilID = soilID;
        cell.rotation = old.soilID != 0 ? old.rotation : 0;
        if (carriesOverlay(soilID)) {
            cell.hasPurifier = old.hasPurifier;
            cell.purifierID = old.purifierID;
            cell.hasPolution = old.hasPolution;
            cell.polutionID = old.polutionID;
        }
    };
    switch (item.kind) {
        case Kind::Tile:
            // carriesOverlay also accepts the door, which has a kind of its own, so it is ruled
            // out here and 2..11 remain.
            if (!carriesOverlay(item.value) || item.value == kDoorTemplate) return false;
            becomes(item.value);
            break;
        case Kind::Spring:
            becomes(kSpringTemplate);
            cell.hasWater = true;
            break;
        case Kind::Sprout:
            becomes(kEndTemplate);
            cell.isEnd = true;
            break;
        case Kind::Pump:
            // Returning here discards only the copy, so nothing has to be put back.
            if (!carriesOverlay(cell.soilID) || item.value < 1 || item.value > kColours) return false;
            cell.hasPolution = true;
            cell.polutionID = item.value;
            break;
        case Kind::Purifier:
        case Kind::WaterPurifier: {
            // Both kinds share purifierID, so placing one replaces the other on the same tile.
            const int colour = item.kind == Kind::WaterPurifier ? kWaterPurifier : item.value;
            if (!carriesOverlay(cell.soilID) || colour < 1 || colour > kWaterPurifier) return false;
            cell.hasPurifier = true;
            cell.purifierID = colour;
            break;
        }
        case Kind::Door: becomes(kDoorTemplate); break;
        case Kind::Stone: becomes(kStoneTemplate); break;
        case Kind::Empty: cell = LevelCell{}; break;
    }
    return commit(next);
}

bool LevelEditor::turn(int c) {
    if (!onBoard(c)) return false;
    LevelDoc next = level_;
    LevelCell& cell = next.cells[static_cast<std::size_t>(c)];
    if (cell.soilID == 0 || cell.soilID == kStoneTemplate) return false;
    // One step on, brought into 0..5 even from a value outside it: 5 gives 12 % 6 = 0, and -1
    // gives 6 % 6 = 0. The result always differs from the old rotation, so commit accepts it.
    cell.rotation = (cell.rotation % 6 + 7) % 6;
    return commit(next);
}

bool LevelEditor::clear(int c) { return place(c, PaletteItem{PaletteItem::Kind::Empty, 0}); }

bool LevelEditor::tap(int c, const PaletteItem& item) {
    using Kind = PaletteItem::Kind;
    if (!onBoard(c)) return false;
    const LevelCell& cell = level_.cells[static_cast<std::size_t>(c)];
    // itemAt reports only the tile under a pump or purifier, so those are matched by their own
    // members, colour included. Empty never counts as shown: it goes to place, which refuses a
    // cell that is already empty.
    const bool shown = item.kind == Kind::Pump            ? cell.hasPolution && cell.polutionID == item.value
                       : item.kind == Kind::Purifier      ? cell.hasPurifier && cell.purifierID == item.value
                       : item.kind == Kind::WaterPurifier ? cell.hasPurifier && cell.purifierID == kWaterPurifier
                                                          : itemAt(level_, c) == item && item.kind != Kind::Empty;
    return shown ? turn(c) : place(c, item);
}

bool LevelEditor::setLimit(int turn, int time) {
    LevelDoc next = level_;
    // Every value below 1 is stored as 0, so setting -5 on a level without limits is no edit.
    next.turn = turn > 0 ? turn : 0;
    next.time = time > 0 ? time : 0;
    return commit(next);
}

bool LevelEditor::replace(const LevelDoc& level) { return commit(level); }

bool LevelEditor::undo() {
    if (undo_.empty()) return false;
    // The current level must be saved before it is overwritten. Going through commit instead would
    // clear the redo stack.
    redo_.push_back(level_);
    level_ = undo_.back();
    undo_.pop_back();
    changed();
    return true;
}

bool LevelEditor::redo() {
    if (redo_.empty()) return false;
    undo_.push_back(level_);
    level_ = redo_.back();
    redo_.pop_back();
    changed();
    return true;
}

bool LevelEditor::commit(const LevelDoc& next) {
    if (same(next, level_)) return false;
    undo_.push_back(level_);
    // The undone levels followed from a state this edit has left, so they can no longer be redone.
    redo_.clear();
    level_ = next;
    changed();
    return true;
}

void LevelEditor::changed() {
    // Runs once the level and both stacks are settled, so canUndo and canRedo already answer for
    // the new state.
    if (onEdit_) onEdit_(level_);
}

}  // namespace tw::design
