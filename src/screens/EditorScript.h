#pragma once
// The level editor's controller: the maker's level (design::LevelEditor),
// its draft in the store, the verdict worker, and the board and panel the
// layout made, redrawn after each edit and each verdict.

#include <array>
#include <memory>
#include <string>
#include <vector>

#include "design/Drafts.h"
#include "design/LevelEditor.h"
#include "design/VerdictWorker.h"
#include "platform/App.h"
#include "platform/Node.h"

namespace tw {

struct HandedFile;
class ToastMessage;

class EditorScript : public Component {
public:
    static constexpr const char* kClickSound = "click";
    /// The bands Scramble cycles through: fewest taps from lo to hi.
    static constexpr std::array<std::array<int, 2>, 3> kBands{{{3, 6}, {6, 10}, {10, 16}}};
    /// A press held this long on a cell clears it, as long as the play
    /// screen's press that locks a tile.
    static constexpr double kLongPressSeconds = 0.45;
    /// How far, in logical units, a long press may wander off where it went down.
    static constexpr float kLongPressSlop = 30;

    // Set by the layout.
    Node* board = nullptr;            // holds "cell0".."cell34", each a button holding its "tile"
    std::vector<Node*> paletteMarks;  // one ring a palette item, shown on the item in hand
    Node* verdict = nullptr;          // label
    Node* figures = nullptr;          // label
    Node* limit = nullptr;            // the limit button's caption
    Node* band = nullptr;             // the scramble button's caption
    Node* shareButton = nullptr;      // shown once the maker has won the level as it stands
    Node* focusRing = nullptr;        // on the board: the cell the keys work on, shown once a key is used
    ToastMessage* toast = nullptr;    // where exports, imports and shares are reported
    // My levels: the panel, its rows (each with the labels "name" and
    // "figures" and the buttons "open", "export" and "delete"), the page
    // buttons, and the question before a draft is deleted.
    Node* levelsPanel = nullptr;
    std::vector<Node*> levelRows;
    Node* previousPageButton = nullptr;
    Node* nextPageButton = nullptr;
    Node* confirm = nullptr;      // holds the label "question"

    void start() override;
    void update(float dt) override;

    /// A tap on cell `c` with the palette item in hand: place, or turn.
    void tapCell(int c);
    /// The other click on cell `c`: clears it.
    void clearCell(int c);
    void pick(int item);
    void undo();
    void redo();
    /// No limit, then a move limit (the suggested one), then a time limit.
    void cycleLimit();
    void suggestLimit();
    void scramble();
    void cycleBand();
    /// Opens the level on the play screen, which comes back here after.
    void play();
    /// The level's link and the share text, once its maker has won it.
    void share();
    /// What Share sends for `level`: words and its link.
    static std::string shareText(const design::LevelDoc& level);
    void goToHome();
    /// Back (Escape, the back button): closes the question, then My levels,
    /// then leaves for the menu.
    void back();
    void playClickSound();

    /// Asks the platform for a level file to import; see take().
    void importLevel();
    /// A level file handed in: when it holds a level, that level becomes a
    /// new draft, opened; otherwise the player hears why and nothing changes.
    void take(const HandedFile& file);

    void showLevels();
    void closeLevels();
    /// Opens draft `n` in the editor.
    void openDraft(int n);
    /// A new, empty draft, opened.
    void newLevel();
    void nextPage();
    void previousPage();
    /// The row's buttons: open, export (to a file, a download on the web
    /// page), and delete (which asks first).
    void openRow(int row);
    void exportRow(int row);
    void deleteRow(int row);
    void confirmDelete();
    void keepDraft();
    /// What My levels says of draft `n`: its fewest taps and insight, and
    /// whether its maker has won it.
    std::string figuresOf(int n) const;

    /// The cell the keys work on.
    int focusCell() const { return focus_; }
    /// Where an arrow takes the focus from cell `c`: the next cell on the
    /// board that way, `c` itself at the edge.
    static int neighbourCell(int c, Key arrow);

    const design::LevelEditor& editor() const { return editor_; }
    int draft() const { return draft_; }
    /// The verdict on the level as it stands, once the worker gave it.
    const design::EditorVerdict* verdictNow() const { return fresh_ ? &verdict_ : nullptr; }

private:
    App& app() const;
    void edited(bool changed);
    /// The verdict on the level as it stands, worked out now if the worker
    /// has not given it yet.
    const design::EditorVerdict& verdictInHand();
    void drawCell(int c);
    void drawPanel();
    void drawLevels();
    void readKeys();
    void watchLongPress();
    void say(const std::string& text);
    void gotVerdict(design::EditorVerdict v);
    int rowDraft(int row) const { return page_ * static_cast<int>(levelRows.size()) + row; }

    design::LevelEditor editor_;
    std::unique_ptr<design::Drafts> drafts_;
    std::unique_ptr<design::VerdictWorker> worker_;
    int draft_ = 0;
    int item_ = 0;
    int band_ = 0;
    int page_ = 0;
    int deleting_ = -1;  // the draft the question is about
    int focus_ = 7;      // a cell near the top left, where a maker starts
    int pressCell_ = -1;  // the cell a press held now went down on
    double pressAt_ = 0;
    design::EditorVerdict verdict_;
    bool fresh_ = false;
};

}  // namespace tw
