#include "play/GameScript.h"

#include "updates/LevelUpdate.h"

#include "board/SoilTemplates.h"
#include "data/Constant.h"
#include "data/MapHandler.h"
#include "data/SectionState.h"
#include "platform/App.h"
#include "ui/SoundSwitch.h"
#include "ui/UIScaleAnimation.h"

namespace tw {

std::string GameScript::storeLink = GameScript::kDefaultStoreLink;

namespace {

// How long a tile's picture takes to follow its turn.
constexpr float kTurnSeconds = 0.12f;

// Level numbers shown to the player and used in keys count from 1.
std::string levelNumber() { return std::to_string(PlayState::selectedLevel + 1); }
std::string sectionNumber() { return std::to_string(SectionState::sectionID); }

void setLabel(Node* node, const std::string& text) {
    if (!node) return;
    if (!node->label) node->label = Label{};
    node->label->text = text;
}

// The win's bloom: a swell of the sprout that settles back, and leaves that
// open past their size and settle. The curves' values are the scale itself.
const Curve kSwell{{{0, 1, 0, 2}, {0.45f, 1.35f, 0, 0}, {1, 1, -0.8f, 0}}};
const Curve kOpen{{{0, 0, 0, 3}, {0.6f, 1.15f, 0, 0}, {1, 1, 0, 0}}};

Tween bloomTween(const Curve& curve) {
    Tween t;
    t.property = Tween::Property::Scale;
    t.from = Vec3{0, 0, 0};
    t.to = Vec3{1, 1, 1};
    t.duration = GameScript::kBloomSeconds;
    t.curve = curve;
    return t;
}

void openPopup(Node* popup) {
    if (!popup) return;
    if (auto* a = popup->getComponent<UIScaleAnimation>()) a->open();
    else popup->setShown(true);
}

void closePopup(Node* popup) {
    if (!popup) return;
    if (auto* a = popup->getComponent<UIScaleAnimation>()) a->close();
    else popup->setShown(false);
}

// The notices that introduce a new rule, by section and level index; at
// most one applies to a level.
struct Notice {
    int section;
    int level;
    const char* tutorial;  // a tutorial panel, or null for a notice text
    const char* text;
};
constexpr Notice kNotices[] = {
    {1, 18, "Level1-19Tutorial", nullptr},
    {3, 0, "Level3-1Tutorial", nullptr},
    {4, 0, "Level4-1Tutorial", nullptr},
    {1, 11, nullptr, "You have limited rotations"},
    {1, 16, nullptr, "You have limited times"},
};

}  // namespace

App& GameScript::app() const { return scene().app(); }
Scheduler& GameScript::timers() const { return scene().scheduler(); }

bool GameScript::countdownWaitsForNotice() { return SectionState::sectionID == 1 && selectedLevel == 16; }

void GameScript::start() {
    checkSoundState();

    // The screen may be opened straight from the main menu, before any level
    // select chose a section in this run: play the section saved last.
    SectionState::currentSection(app().store());
    // Load this section's catalogue ourselves, so the board never reads the
    // levels another screen loaded for some other section.
    MapHandler(static_cast<int>(soilTemplates().size())).load(SectionState::sectionID, app().files(), app().log());

    setBoardNode(node());
    boardBuilt_ = buildLevel(selectedLevel);
    if (!boardBuilt_) {
        showLoadProblem();
    } else {
        // The player's taps come through here, for the sound and the
        // picture's turn; the tools turn tiles straight.
        for (Soil* tile : soilList)
            if (tile->node().button) tile->node().button->onClick = [this, tile] { tapTile(*tile); };
        for (const Notice& n : kNotices) {
            if (n.section != SectionState::sectionID || n.level != selectedLevel) continue;
            if (n.tutorial) openTutorial(n.tutorial);
            else showNotice(n.text);
            break;
        }
    }
    setLabel(currentLevelText, "Level " + sectionNumber() + " - " + levelNumber());

    // Starts only while no more than five checks were answered in this run.
    startLevelUpdateCheck();
}

void GameScript::startLevelUpdateCheck() {
    tw::startLevelUpdateCheck(scene(), UpdateScreen::PlayScreen, needUpdateLevel);
}

void GameScript::showLoadProblem() {
    const std::string why = levelProblem(selectedLevel);
    app().log().line("level " + sectionNumber() + " - " + levelNumber() + " could not be loaded: " +
                     (why.empty() ? std::string("no level catalogue") : why));
    // Nothing to play, so no limits run and no counter shows.
    hasRotateCount = false;
    hasTimeRequire = false;
    if (lblRotateCount) lblRotateCount->setShown(false);
    if (lblSprouts) lblSprouts->setShown(false);
    if (loadProblem) loadProblem->setShown(true);
}

void GameScript::setUpLimits(int level) {
    isFinish = false;
    Board::setUpLimits(level);
    if (lblRotateCount) lblRotateCount->setShown(hasRotateCount);
    if (hasTimeRequire) {
        if (lblRotateCount) lblRotateCount->setShown(true);
        if (!countdownWaitsForNotice()) startCountdown();
    }
}

void GameScript::update(float /*dt*/) {
    // Without a board there is nothing to rebuild and nothing to win.
    if (!boardBuilt_) return;
    if (isFinish) {
        if (!isComplete) completeGame();
        return;
    }
    // Resets, the six passes, colouring with the fan stop, and the win test.
    rebuildFlow();
    refreshSprouts();
    if (hasRotateCount || hasTimeRequire) setCounter(counterText());
    if (hasRotateCount && rotateCount <= 0)
        timers().schedule("checkGameOverRotate", 0.1, [this] { checkGameOverRotate(); });
    if (hasTimeRequire && timeRequire <= 0)
        timers().schedule("checkGameOverTime", 0.1, [this] { checkGameOverTime(); });
}

std::string GameScript::counterText() const {
    const std::string moves = "Moves: " + std::to_string(rotateCount);
    const std::string time = "Time: " + std::to_string(timeRequire) + "s";
    // A level with both limits shows both: either one ends the game.
    if (hasRotateCount && hasTimeRequire) return moves + "  " + time;
    return hasTimeRequire ? time : moves;
}

void GameScript::refreshSprouts() {
    if (!lblSprouts) return;
    lblSprouts->setShown(sproutCount > 0);
    // Polluted water in a sprout is no step towards the win, so only clean
    // ones count.
    int clean = 0;
    for (const Soil* t : soilList) clean += t->isEnd && t->hasWater && t->polutionID == 0 ? 1 : 0;
    setLabel(lblSprouts, "Sprouts " + std::to_string(clean) + "/" + std::to_string(sproutCount));
}

void GameScript::tapTile(Soil& tile) {
    Node& n = tile.node();
    // The picture turns on from where it is heading, so quick taps add up
    // and none is lost.
    float shown = n.rotation;
    for (const Tween& t : n.tweens)
        if (t.property == Tween::Property::Rotation) shown = t.to.x;
    const float from = n.rotation;
    if (!tile.rotate()) return;
    // The turn itself, and so the flow, happened at once; only the picture
    // follows over a moment, easing out.
    std::erase_if(n.tweens, [](const Tween& t) { return t.property == Tween::Property::Rotation; });
    n.rotation = from;
    Tween turn;
    turn.property = Tween::Property::Rotation;
    turn.from = Vec3{from, 0, 0};
    turn.to = Vec3{shown - 60.0f, 0, 0};
    turn.duration = kTurnSeconds;
    turn.curve = Curve::easeOut();
    // Settle on the tile's own angle, so the picture never drifts turns away.
    turn.onEnd = [&tile] { tile.node().rotation = -60.0f * static_cast<float>(tile.turns()); };
    n.tweens.push_back(std::move(turn));
    // A turning hexagon's corners sweep over its neighbours, so it is drawn
    // above them; the others then stay as they were drawn, which keeps the
    // frames of a turn cheap.
    if (Node* board = n.parent()) board->raiseChild(n);
    app().audio().play(kTurnSound);
}

void GameScript::openTutorial(const std::string& name) {
    if (!dialogTutorial) return;
    openPopup(dialogTutorial);
    // One panel at a time; the dialog's other children (its close button)
    // stay as they are.
    for (auto& child : dialogTutorial->children())
        if (child->name().find("Tutorial") != std::string::npos) child->setShown(child->name() == name);
}

void GameScript::showNotice(const std::string& text) {
    setLabel(textDialogNewFunction, text);
    if (dialogNewFunction) dialogNewFunction->setShown(true);
}

void GameScript::closeDialogFunctionAndCountTime() {
    if (dialogNewFunction) dialogNewFunction->setShown(false);
    if (countdownWaitsForNotice() && hasTimeRequire) startCountdown();
}

void GameScript::startCountdown() {
    // Never two clocks at once, whoever starts it again.
    cancelCountdown();
    timers().scheduleRepeating("decreaseTime", 1.0, 1.0, [this] { decreaseTime(); });
}

void GameScript::cancelCountdown() { timers().cancel("decreaseTime"); }

void GameScript::setCounter(const std::string& text) { setLabel(lblRotateCount, text); }

void GameScript::decreaseTime() {
    --timeRequire;
    setCounter(counterText());
    if (timeRequire == 0) cancelCountdown();
}

// A level solved with its last move or second is not lost, nor is one whose
// win is being shown: completion clears isFinish for a frame, and a check
// scheduled before the win may run in it.
void GameScript::checkGameOverRotate() {
    if (isGameOver || rotateCount != 0 || isWon()) return;
    endGame("Out of moves");
}

void GameScript::checkGameOverTime() {
    if (isGameOver || timeRequire != 0 || isWon()) return;
    endGame("Out of time");
}

void GameScript::endGame(const char* title) {
    setCounter(counterText());
    isGameOver = true;
    // The other limit would go on counting behind the panel.
    cancelCountdown();
    playGameOverSound();
    if (!dialogGameOver) return;
    setLabel(dialogGameOver->find("title"), title);
    // A moment to see the board as it was lost before the panel covers it.
    timers().schedule("openGameOver", kGameOverPanelDelay, [this] { openPopup(dialogGameOver); });
}

void GameScript::completeGame() {
    isComplete = true;
    playWinSound();
    // Progress is flushed at once: a win must survive the app being killed.
    Store& store = app().store();
    store.setInt(SavedKeys::levelKey(SectionState::sectionID, selectedLevel + 1), 1);
    store.flush();
    bloomSprouts();
    if (dialogComplete) {
        setLabel(dialogComplete->find("level"), sectionNumber() + " - " + levelNumber());
        timers().schedule("openComplete", kBloomSeconds, [this] { openPopup(dialogComplete); });
    }
    isFinish = false;
    cancelCountdown();
}

void GameScript::bloomSprouts() {
    for (Soil* t : soilList) {
        if (!t->isEnd || !t->hasWater || t->polutionID != 0 || !t->sproutImg) continue;
        // The green sprout swells and settles while its leaves open.
        if (Node* fresh = t->sproutImg->find("fresh")) fresh->tweens.push_back(bloomTween(kSwell));
        if (Node* leaves = t->sproutImg->find("bloom")) {
            leaves->scale = Vec3{0, 0, 0};
            leaves->setShown(true);
            leaves->tweens.push_back(bloomTween(kOpen));
        }
    }
}

void GameScript::nextLevel() {
    if (selectedLevel > 28) {
        app().loadScene("LevelScene");
        return;
    }
    ++selectedLevel;
    app().loadScene("PlayScene");
}

void GameScript::playWinSound() { app().audio().play(kWinSound); }
void GameScript::playGameOverSound() { app().audio().play(kGameOverSound); }
void GameScript::playClickSound() { app().audio().play(kClickSound); }

void GameScript::pauseGame() {
    // Once won there is nothing to hold, and the win must not be covered.
    if (isWon()) return;
    openPopup(dialgoPause);
    if (hasTimeRequire) cancelCountdown();
}

void GameScript::resumeGame() {
    closePopup(dialgoPause);
    // A clock started behind the completion dialog would tick on for nothing.
    if (hasTimeRequire && timeRequire > 0 && !isWon()) startCountdown();
}

void GameScript::onBack() {
    auto up = [](const Node* n) { return n && n->isDrawn(); };
    // The dialog on top answers: the list runs down the draw order.
    if (up(dialogGameOver)) toLevelScreen();
    else if (up(dialogNewFunction)) closeDialogFunctionAndCountTime();
    else if (up(dialogTutorial)) closeTutorial();
    else if (up(dialgoPause)) resumeGame();
    else if (up(dialogComplete)) toLevelScreen();
    else pauseGame();
}

void GameScript::replay() { app().loadScene("PlayScene"); }
void GameScript::toLevelScreen() { app().loadScene("LevelScene"); }
void GameScript::toHome() { app().loadScene("MenuScene"); }
void GameScript::closeTutorial() { closePopup(dialogTutorial); }

void GameScript::checkSoundState() { soundOn = applySoundSetting(app(), buttonSound); }

void GameScript::changeSoundState() { soundOn = toggleSoundSetting(app(), buttonSound); }

std::string GameScript::shareText() { return "Save the tree, save the world! " + storeLink + "  #tarnwell"; }

void GameScript::shareScreenShot() {
    App& a = app();
    const std::string path = a.files().dataDir() + "/" + kShareFile;
    a.log().line("image path " + path);
    ShareRequest request{path, "image/png", "Tarnwell", shareText()};
    // The receiver reads the file in its own time, so the request waits until
    // the capture is complete. It needs nothing of this screen, which may be
    // gone by then.
    Share& share = a.share();
    Log& log = a.log();
    share.capture(path, [&share, &log, request](bool ok) {
        if (ok) share.send(request);
        else log.line("the screenshot " + request.path + " could not be written; nothing shared");
    });
}

}  // namespace tw
