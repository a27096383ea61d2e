#include "play/PlayScene.h"

#include <array>
#include <functional>
#include <string>

#include "platform/App.h"
#include "play/GameScript.h"
#include "ui/ToastMessage.h"
#include "ui/Widgets.h"
#include "ui/UIScaleAnimation.h"

namespace tw {

namespace {

// The art of the play screen's layout, in one place. The names are what the
// atlas must hold; "buuton-sound-1" is spelled as the atlas has it.
namespace art {
constexpr std::string_view kBackground = "bg-play";          // texture behind everything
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
}  // namespace art

constexpr std::array<std::string_view, 19> kSprites = {
    art::kBackground, art::kShade,  art::kPanel,  art::kPause,  art::kReplay,        art::kLevels,
    art::kHome,       art::kShare,  art::kSoundOn, art::kSoundOff, art::kNext,        art::kResume,
    art::kClose,      art::kTutorialPumps, art::kTutorialDoors, art::kTutorialWaterPurifier, art::kToast,
    art::kTallPanel,  art::kGotIt,
};

// The logical screen: 720 x 1280, origin at the centre, y up. The board's
// cells span x -306..306 and y -492..446, which leaves a band for the
// caption and the top buttons and one for the bottom buttons.
constexpr float kTopRow = 585, kSproutsRow = 532, kCounterRow = 484, kBottomRow = -570;

// Text straight on the backdrop: cream, so it reads on the dark moss.
constexpr Color kHudText{1.0f, 0.96f, 0.86f, 1};
// Text on a dialog's parchment: warm browns, the title darker.
// Where the text inside a dialog wraps: the parchment less a margin.
constexpr float kPanelTextWidth = 470;
constexpr float kTallTextWidth = 510;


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

void registerPlayScene(App& app) { app.scenes().registerScene("PlayScene", buildPlayScene); }

void buildPlayScene(Scene& scene) {
    Node& root = scene.root();

    Node& background = root.addChild("background");
    background.texture = Texture{std::string(art::kBackground), {}};

    // The board: the controller's own node; the tiles become its children.
    Node& board = root.addChild("board");
    GameScript& game = board.addComponent<GameScript>();

    Node& hud = root.addChild("hud");
    game.currentLevelText = &addLabel(hud, "caption", "", {0, kTopRow, 0}, 56);
    game.currentLevelText->label->color = kHudText;
    game.lblSprouts = &addLabel(hud, "sprouts", "", {0, kSproutsRow, 0}, 30);
    game.lblSprouts->label->color = kHudText;
    game.lblRotateCount = &addLabel(hud, "counter", "", {0, kCounterRow, 0}, 40);
    game.lblRotateCount->label->color = kHudText;
    game.lblRotateCount->setShown(false);
    addButton(hud, "pause", art::kPause, {-290, kTopRow, 0}, clicked(game, &GameScript::pauseGame));
    game.buttonSound = &addButton(hud, "sound", art::kSoundOn, {290, kTopRow, 0}, [&game] {
        game.playClickSound();
        game.changeSoundState();
    });
    addButton(hud, "replay", art::kReplay, {-240, kBottomRow, 0}, clicked(game, &GameScript::replay));
    addButton(hud, "levels", art::kLevels, {-80, kBottomRow, 0}, clicked(game, &GameScript::toLevelScreen));
    addButton(hud, "home", art::kHome, {80, kBottomRow, 0}, clicked(game, &GameScript::toHome));
    addButton(hud, "share", art::kShare, {240, kBottomRow, 0}, clicked(game, &GameScript::shareScreenShot));

    Node& dialogs = root.addChild("dialogs");

    Node& complete = addDialog(dialogs, "complete", true);
    addLabel(complete, "title", "Level complete!", {0, 120, 0}, 56).label->color = kPanelTitle;
    addLabel(complete, "level", "", {0, 45, 0}, 40).label->color = kPanelText;
    // The way on is the big button in the middle, the others at its sides.
    addButton(complete, "next", art::kNext, {0, -85, 0}, clicked(game, &GameScript::nextLevel), 140, 140).scale = {1.25f, 1.25f, 1};
    addButton(complete, "replay", art::kReplay, {-170, -85, 0}, clicked(game, &GameScript::replay));
    addButton(complete, "levels", art::kLevels, {170, -85, 0}, clicked(game, &GameScript::toLevelScreen));
    game.dialogComplete = &complete;

    Node& pause = addDialog(dialogs, "pause", true);
    addLabel(pause, "title", "Paused", {0, 105, 0}, 60).label->color = kPanelTitle;
    addButton(pause, "resume", art::kResume, {0, -55, 0}, clicked(game, &GameScript::resumeGame), 140, 140).scale = {1.25f, 1.25f, 1};
    addButton(pause, "replay", art::kReplay, {-170, -55, 0}, clicked(game, &GameScript::replay));
    addButton(pause, "home", art::kHome, {170, -55, 0}, clicked(game, &GameScript::toHome));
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
    game.textDialogNewFunction = &addLabel(notice, "text", "", {0, 30, 0}, 40);
    game.textDialogNewFunction->label->color = kPanelText;
    game.textDialogNewFunction->label->wrapWidth = kPanelTextWidth;
    addButton(notice, "close", art::kGotIt, {0, -110, 0},
              clicked(game, &GameScript::closeDialogFunctionAndCountTime), 120);
    game.dialogNewFunction = &notice;

    // Lost: which limit ran out, and the way to try again first. Above the
    // other dialogs, as it ends the level whatever else is open.
    Node& over = addDialog(dialogs, "gameOver", true);
    addLabel(over, "title", "", {0, 105, 0}, 60).label->color = kPanelTitle;
    addButton(over, "replay", art::kReplay, {-75, -55, 0}, clicked(game, &GameScript::replay), 140, 140).scale = {1.25f, 1.25f, 1};
    addButton(over, "levels", art::kLevels, {115, -55, 0}, clicked(game, &GameScript::toLevelScreen));
    game.dialogGameOver = &over;

    // In place of a board that could not be built.
    Node& problem = root.addChild("loadProblem");
    Node& message = addLabel(problem, "message", std::string(kLoadProblemText), {0, 60, 0}, 44);
    message.label->color = kHudText;
    message.label->wrapWidth = 600;
    addButton(problem, "back", art::kLevels, {0, -120, 0}, clicked(game, &GameScript::toLevelScreen), 140, 140);
    problem.setShown(false);
    game.loadProblem = &problem;

    // Short messages from outside the screen (where a shared picture went),
    // above everything and clear of the bottom buttons. The frame is
    // stretched on a child of its own so that a file path of two lines fits
    // without stretching the text.
    Node& toastNode = root.addChild("toast");
    toastNode.position = {0, -420, 0};
    addSprite(toastNode, "frame", art::kToast, {}).scale = {1.45f, 1.5f, 1};
    toastNode.addComponent<UIScaleAnimation>();
    ToastMessage& toast = toastNode.addComponent<ToastMessage>();
    toast.msg = &addLabel(toastNode, "msg", "", {}, 28);
    toast.msg->label->wrapWidth = 620;
    toastNode.setShown(false);
}

}  // namespace tw
