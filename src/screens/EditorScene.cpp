/*
 * Builds the level editor's screen as a tree of nodes and wires it to one EditorScript. The script
 * is made before the controls, since their callbacks hold a reference to it and the layout hands
 * it pointers to the nodes it works on, such as the board, the verdict, the palette marks and the
 * level rows. Later nodes lie over earlier ones: the board and controls come first, then the list
 * of drafts, the question before a delete, and the toast. What a tap does is decided in the
 * script.
 */
#include "screens/EditorScene.h"

#include <string>

#include "board/Hex.h"
#include "board/Soil.h"
#include "board/SoilTemplates.h"
#include "design/LevelEditor.h"
#include "platform/App.h"
#include "screens/EditorScript.h"
#include "screens/MenuLooks.h"
#include "ui/ToastMessage.h"
#include "ui/Widgets.h"

namespace tw {

namespace {

// The board drawn smaller than on the play screen, to leave room below it
// for the verdict, the palette and the controls.
constexpr float kBoardY = 215, kBoardScale = 0.58f;
// The verdict stands 22 above this height and the figures 30 below it, at -73 and -125.
constexpr float kVerdictY = -95;
// Rows fall at -185, -267 and -349. A fourth, at -431, would run into the first controls at -440,
// so three rows of eight, 24 items, are the most that fit.
constexpr float kPaletteY = -185, kPaletteRowStep = 82, kPaletteColumnStep = 84;
constexpr int kPaletteColumns = 8;
constexpr float kControlsY = -440, kControlsRowStep = 80;
// An empty cell: the empty tile's art, faint, so the maker sees the board.
constexpr std::string_view kSlot = "empty-dry";
constexpr Color kSlotTint{1, 1, 1, 0.45f};

// The picture a palette item shows: its tile as the game draws it, a pump
// or a purifier as the game draws it on a tile.
std::unique_ptr<Node> itemPicture(const design::PaletteItem& item) {
    using Kind = design::PaletteItem::Kind;
    // Pumps and purifiers are art of their own with no soil template behind them, so they are
    // answered before a soil ID is looked for.
    if (item.kind == Kind::Pump || item.kind == Kind::Purifier || item.kind == Kind::WaterPurifier) {
        auto picture = std::make_unique<Node>();
        const std::string art = item.kind == Kind::Pump            ? pumpPicture(item.value)
                                : item.kind == Kind::WaterPurifier ? purifierPicture(kWaterPurifier)
                                                                   : purifierPicture(item.value);
        // The enlargement sits on the child because the palette sets the scale of the picture's
        // root. The two multiply: 1.6 times 0.42 draws the art at 0.672.
        addSprite(*picture, "art", art, {}).scale = {1.6f, 1.6f, 1};
        return picture;
    }
    // Zero stands for no tile: an Empty item leaves it so and gets the faint slot below instead of
    // a template.
    int soilID = 0;
    switch (item.kind) {
        case Kind::Tile: soilID = item.value; break;
        case Kind::Spring: soilID = 12; break;
        case Kind::Sprout: soilID = kEndTemplate; break;
        case Kind::Door: soilID = kDoorTemplate; break;
        case Kind::Stone: soilID = kStoneTemplate; break;
        default: break;
    }
    if (soilID == 0) {
        auto picture = std::make_unique<Node>();
        addSprite(*picture, "art", kSlot, {}).sprite->tint = kSlotTint;
        return picture;
    }
    // The ID is used directly as an index, so a Tile item's value must lie within the template
    // table.
    auto picture = soilTemplates()[static_cast<std::size_t>(soilID)].build();
    // A tile may bring a button of its own; with its hit box off, the tap is left to the palette
    // item around it.
    if (picture->button) picture->button->hitBox = false;
    return picture;
}

// A property's one word under its picture; the tiles go without.
std::string itemCaption(const design::PaletteItem& item) {
    using Kind = design::PaletteItem::Kind;
    switch (item.kind) {
        case Kind::Pump: return "pump";
        case Kind::Purifier: return "purifier";
        case Kind::WaterPurifier: return "all colours";
        case Kind::Spring: return "spring";
        case Kind::Sprout: return "sprout";
        case Kind::Door: return "door";
        case Kind::Stone: return "stone";
        case Kind::Empty: return "empty";
        default: return "";
    }
}

// A button of words: the wide green button drawn small, `width` wide, its
// caption on it.
Node& addWordButton(Node& parent, const std::string& name, const std::string& caption, Vec3 at,
                    std::function<void()> onClick, Node** label = nullptr, float width = 218, float textSize = 30) {
    Node& b = addButton(parent, name, "button-wide", at, std::move(onClick), 520, 120);
    // The art is 520 by 120, so the default width of 218 gives a scale of about 0.42, and 0.52
    // makes the button 62.4 high.
    const float sx = width / 520;
    b.scale = {sx, 0.52f, 1};
    Node& text = addOnGreen(b, "caption", caption, {0, 0, 0}, textSize);
    // Undoes the button's uneven scale, which the caption inherits, so the letters are not
    // squashed and `textSize` holds at every width.
    text.scale = {1 / sx, 1 / 0.52f, 1};
    // Hands back the caption's node, not the button, for a caller whose words change later.
    if (label) *label = &text;
    return b;
}

// My levels, over the editor: a page of drafts with their figures, each
// opened by a tap on its name, and the ways to a new or an imported level.
constexpr int kLevelRows = 6;
// The six rows run from 285 down to -215 in steps of 100, which leaves the page buttons at -315
// one step below the last.
constexpr float kLevelsTitleY = 375, kFirstRowY = 285, kRowStep = 100, kPageY = -315, kLevelsButtonsY = -390;

void addLevelsPanel(Node& root, EditorScript& script) {
    Node& levels = root.addChild("levels");
    addShade(levels);
    addSprite(levels, "panel", "panel-tall", {}).scale = {1.1f, 1.1f, 1};
    addLabel(levels, "title", "My levels", {0, kLevelsTitleY, 0}, 48, kPanelTitle);
    addButton(levels, "close", "button-close", {270, kLevelsTitleY + 20, 0}, clicked(script, &EditorScript::closeLevels));
    for (int k = 0; k < kLevelRows; ++k) {
        const float y = kFirstRowY - kRowStep * static_cast<float>(k);
        Node& row = levels.addChild("row" + std::to_string(k));
        row.position = {0, y, 0};
        // An invisible button under the name and figures, reaching from -300 to 40 across. Export
        // covers 45 to 175 and Delete 185 to 295, so the three never overlap. Each callback copies
        // `k`, the row's place on the page, because the loop variable is gone by the time of a
        // tap.
        addButton(row, "open", "", {-130, 0, 0}, [&script, k] { script.playClickSound(); script.openRow(k); }, 340, 90);
        addLabel(row, "name", "", {-130, 18, 0}, 30, kPanelTitle);
        addLabel(row, "figures", "", {-130, -20, 0}, 20, kPanelText);
        addWordButton(row, "export", "Export", {110, 0, 0}, [&script, k] { script.playClickSound(); script.exportRow(k); },
                      nullptr, 130, 26);
        addWordButton(row, "delete", "Delete", {240, 0, 0}, [&script, k] { script.playClickSound(); script.deleteRow(k); },
                      nullptr, 110, 26);
        // Pushed in loop order, so element k is the row whose buttons pass k to the script.
        script.levelRows.push_back(&row);
    }
    script.previousPageButton = &addWordButton(levels, "previous", "Back", {-200, kPageY, 0},
                                               clicked(script, &EditorScript::previousPage), nullptr, 150);
    script.nextPageButton =
        &addWordButton(levels, "next", "More", {200, kPageY, 0}, clicked(script, &EditorScript::nextPage), nullptr, 150);
    addWordButton(levels, "new", "New level", {-125, kLevelsButtonsY, 0}, clicked(script, &EditorScript::newLevel),
                  nullptr, 230);
    addWordButton(levels, "import", "Import", {125, kLevelsButtonsY, 0}, clicked(script, &EditorScript::importLevel),
                  nullptr, 230);
    // Built hidden, so the screen opens on the board and not on the list.
    levels.setShown(false);
    script.levelsPanel = &levels;

    // Deleting asks first: a draft is a maker's work.
    Node& confirm = root.addChild("confirm");
    addShade(confirm);
    addSprite(confirm, "panel", "panel-small", {}).scale = {1.3f, 1.3f, 1};
    // Left blank because the draft in question is not known until a row's Delete is pressed.
    addLabel(confirm, "question", "", {0, 45, 0}, 36, kPanelTitle);
    addWordButton(confirm, "delete", "Delete", {-120, -45, 0}, clicked(script, &EditorScript::confirmDelete), nullptr,
                  200);
    addWordButton(confirm, "keep", "Keep", {120, -45, 0}, clicked(script, &EditorScript::keepDraft), nullptr, 200);
    confirm.setShown(false);
    script.confirm = &confirm;
}

}  // namespace

void registerEditorScene(App& app) { app.scenes().registerScene("EditorScene", buildEditorScene); }

void buildEditorScene(Scene& scene) {
    Node& root = scene.root();
    addBackground(root, "background", "bg-menu");

    Node& controller = root.addChild("editor");
    EditorScript& script = controller.addComponent<EditorScript>();
    addTitleRow(root, "Make a level", script, &EditorScript::goToHome);

    Node& board = controller.addChild("board");
    board.position = {0, kBoardY, 0};
    board.scale = {kBoardScale, kBoardScale, 1};
    script.board = &board;
    for (int c = 0; c < kCellCount; ++c) {
        // Unused cells get no node, so the names skip numbers: the number in "cell12" is the
        // board's own cell index, not a count of children.
        if (isUnusedCell(c)) continue;
        Node& cell = addButton(
            board, "cell" + std::to_string(c), "", cellCentre(c), [&script, c] { script.tapCell(c); }, kCellWidth,
            kCellHeight);
        // Neighbouring cells' bounding boxes overlap at the slanted edges; a hexagonal hit area
        // gives a tap there to the cell actually under it.
        cell.button->hexagon = true;
        addSprite(cell, "slot", kSlot, {}).sprite->tint = kSlotTint;
        cell.button->onSecondaryClick = [&script, c] { script.clearCell(c); };
    }

    // The keys' cell, drawn over the tiles.
    Node& ring = addSprite(board, "focus", "tap-ring", {});
    ring.scale = {kCellWidth / 180, kCellWidth / 180, 1};
    ring.setShown(false);
    script.focusRing = &ring;

    Node& panel = root.addChild("panel");
    script.verdict = &addLabel(panel, "verdict", "", {0, kVerdictY + 22, 0}, 28, kScreenTitle);
    script.verdict->label->wrapWidth = 660;
    script.figures = &addLabel(panel, "figures", "", {0, kVerdictY - 30, 0}, 22, kScreenTitle);
    script.figures->label->wrapWidth = 660;

    Node& palette = root.addChild("palette");
    const std::vector<design::PaletteItem> items = design::palette();
    for (std::size_t k = 0; k < items.size(); ++k) {
        // Items fill rows from the left, centred on the screen. Item 9 is column 1 of row 1, so it
        // stands at x = 84 * (1 - 3.5) = -210 and y = -185 - 82 = -267.
        const int column = static_cast<int>(k) % kPaletteColumns, row = static_cast<int>(k) / kPaletteColumns;
        const Vec3 at{kPaletteColumnStep * (static_cast<float>(column) - (kPaletteColumns - 1) / 2.0f),
                      kPaletteY - kPaletteRowStep * static_cast<float>(row), 0};
        // Copied into the callback, so each button keeps its own place in the palette for pick().
        const int index = static_cast<int>(k);
        Node& item = addButton(
            palette, "item" + std::to_string(k), "", at,
            [&script, index] {
                script.playClickSound();
                script.pick(index);
            },
            80, 80);
        // The item takes ownership of the picture. Renaming it gives each item the same child
        // path, whichever template the picture came from.
        Node& picture = item.adopt(itemPicture(items[k]));
        picture.rename("picture");
        picture.scale = {0.42f, 0.42f, 1};
        const std::string caption = itemCaption(items[k]);
        if (!caption.empty()) addLabel(item, "caption", caption, {0, -32, 0}, 16, kScreenTitle);
        Node& mark = addSprite(item, "mark", "tap-ring", {});
        mark.scale = {0.5f, 0.5f, 1};
        // One mark for each item in palette order, so the index given to pick() also finds its
        // mark.
        script.paletteMarks.push_back(&mark);
    }

    Node& controls = root.addChild("controls");
    // Columns 235 apart leave a gap of 17 between buttons 218 wide.
    const float left = -235, right = 235;
    addWordButton(controls, "undo", "Undo", {left, kControlsY, 0}, clicked(script, &EditorScript::undo));
    addWordButton(controls, "redo", "Redo", {0, kControlsY, 0}, clicked(script, &EditorScript::redo));
    // The script gets the caption's node, as the words on this button follow the chosen limit; the
    // band button below does the same.
    addWordButton(controls, "limit", "No limit", {right, kControlsY, 0}, clicked(script, &EditorScript::cycleLimit),
                  &script.limit);
    const float y2 = kControlsY - kControlsRowStep;
    addWordButton(controls, "suggest", "Suggest limit", {left, y2, 0}, clicked(script, &EditorScript::suggestLimit));
    addWordButton(controls, "scramble", "Scramble", {0, y2, 0}, clicked(script, &EditorScript::scramble));
    addWordButton(controls, "band", "3-6 taps", {right, y2, 0}, clicked(script, &EditorScript::cycleBand),
                  &script.band);
    const float y3 = y2 - kControlsRowStep;
    addWordButton(controls, "play", "Play", {left, y3, 0}, clicked(script, &EditorScript::play));
    addWordButton(controls, "levels", "My levels", {0, y3, 0}, clicked(script, &EditorScript::showLevels));
    // At the end of the row, where it appears once the level is won.
    Node& share = addWordButton(controls, "share", "Share", {right, y3, 0}, clicked(script, &EditorScript::share));
    share.setShown(false);
    script.shareButton = &share;
    addLevelsPanel(root, script);
    // Where the share and the files say what they did, over the bottom rows.
    script.toast = &addToast(root, {0, -520, 0});
}

}  // namespace tw
