#include "play/PlayScene.h"

#include <algorithm>
#include <array>
#include <functional>
#include <string>

#include "platform/App.h"
#include "design/PlayRequest.h"
#include "play/BoardKeys.h"
#include "play/FewestReplay.h"
#include "play/GameScript.h"
#include "play/LevelLimits.h"
#include "play/PlayMode.h"
#include "ui/SettingsPanel.h"
#include "ui/ToastMessage.h"
#include "ui/Widgets.h"
#include "ui/UIScaleAnimation.h"

namespace tw {

namespace {

// The art of the play screen's layout, in one place. The names are what the
// atlas must hold; "buuton-sound-1" is spelled as the atlas has it.
namespace art {
// Behind everything: the play screen's moss in the season of each section,
// as the section's menus show it, so a player sees where they are.
constexpr std::array<std::string_view, 4> kBackdrops = {"bg-play-1", "bg-play-2", "bg-play-3", "bg-play-4"};
constexpr std::string_view kShade = "shade";                  // dims the board behind a dialog
constexpr std::string_view kPanel = "panel";                  // the dialogs' frame
constexpr std::string_view kTallPanel = "panel-medium";       // the tutorial's frame, room for a picture
constexpr std::string_view kGotIt = "button-accept";          // closes a tutorial or a notice
constexpr std::string_view kPause = "button-pause";
constexpr std::string_view kReplay = "button-replay";
constexpr std::string_view kLevels = "button-levels";
constexpr std::string_view kHome = "button-home";
constexpr std::string_view kShare = "button-share";
constexpr std::string_view kSoundOn = "buuton-sound-1";
constexpr std::string_view kSoundOff = "button-sound-2";
constexpr std::string_view kNext = "button-next";
constexpr std::string_view kResume = "button-play";
constexpr std::string_view kClose = "button-close";
constexpr std::string_view kTutorialPumps = "tutorial-pumps";
constexpr std::string_view kTutorialDoors = "tutorial-doors";
constexpr std::string_view kTutorialWaterPurifier = "tutorial-water-purifier";
constexpr std::string_view kToast = "toast";
constexpr std::string_view kUndo = "button-undo";
constexpr std::string_view kHint = "button-hint";
constexpr std::string_view kHintGlow = "hint-glow";    // around the hinted tile
constexpr std::string_view kHintArrow = "hint-arrow";  // the turn to make, clockwise
constexpr std::string_view kLockPin = "lock-pin";      // on a locked tile
constexpr std::string_view kStar = "star-badge";       // won in the fewest taps
constexpr std::string_view kTapRing = "tap-ring";      // level 1-1: round the tile to tap
constexpr std::string_view kTapHand = "tap-hand";      // level 1-1: the finger on it
constexpr std::string_view kFocusRing = "focus-ring";  // the keyboard's focus on a cell
constexpr std::string_view kFocusEdge = "focus-edge";  // the keyboard's focus on a button (ui/KeyFocus)
constexpr std::string_view kSettings = "button-settings";
constexpr std::string_view kWide = "button-wide";  // the settings' rows
}  // namespace art

constexpr std::array<std::string_view, 34> kSprites = {
    art::kBackdrops[0], art::kBackdrops[1], art::kBackdrops[2], art::kBackdrops[3],
    art::kShade,      art::kPanel,  art::kPause,  art::kReplay,        art::kLevels,
    art::kHome,       art::kShare,  art::kSoundOn, art::kSoundOff, art::kNext,        art::kResume,
    art::kClose,      art::kTutorialPumps, art::kTutorialDoors, art::kTutorialWaterPurifier, art::kToast,
    art::kTallPanel,  art::kGotIt, art::kUndo, art::kHint, art::kHintGlow, art::kHintArrow,
    art::kLockPin,    art::kStar, art::kTapRing, art::kTapHand, art::kFocusRing, art::kFocusEdge,
    art::kSettings,   art::kWide,
};

// The logical screen: 720 x 1280, origin at the centre, y up. The board's
// cells span x -306..306 and y -492..446, which leaves a band for the
// caption and the top buttons and one for the bottom buttons.
constexpr float kTopRow = 585, kSproutsRow = 532, kCounterRow = 484, kBottomRow = -570;
// The bottom row's buttons stand kBottomStep * 2 apart, all at their full
// size: on a phone the smallest of them is still a thumb wide.
constexpr float kBottomStep = 60;
// Where the hint says why there is none: over the sprouts line and the
// counter, the one band where it covers no tile of any board.
constexpr float kNoHintRow = 505;
// Level 1-1's words: their size, and the room kept between them and the
// board, the sprouts line or the bottom buttons' rims.
constexpr float kTapLessonSize = 36;
constexpr float kTapLessonGap = 28;
constexpr float kButtonRadius = 55;
constexpr float kSproutsHalfHeight = 20;

// Text straight on the backdrop: cream, so it reads on the dark moss.
constexpr Color kHudText{1.0f, 0.96f, 0.86f, 1};
// Text on a dialog's parchment: warm browns, the title darker.
// Where the text inside a dialog wraps: the parchment less a margin.
constexpr float kPanelTextWidth = 470;
constexpr float kTallTextWidth = 510;
constexpr float kCompleteTapsWidth = 500;


// A dialog: hidden at first, a shade over the whole screen that takes the
// taps meant for the board, and a panel behind its contents. A dialog that
// pops in keeps its shade beside it, named after it ("completeShade"), so
// that the shade covers the screen from the first frame instead of growing
// with the panel.
Node& addDialog(Node& parent, const std::string& name, bool popsIn, std::string_view panel = art::kPanel) {
    Node* shade = nullptr;
    if (popsIn) {
        shade = &addShade(parent, art::kShade);
        shade->rename(name + "Shade");
    }
    Node& d = parent.addChild(name);
    if (!popsIn) addShade(d, art::kShade);
    addSprite(d, "panel", panel, {});
    if (popsIn) {
        d.addComponent<UIScaleAnimation>().shade = shade;
        shade->setShown(false);
    }
    d.setShown(false);
    return d;
}

struct TutorialPanel {
    const char* name;
    const char* heading;
    std::string_view picture;
    const char* text;
};
constexpr TutorialPanel kTutorials[] = {
    {"Level1-19Tutorial", "Pumps", art::kTutorialPumps,
     "A pump colours the water that runs through it. Only a purifier of the same colour makes it clean "
     "again - and every sprout wants clean water!"},
    {"Level3-1Tutorial", "Doors", art::kTutorialDoors,
     "Doors share their water with every other door, pollution and all. Their fans spin while the doors "
     "hold water."},
    {"Level4-1Tutorial", "The water purifier", art::kTutorialWaterPurifier,
     "Meet the water purifier: it cleans every colour of pollution that flows through it."},
};

}  // namespace

std::span<const std::string_view> playSceneSprites() { return kSprites; }

namespace {

// A line of text on a cream tag of its own, the tag stretched by `stretch`
// and the text kept at its own size inside it.
Node& addTag(Node& parent, const std::string& name, Vec3 at, Vec3 stretch, const std::string& text, float size,
             float wrapWidth, Vec3 textAt = {}) {
    Node& tag = addSprite(parent, name, art::kToast, at);
    tag.scale = stretch;
    Node& label = addLabel(tag, "text", text, textAt, size, kPanelText);
    label.scale = {1 / stretch.x, 1 / stretch.y, 1};
    label.label->wrapWidth = wrapWidth;
    tag.setShown(false);
    return tag;
}

}  // namespace

void layOutGameOver(Node& panel, bool withUndo) {
    Node* undo = panel.find("undo");
    Node* replay = panel.find("replay");
    Node* levels = panel.find("levels");
    if (!undo || !replay || !levels) return;
    undo->setShown(withUndo);
    // Replay stays the big way on; with undo beside it the three share the
    // row, undo at the left, its caption under it.
    replay->position.x = withUndo ? 0.0f : -75.0f;
    levels->position.x = withUndo ? 165.0f : 115.0f;
}

void placeTapLesson(Node& words, float boardTop, float boardBottom) {
    // One line, as a label is laid out: 1.25 sizes high.
    const float half = 0.625f * kTapLessonSize;
    const float below = boardBottom - kTapLessonGap - half;
    if (below - half >= kBottomRow + kButtonRadius + kTapLessonGap) {
        words.position = {0, below, 0};
        return;
    }
    // A board down to the bottom buttons: between its top and the sprouts
    // line, as near the board as the room allows. The counter of a limited
    // level stands there too; the level that teaches the tap has none.
    const float ceiling = kSproutsRow - kSproutsHalfHeight;
    words.position = {0, std::min(boardTop + kTapLessonGap + half, (boardTop + ceiling) / 2), 0};
}

std::string_view playBackdrop(int section) {
    return art::kBackdrops[static_cast<std::size_t>(std::clamp(section, 1, 4) - 1)];
}

void registerPlayScene(App& app) { app.scenes().registerScene("PlayScene", buildPlayScene); }

void buildPlayScene(Scene& scene) {
    Node& root = scene.root();

    // The section's own look is chosen when the level starts, once the
    // section is known.
    Node& background = root.addChild("background");
    background.texture = Texture{std::string(art::kBackdrops[0]), {}};

    // The board: the controller's own node; the tiles become its children.
    Node& board = root.addChild("board");
    GameScript& game = board.addComponent<GameScript>();
    game.background = &background;
    // Beside it, where the level comes from and, when asked, its fewest way
    // played out.
    const PlayMode& mode = addPlayMode(board, PlayRequest::current);
    if (PlayRequest::current.showFewest) board.addComponent<FewestReplay>().game = &game;

    // Over the board: the pins of locked tiles and the hint's glow and
    // arrow, laid out in the board's own frame.
    Node& marks = root.addChild("marks");
    game.lockPins = &marks.addChild("pins");
    Node& hint = marks.addChild("hint");
    addSprite(hint, "glow", art::kHintGlow, {});
    addSprite(hint, "arrow", art::kHintArrow, {});
    hint.setShown(false);
    game.hintMark = &hint;
    // Level 1-1's pointer: a ring round the tile to tap and a hand whose
    // finger rests on it. Pictures only, no hit box: the tap goes to the
    // tile below.
    Node& guide = marks.addChild("tapGuide");
    addSprite(guide, "ring", art::kTapRing, {});
    addSprite(guide, "hand", art::kTapHand, {kTapHandX, kTapHandY, 0});
    guide.setShown(false);
    game.tapGuide = &guide;
    // The keyboard's focus on the board, over the lesson's pointer.
    Node& focusRing = addSprite(marks, "focus", art::kFocusRing, {});
    focusRing.setShown(false);
    board.addComponent<BoardKeys>().ring = &focusRing;

    Node& hud = root.addChild("hud");
    game.currentLevelText = &addLabel(hud, "caption", "", {0, kTopRow, 0}, 56);
    game.currentLevelText->label->color = kHudText;
    game.lblSprouts = &addLabel(hud, "sprouts", "", {0, kSproutsRow, 0}, 30);
    game.lblSprouts->label->color = kHudText;
    Node& counter = addLabel(hud, "counter", "", {0, kCounterRow, 0}, 40, kHudText);
    counter.setShown(false);
    board.addComponent<LevelLimits>().counter = &counter;
    addButton(hud, "pause", art::kPause, {-290, kTopRow, 0}, clicked(game, &GameScript::pauseGame));
    game.buttonSound = &addButton(hud, "sound", art::kSoundOn, {290, kTopRow, 0}, [&game] {
        game.playClickSound();
        game.changeSoundState();
    });
    // One row under the board holds every button of play, the helping hands
    // at its ends: a row of their own above it overlapped the corner tiles of
    // the larger boards and took their taps.
    addButton(hud, "undo", art::kUndo, {-5 * kBottomStep, kBottomRow, 0}, [&game] {
        game.playClickSound();
        game.undo();
    });
    addButton(hud, "replay", art::kReplay, {-3 * kBottomStep, kBottomRow, 0}, clicked(game, &GameScript::replay));
    addButton(hud, "levels", art::kLevels, {-kBottomStep, kBottomRow, 0}, clicked(game, &GameScript::toLevelScreen));
    addButton(hud, "home", art::kHome, {kBottomStep, kBottomRow, 0}, clicked(game, &GameScript::toHome));
    addButton(hud, "share", art::kShare, {3 * kBottomStep, kBottomRow, 0}, clicked(game, &GameScript::shareScreenShot));
    addButton(hud, "hint", art::kHint, {5 * kBottomStep, kBottomRow, 0}, clicked(game, &GameScript::askHint));
    // The fewest way shown is watched, not played: no undo, no hint.
    if (PlayRequest::current.showFewest) {
        hud.find("undo")->setShown(false);
        hud.find("hint")->setShown(false);
    }
    // Level 1-1's words, placed clear of the board when it starts.
    Node& lesson = addLabel(hud, "tapLesson", GameScript::kTapLessonText, {}, kTapLessonSize, kHudText);
    lesson.label->outline.shadow = 3;
    lesson.label->outline.shadowColor = {0.06f, 0.12f, 0.04f, 0.55f};
    lesson.setShown(false);
    game.tapLesson = &lesson;
    // Why there is no hint, on a cream tag above the board.
    game.hintMessage = &addTag(hud, "noHint", {0, kNoHintRow, 0}, {1.35f, 1.1f, 1}, "", 27, 560);

    Node& dialogs = root.addChild("dialogs");

    Node& complete = addDialog(dialogs, "complete", true, art::kTallPanel);
    addLabel(complete, "title", "Level complete!", {0, 215, 0}, 56).label->color = kPanelTitle;
    addLabel(complete, "level", "", {0, 158, 0}, 36).label->color = kPanelText;
    // The taps it took, and the star for the fewest, on the panel's crest.
    // One line across the parchment; three-figure counts wrap to a second.
    game.completeTaps = &addLabel(complete, "taps", "", {0, 100, 0}, 26, kPanelText);
    game.completeTaps->label->wrapWidth = kCompleteTapsWidth;
    // The daily's streak, under the taps.
    game.completeLine = &addLabel(complete, "line", "", {0, 56, 0}, 30, kPanelTitle);
    game.completeLine->setShown(false);
    game.completeStar = &addSprite(complete, "star", art::kStar, {0, 295, 0});
    game.completeStar->scale = {1.8f, 1.8f, 1};
    game.completeStar->setShown(false);
    // The way on is the big button in the middle, the others at its sides.
    addButton(complete, "next", art::kNext, {0, -40, 0}, clicked(game, &GameScript::nextLevel), 140, 140).scale = {1.25f, 1.25f, 1};
    addButton(complete, "replay", art::kReplay, {-170, -40, 0}, clicked(game, &GameScript::replay));
    addButton(complete, "levels", art::kLevels, {170, -40, 0}, clicked(game, &GameScript::toLevelScreen));
    // Below them the two ways to look back at the win: the shortest answer
    // played out, and the share of how it went with the level's link.
    Node& fewest = addButton(complete, "fewest", art::kResume, {-120, -200, 0}, clicked(game, &GameScript::showFewest));
    addLabel(fewest, "caption", "Show the fewest", {0, -72, 0}, 24, kPanelText);
    Node& shareWin = addButton(complete, "share", art::kShare, {120, -200, 0}, clicked(game, &GameScript::shareScreenShot));
    addLabel(shareWin, "caption", "Share", {0, -72, 0}, 24, kPanelText);
    game.dialogComplete = &complete;
    // The bloom has already held the dialog back; it grows at once.
    complete.getComponent<UIScaleAnimation>()->startDelay = 0;
    // Under the panel, on a tag of its own: the panel has no room left.
    game.lblNotSaved =
        &addTag(complete, "notSaved", {0, -400, 0}, {1.3f, 1.35f, 1}, GameScript::kNotSavedText, 27, 520, {0, 3, 0});

    // After the fewest way has been played out: how many taps it took, and
    // the ways on: play it yourself, or back to where the level was chosen.
    Node& shown = addDialog(dialogs, "shown", true);
    addLabel(shown, "title", FewestReplay::kCaption, {0, 115, 0}, 52).label->color = kPanelTitle;
    addLabel(shown, "text", "", {0, 50, 0}, 30, kPanelText);
    Node& playIt = addButton(shown, "replay", art::kReplay, {-90, -75, 0}, clicked(game, &GameScript::replay));
    addLabel(playIt, "caption", "Play it", {0, -72, 0}, 24, kPanelText);
    addButton(shown, "levels", art::kLevels, {110, -75, 0}, clicked(game, &GameScript::toLevelScreen));
    game.dialogShown = &shown;
    shown.getComponent<UIScaleAnimation>()->startDelay = 0;

    Node& pause = addDialog(dialogs, "pause", true);
    addLabel(pause, "title", "Paused", {0, 105, 0}, 60).label->color = kPanelTitle;
    addButton(pause, "resume", art::kResume, {0, -55, 0}, clicked(game, &GameScript::resumeGame), 140, 140).scale = {1.25f, 1.25f, 1};
    addButton(pause, "replay", art::kReplay, {-170, -55, 0}, clicked(game, &GameScript::replay));
    addButton(pause, "home", art::kHome, {170, -55, 0}, clicked(game, &GameScript::toHome));
    if (mode.offersEditCopy()) {
        // Small, under the ways on: few players make levels.
        Node& copy = addButton(pause, "editCopy", "", {0, -162, 0}, clicked(game, &GameScript::editCopy), 260, 44);
        addLabel(copy, "caption", "Edit a copy", {0, 0, 0}, 24, kPanelText);
    }
    // The settings, in the panel's upper corner, small: a way to them
    // without leaving the level.
    // The hit box stays a thumb wide.
    addButton(pause, "settings", art::kSettings, {215, 150, 0}, clicked(game, &GameScript::openSettings), 150, 150)
        .scale = {0.75f, 0.75f, 1};
    game.dialgoPause = &pause;

    Node& tutorial = addDialog(dialogs, "tutorial", true, art::kTallPanel);
    for (const TutorialPanel& t : kTutorials) {
        Node& panel = tutorial.addChild(t.name);
        addLabel(panel, "heading", t.heading, {0, 275, 0}, 50).label->color = kPanelTitle;
        addSprite(panel, "picture", t.picture, {0, 115, 0});
        Node& text = addLabel(panel, "text", t.text, {0, -85, 0}, 31);
        text.label->color = kPanelText;
        text.label->wrapWidth = kTallTextWidth;
        panel.setShown(false);
    }
    addButton(tutorial, "close", art::kGotIt, {0, -250, 0}, clicked(game, &GameScript::closeTutorial));
    game.dialogTutorial = &tutorial;

    // The notice of a new rule appears without the pop-in.
    Node& notice = addDialog(dialogs, "newFunction", false);
    addLabel(notice, "heading", "A new rule", {0, 125, 0}, 52).label->color = kPanelTitle;
    game.textDialogNewFunction = &addLabel(notice, "text", "", {0, 25, 0}, 36);
    game.textDialogNewFunction->label->color = kPanelText;
    game.textDialogNewFunction->label->wrapWidth = kPanelTextWidth;
    addButton(notice, "close", art::kGotIt, {0, -110, 0},
              clicked(game, &GameScript::closeDialogFunctionAndCountTime), 120);
    game.dialogNewFunction = &notice;

    // Lost: which limit ran out, and the way to try again first. Above the
    // other dialogs, as it ends the level whatever else is open.
    Node& over = addDialog(dialogs, "gameOver", true);
    addLabel(over, "title", "", {0, 105, 0}, 60).label->color = kPanelTitle;
    addButton(over, "replay", art::kReplay, {0, -55, 0}, clicked(game, &GameScript::replay), 140, 140).scale = {1.25f, 1.25f, 1};
    addButton(over, "levels", art::kLevels, {0, -55, 0}, clicked(game, &GameScript::toLevelScreen));
    Node& undoMove = addButton(over, "undo", art::kUndo, {-165, -55, 0}, clicked(game, &GameScript::undoLastMove));
    // A little to the right of the button, to stay clear of the frame.
    addLabel(undoMove, "caption", "Undo last move", {15, -80, 0}, 24, kPanelText);
    layOutGameOver(over, false);
    game.dialogGameOver = &over;
    // It comes a moment after the loss already; it grows at once.
    over.getComponent<UIScaleAnimation>()->startDelay = 0;

    // The settings, over the pause dialog; closing goes back to it.
    Node& settings = addDialog(dialogs, "settings", true, art::kTallPanel);
    addSettingsRows(settings, {0, -20, 0}, true);
    addButton(settings, "close", art::kGotIt, {0, -290, 0}, clicked(game, &GameScript::closeSettings));
    game.dialogSettings = &settings;

    // In place of a board that could not be built.
    Node& problem = root.addChild("loadProblem");
    Node& message = addLabel(problem, "message", std::string(kLoadProblemText), {0, 60, 0}, 44);
    message.label->color = kHudText;
    message.label->wrapWidth = 600;
    addButton(problem, "back", art::kLevels, {0, -120, 0}, clicked(game, &GameScript::toLevelScreen), 140, 140);
    problem.setShown(false);
    game.loadProblem = &problem;

    // Short messages from outside the screen (where a shared picture went),
    // above everything and clear of the bottom buttons.
    addToast(root, {0, -420, 0});
}

}  // namespace tw
