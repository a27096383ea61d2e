#pragma once
// The play screen's controller: builds the board of the selected level,
// rebuilds the flow every frame, runs the move and time limits, completes a
// solved level, and answers the screen's buttons (pause, replay, leaving,
// sound, sharing).

#include <array>
#include <memory>
#include <string>
#include <vector>

#include "board/BoardSnapshot.h"
#include "data/LevelValidation.h"
#include "flow/BoardFlow.h"
#include "platform/Node.h"
#include "play/WinTally.h"
#include "updates/ServerLevel.h"

namespace tw {

class App;
class PlayMode;
class FewestReplay;
class LevelLimits;
class Scheduler;
namespace solve {
class Solver;
struct SolveOptions;
}

// Where GameScript's names come from. It inherits the lower layers so that
// each operation keeps one name from the board to the screen:
//   LevelAccess (data/LevelAccess.h), static: getTurn, getTime, getSoilID,
//     getSoilRotation, getPolutionID, getPurifierID, soilHasWater, isEndSoil,
//     soilHasPurifier, soilHasPolution, hasLevel, levelProblem.
//   PlayState (board/PlayState.h), static flags: selectedLevel, rotateCount,
//     timeRequire, hasRotateCount, hasTimeRequire, isGameOver, isComplete.
//   Board (board/Board.h): initLevel, soilList, makeTile,
//     getSoilTemplateById, setSoilRotation, setPolutionColor, and the
//     setUpLimits hook this class extends with its counter and countdown.
//   BoardFlow (flow/BoardFlow.h): rebuildFlow, buildLevel, checkWater,
//     checkWaterInDoor, resetWater, resetDirty, setDirtyColor, countSprout,
//     countFreshSprout, checkDirtySprout, isSolved, stopFan, isFinish,
//     sproutCount.
//   Component (platform/Node.h): start, update, onEnable, onDisable, node,
//     scene.
// Everything declared below is the play screen's own.
class GameScript : public Component, public BoardFlow {
public:
    // Screen objects, set by the screen layout.
    Node* dialogComplete = nullptr;         // completion dialog; child label "level"
    Node* lblNotSaved = nullptr;            // the completion dialog's line when the win could not be saved
    Node* dialgoPause = nullptr;            // pause dialog
    Node* dialogTutorial = nullptr;         // tutorial dialog; one child panel per level that has one
    Node* background = nullptr;             // the backdrop, in the look of the level's section
    Node* currentLevelText = nullptr;       // carries the caption label
    Node* buttonSound = nullptr;            // the sound switch: sprite and button
    Node* dialogNewFunction = nullptr;      // notice of a new rule
    Node* textDialogNewFunction = nullptr;  // carries the notice's label
    /// The game-over panel; child label "title" says which limit ran out.
    Node* dialogGameOver = nullptr;
    /// Carries the label "Sprouts 2/5": sprouts with clean water over all.
    Node* lblSprouts = nullptr;
    /// Shown instead of the board when the level has no usable document.
    Node* loadProblem = nullptr;
    // The helping hands' screen objects.
    Node* hintMark = nullptr;      // glow and turn arrow over the hinted tile
    Node* hintMessage = nullptr;   // carries the label that says why there is no hint
    Node* lockPins = nullptr;      // the pins are made here, one per locked tile
    Node* completeTaps = nullptr;  // the completion dialog's taps label
    Node* completeStar = nullptr;  // the completion dialog's star
    Node* completeLine = nullptr;  // the completion dialog's line under the taps (the daily's streak)
    /// Shown instead of the completion dialog once the fewest way has been
    /// played out.
    Node* dialogShown = nullptr;
    /// The settings, over the pause dialog.
    Node* dialogSettings = nullptr;
    // Level 1-1's lesson: a pointer on the first tile of the fewest answer
    // and the words that say what a tap does.
    Node* tapGuide = nullptr;   // ring and hand over the tile to tap
    Node* tapLesson = nullptr;  // carries the label with kTapLessonText

    /// Levels the level update check found newer on the service.
    std::vector<ServerLevel> needUpdateLevel;
    /// The stored sound setting as last read.
    int soundOn = 1;

    /// The product's store page, put into the share text. A setting, empty
    /// until the front-end is given the real listing: the text then goes
    /// without a link rather than with one that leads nowhere.
    static std::string storeLink;
    /// The screenshot's file name in the private data directory.
    static constexpr const char* kShareFile = "share.png";
    /// The notices of section 1's first limited levels, in the counter's words.
    static constexpr const char* kMovesNoticeText = "Moves are limited here: each turn of a tile uses one.";
    static constexpr const char* kSecondsNoticeText = "Seconds are limited here: the clock starts when you close this.";
    /// Level 1-1's words, shown until it is first won.
    static constexpr const char* kTapLessonText = "Tap a tile to turn it";
    static constexpr const char* kNotSavedText = "Couldn't save your progress \u2014 free some space";

    // Clip names of the controller's three sounds.
    static constexpr const char* kClickSound = "click";
    static constexpr const char* kWinSound = "win";
    static constexpr const char* kGameOverSound = "gameover";
    static constexpr const char* kTurnSound = "turn";

    /// How long the board shows the lost state before the game-over panel
    /// pops in, and how long the sprouts bloom before the completion dialog.
    static constexpr float kGameOverPanelDelay = 0.6f;
    static constexpr float kBloomSeconds = 0.6f;
    static constexpr const char* kLockedSound = "locked";

    /// What the hint says when nothing wins from the board as it stands.
    static constexpr const char* kNoWayText = "No way to win from here \u2014 try replay";
    /// ... and when only the locks stand in the way.
    static constexpr const char* kLockedWayText = "Your locked tiles stand in the way \u2014 unlock one";
    /// How long a hint or its message stays.
    static constexpr double kHintSeconds = 3.0;
    /// A press held this long on a tile locks or unlocks it.
    static constexpr double kLongPressSeconds = 0.45;
    /// How far, in logical units, a long press may wander off where it went down.
    static constexpr float kLongPressSlop = 30;
    /// The solving done per frame, so the board keeps drawing.
    static constexpr int kSolveSliceMicros = 6000;
    /// Solving time after which the hint shows the best continuation found
    /// so far rather than wait for the proof that none is shorter.
    static constexpr int kHintSettleMillis = 120;

    GameScript();
    ~GameScript() override;

    /// Opens the screen: sound setting, catalogue, board, notice, caption,
    /// level update check.
    void start() override;
    /// The per-frame step: fan flag, completion, flow rebuild, counters.
    void update(float dt) override;

    /// True when the board of the selected level was built.
    bool hasBoard() const { return boardBuilt_; }

    /// Pops the tutorial dialog in, showing its panel `name`.
    void openTutorial(const std::string& name);
    /// Shows the notice of a new rule with `text`.
    void showNotice(const std::string& text);
    /// Closes the notice; in section 1 level 17 the seconds start running now.
    void closeDialogFunctionAndCountTime();
    /// Asks the level service for newer levels of this section; files
    /// that arrive are used from the next catalogue load.
    void startLevelUpdateCheck();

    /// Saves the solved level, stops the clock, lets the sprouts bloom and
    /// then shows the completion dialog.
    void completeGame();
    /// The completion dialog's way on: the next level (the level select
    /// after the section's last), the day's calendar, another endless puzzle.
    void nextLevel();
    /// Plays a shortest answer out on the board from the level's start.
    void showFewest();
    /// True while the screen shows the fewest way rather than letting the
    /// player play.
    bool showingFewest() const { return replay_ != nullptr; }
    void playWinSound();
    void playGameOverSound();
    /// The out-of-moves panel's way back: closes it, takes the last turn
    /// back with its move, and play goes on.
    void undoLastMove();

    /// Opens the pause dialog and holds the countdown.
    void pauseGame();
    /// Closes the pause dialog; the countdown goes on a full second later.
    void resumeGame();
    /// Opens the settings over the pause dialog, and closes them again
    /// (the sound switch then shows the sound setting).
    void openSettings();
    void closeSettings();
    /// Opens the same level afresh, to play.
    void replay();
    /// Back to where the level was chosen: the level select, the daily's
    /// calendar, the endless difficulties, or the menu for a shared puzzle.
    void toLevelScreen();
    void toHome();
    /// A shared level copied into the level editor.
    void editCopy();
    void closeTutorial();
    void playClickSound();
    /// Reads the stored sound setting and applies it.
    void checkSoundState();
    /// Flips the sound setting and stores it.
    void changeSoundState();
    /// Escape or the back key: answers the dialog on top (a notice or a
    /// tutorial closes, pause resumes, a finished level goes to the level
    /// select), or pauses when none is up.
    void onBack();
    /// Turns a tile for the player's tap and plays the turn sound if it turned.
    void tapTile(Soil& tile);
    /// Captures the screen and, once the picture is written, shares it.
    void shareScreenShot();

    /// The share text around the store link, before a win.
    static std::string shareText();
    /// The win as the player made it.
    WinTally tally() const;

    // The helping hands.
    /// A tap on the tile of cell `cell`: turns it as the tile would, unless
    /// it is locked or the level is won; every turn made is kept for undo
    /// and counted.
    void tapCell(int cell);
    /// Reverts the last turn with all it changed and gives its move back;
    /// the turn can then be made again by redo.
    /// Refused (false) with nothing to undo, after a win or a game over.
    bool undo();
    /// Makes the last undone turn again, taking its move again. A new turn
    /// of the player's clears what there was to redo. Refused (false) with
    /// nothing to redo, when its tile has been locked since, when no move
    /// is left, after a win or a game over.
    bool redo();
    /// Undone turns that redo can make again.
    int redoable() const { return static_cast<int>(redo_.size()); }
    /// True while a dialog covers the board.
    bool dialogUp() const;
    /// Locks or unlocks a turnable tile.
    void toggleLock(int cell);
    bool isLocked(int cell) const { return locked_[static_cast<std::size_t>(cell)]; }
    /// Solves from the board as it stands and shows the next tile to turn.
    void askHint();
    /// The tile the hint shows, -1 when none.
    int hintedCell() const { return hintCell_; }
    bool hintPending() const { return hint_ != nullptr; }
    void hideHint();
    /// Puts the hint's glow on the tile of `cell` until moved; -1 takes it away.
    void markCell(int cell);
    /// Turns made and not undone.
    int tapsUsed() const { return static_cast<int>(history_.size()); }
    bool hintUsed() const { return hintUsed_; }
    /// The level's fewest taps from its start, once worked out; -1 before
    /// (or when the solver found none).
    int fewestTaps() const { return fewestTaps_; }
    bool fewestTapsKnown() const { return fewestDone_; }
    /// How the hint solves: one search under the best answer so far, which
    /// stays quick on boards the player has scrambled far from any answer.
    static solve::SolveOptions hintOptions(const std::vector<int>& knownAnswer = {});
    /// The tile level 1-1's pointer stands on, -1 while none shows.
    int tapGuideCell() const { return tapGuideCell_; }
    /// True on the level that teaches the tap, section 1 level 1, until it
    /// is won once.
    bool teachesTap() const;
    /// The taps of the fewest answer from the level's start, once known.
    const std::vector<int>& fewestAnswer() const { return fewestAnswer_; }

protected:
    /// Adds the counter and the countdown to the limits.
    void setUpLimits(int level) override;

private:
    /// Flushes the store; false only when the win may not last (the disk
    /// refused), not when another copy of the game holds the file a moment
    /// and the store saves it by itself once it is free.
    bool saveProgress();
    App& app() const;
    Scheduler& timers() const;
    /// The level is won: from here on the clock and the game-over checks
    /// stay still.
    bool isWon() const { return isFinish || isComplete; }
    /// A limit ran out: the tiles stop, the clock stops, the panel follows.
    void endGame(const char* title, bool byMoves);
    void refreshSprouts();
    void bloomSprouts();
    void showLoadProblem();
    /// Keeps the win as the mode keeps it and flushes; false when the disk refused.
    bool keepWin();

    // The helping hands.
    struct Turn {
        BoardSnapshot before;  // the tiles' state before the turn
        int movesBefore;
        int cell;  // the tile turned
    };
    // Turns the tile of `cell` as a tap does; true when it turned.
    bool turnCell(int cell);
    void readKeys();
    void hookTiles();
    void startFewestTaps();
    void stepSolvers();
    void startHintSolve(bool withLocks);
    void answerHint();
    void showHintOn(int cell);
    void sayNoHint(const char* text);
    void watchLongPress();
    int cellOfPath(const std::string& path) const;
    bool turnable(int cell) const;
    void showTapsOnCompletion();
    void boardChanged();
    void showTapLesson();
    void showTapGuide(int cell);
    void hideTapGuide();

    std::vector<Turn> history_;
    std::vector<int> redo_;  // the cells of undone turns, the last undone at the back
    std::array<bool, kCellCount> locked_{};
    std::vector<Node*> pins_;
    std::vector<std::string> tilePaths_;
    std::unique_ptr<solve::Solver> hint_, fewest_;
    bool hintWithLocks_ = true;
    bool hintUsed_ = false;
    int hintCell_ = -1;
    int fewestTaps_ = -1;
    std::vector<int> fewestAnswer_;  // the taps of the fewest, from the level's start
    bool fewestDone_ = false;
    bool won_ = false;
    std::int64_t wonAt_ = 0;  // when, by the wall clock
    bool teachTap_ = false;   // this opening of the level teaches the tap
    bool tileTapped_ = false; // the player has tapped a tile: the pointer is done
    int tapGuideCell_ = -1;
    int pressCell_ = -1;
    double pressAt_ = 0;

    bool boardBuilt_ = false;
    PlayMode* mode_ = nullptr;        // the component beside this one that knows where the level came from
    LevelLimits* limits_ = nullptr;   // the moves, the seconds and the counter
    FewestReplay* replay_ = nullptr;  // the component playing the fewest way out, while it does
};

}  // namespace tw
