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

// Level numbers shown to the player and used in keys count from 1.
std::string levelNumber() { return std::to_string(PlayState::selectedLevel + 1); }
std::string sectionNumber() { return std::to_string(SectionState::sectionID); }

void setLabel(Node* node, const std::string& text) {
    if (!node) return;
    if (!node->label) node->label = Label{};
    node->label->text = text;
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
    if (hasRotateCount) {
        setCounter("Moves: " + std::to_string(rotateCount));
        if (rotateCount <= 0) timers().schedule("checkGameOverRotate", 0.1, [this] { checkGameOverRotate(); });
    }
    if (hasTimeRequire) {
        setCounter("Time: " + std::to_string(timeRequire) + "s");
        if (timeRequire <= 0) timers().schedule("checkGameOverTime", 0.1, [this] { checkGameOverTime(); });
    }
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
    setCounter("Time: " + std::to_string(timeRequire) + "s");
    if (timeRequire == 0) cancelCountdown();
}

void GameScript::checkGameOverRotate() {
    // A level solved with its last move is not lost.
    if (isGameOver || rotateCount != 0 || isFinish) return;
    setCounter("Moves: 0");
    isGameOver = true;
    playGameOverSound();
}

void GameScript::checkGameOverTime() {
    if (isGameOver || timeRequire != 0 || isFinish) return;
    setCounter("Time: 0s");
    isGameOver = true;
    playGameOverSound();
}

void GameScript::completeGame() {
    isComplete = true;
    playWinSound();
    // Progress is flushed at once: a win must survive the app being killed.
    Store& store = app().store();
    store.setInt(SavedKeys::levelKey(SectionState::sectionID, selectedLevel + 1), 1);
    store.flush();
    if (dialogComplete) {
        openPopup(dialogComplete);
        setLabel(dialogComplete->find("level"), sectionNumber() + " - " + levelNumber());
    }
    isFinish = false;
    cancelCountdown();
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
    openPopup(dialgoPause);
    if (hasTimeRequire) cancelCountdown();
}

void GameScript::resumeGame() {
    closePopup(dialgoPause);
    if (hasTimeRequire && timeRequire > 0) startCountdown();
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
