#include "play/GameScript.h"
#include "play/PlayScene.h"

#include <algorithm>
#include <chrono>

#include "updates/LevelUpdate.h"

#include "board/Hex.h"
#include "board/SoilTemplates.h"
#include "data/Constant.h"
#include "data/PlayRecord.h"
#include "platform/App.h"
#include "platform/Transform.h"
#include "play/FewestReplay.h"
#include "play/LevelLimits.h"
#include "play/PlayMode.h"
#include "solve/Solver.h"
#include "ui/SettingsPanel.h"
#include "ui/SoundSwitch.h"
#include "ui/UIScaleAnimation.h"

namespace tw {

std::string GameScript::storeLink;

namespace {

// How long a tile's picture takes to follow its turn.
constexpr float kTurnSeconds = 0.12f;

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

// Level 1-1's pointer beats like a slow tap: in and out over a second and
// a bit, a rest between, again until the player taps.
constexpr float kTapBeatSeconds = 1.1f;
constexpr float kTapRestSeconds = 0.35f;
constexpr float kTapRingSwell = 1.1f;
const Curve kBeat{{{0, 0, 0, 0}, {0.45f, 1, 0, 0}, {1, 0, 0, 0}}};

// Runs `t` on `n` and, each time it ends, again: a tween is what keeps the
// frames coming, where a component's update would let the screen idle.
void beat(Node& n, Tween t) {
    t.onEnd = [&n, t] { beat(n, t); };
    t.elapsed = 0;
    t.done = false;
    n.tweens.push_back(std::move(t));
}

Tween beatTween(Tween::Property property, Vec3 from, Vec3 to) {
    Tween t;
    t.property = property;
    t.from = from;
    t.to = to;
    t.delay = kTapRestSeconds;
    t.duration = kTapBeatSeconds;
    t.curve = kBeat;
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

}  // namespace

GameScript::GameScript() = default;
GameScript::~GameScript() = default;

App& GameScript::app() const { return scene().app(); }
Scheduler& GameScript::timers() const { return scene().scheduler(); }

void GameScript::start() {
    checkSoundState();
    mode_ = node().getComponent<PlayMode>();
    if (!mode_) mode_ = &addPlayMode(node(), PlayRequest{});
    replay_ = node().getComponent<FewestReplay>();
    // An answer watched is an answer told.
    hintUsed_ = PlayRequest::current.sawFewest;
    limits_ = node().getComponent<LevelLimits>();
    if (!limits_) limits_ = &node().addComponent<LevelLimits>();
    limits_->won = [this] { return isWon(); };
    limits_->ranOut = [this](const char* title, bool byMoves) { endGame(title, byMoves); };

    const int level = mode_->loadLevel(app());
    if (level >= 0) selectedLevel = level;
    if (background && background->texture) background->texture->name = std::string(playBackdrop(mode_->look()));

    setBoardNode(node());
    boardBuilt_ = level >= 0 && buildLevel(selectedLevel);
    if (!boardBuilt_) {
        showLoadProblem();
    } else {
        hookTiles();
        startFewestTaps();
        // The pointer follows once the fewest answer is known, in a frame
        // or two on a level this small.
        teachTap_ = !replay_ && teachesTap();
        if (teachTap_) showTapLesson();
        if (!replay_) mode_->opened(*this);
    }
    setLabel(currentLevelText, replay_ ? std::string(FewestReplay::kCaption) : mode_->caption());

    // Starts only while no more than five checks were answered in this run.
    if (mode_->checksForUpdates()) startLevelUpdateCheck();
}

void GameScript::startLevelUpdateCheck() {
    tw::startLevelUpdateCheck(scene(), UpdateScreen::PlayScreen, needUpdateLevel);
}

void GameScript::showLoadProblem() {
    const std::string why = levelProblem(selectedLevel);
    app().log().line(mode_->caption() + " could not be loaded: " +
                     (why.empty() ? std::string("no level catalogue") : why));
    // Nothing to play, so no limits run and no counter shows.
    hasRotateCount = false;
    hasTimeRequire = false;
    if (limits_->counter) limits_->counter->setShown(false);
    if (lblSprouts) lblSprouts->setShown(false);
    if (loadProblem) loadProblem->setShown(true);
}

void GameScript::setUpLimits(int level) {
    isFinish = false;
    Board::setUpLimits(level);
    // The fewest way shown is no attempt: nothing runs out.
    if (replay_) hasRotateCount = hasTimeRequire = false;
    limits_->setUp(mode_->countdownWaitsForNotice());
}

void GameScript::update(float /*dt*/) {
    // Without a board there is nothing to rebuild and nothing to win.
    if (!boardBuilt_) return;
    // The solvers run a slice a frame, finished or not: the fewest taps may
    // still be on its way when the level is won.
    stepSolvers();
    watchLongPress();
    readKeys();
    if (isFinish) {
        if (!isComplete) completeGame();
        return;
    }
    // Resets, the passes until the water settles, colouring with the fan stop, and the win test.
    rebuildFlow();
    refreshSprouts();
    limits_->watch();
}

bool GameScript::dialogUp() const {
    for (const Node* d : {dialogComplete, dialgoPause, dialogTutorial, dialogNewFunction, dialogGameOver, dialogShown,
                          dialogSettings})
        if (d && d->isDrawn()) return true;
    return false;
}

void GameScript::readKeys() {
    App& a = app();
    // The dialog on top takes the keys; behind it the board stays as it is.
    if (a.wasPressed(Key::Pause)) {
        if (dialgoPause && dialgoPause->isDrawn() && !(dialogSettings && dialogSettings->isDrawn())) resumeGame();
        else if (!dialogUp()) pauseGame();
        return;
    }
    // Out of moves, undo is the panel's own way back.
    if (a.wasPressed(Key::Undo) && dialogGameOver && dialogGameOver->isDrawn()) undoLastMove();
    if (dialogUp()) return;
    if (a.wasPressed(Key::Undo)) undo();
    if (a.wasPressed(Key::Redo)) redo();
    if (a.wasPressed(Key::Hint)) askHint();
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
    app().audio().play(kTurnSound);
    // With less motion the picture stands where the tile does at once.
    if (app().reducedMotion()) {
        std::erase_if(n.tweens, [](const Tween& t) { return t.property == Tween::Property::Rotation; });
        return;
    }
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
    if (mode_->countdownWaitsForNotice() && hasTimeRequire) limits_->startCountdown();
}

void GameScript::endGame(const char* title, bool byMoves) {
    limits_->showCounter();
    isGameOver = true;
    // The other limit would go on counting behind the panel.
    limits_->cancelCountdown();
    playGameOverSound();
    // The panel ends the level whatever was open: one dialog, one shade.
    closePopup(dialgoPause);
    closePopup(dialogTutorial);
    if (dialogNewFunction) dialogNewFunction->setShown(false);
    if (!dialogGameOver) return;
    setLabel(dialogGameOver->find("title"), title);
    // Out of moves, the last one can be taken back; out of time there is
    // nothing to give back.
    layOutGameOver(*dialogGameOver, byMoves && !history_.empty());
    // A moment to see the board as it was lost before the panel covers it.
    timers().schedule("openGameOver", kGameOverPanelDelay, [this] { openPopup(dialogGameOver); });
}

void GameScript::undoLastMove() {
    if (!isGameOver || !hasRotateCount || rotateCount != 0 || history_.empty()) return;
    timers().cancel("openGameOver");
    closePopup(dialogGameOver);
    isGameOver = false;
    undo();
    // Seconds left on a level with both limits run on from here.
    if (hasTimeRequire && timeRequire > 0) limits_->startCountdown();
}

bool GameScript::saveProgress() {
    Store& store = app().store();
    return store.flush() || store.waiting();
}

void GameScript::completeGame() {
    isComplete = true;
    playWinSound();
    won_ = true;
    hideTapGuide();
    if (tapLesson) tapLesson->setShown(false);
    bloomSprouts();
    isFinish = false;
    limits_->cancelCountdown();
    if (replay_) {
        // The fewest way played out keeps nothing: it was never the player's.
        replay_->finished();
        if (dialogShown)
            setLabel(dialogShown->find("text"), std::to_string(tapsUsed()) + (tapsUsed() == 1 ? " tap" : " taps") +
                                                    " \u2014 the fewest there is");
        // A longer look at the board than after a win: the way is what was asked for.
        timers().schedule("openShown", kBloomSeconds + FewestReplay::kStepSeconds * 2,
                          [this] { openPopup(dialogShown); });
        return;
    }
    // Progress is flushed at once: a win must survive the app being killed.
    // The star goes with it when the fewest taps are known by now.
    wonAt_ = app().clock().unixSeconds();
    countWin(app().store(), hintUsed_);
    const bool saved = keepWin();
    if (dialogComplete) {
        setLabel(dialogComplete->find("title"), mode_->winTitle());
        setLabel(dialogComplete->find("level"), mode_->name());
        timers().schedule("openComplete", kBloomSeconds, [this] { openPopup(dialogComplete); });
    }
    if (lblNotSaved) lblNotSaved->setShown(!saved);
}

WinTally GameScript::tally() const {
    return WinTally{tapsUsed(), fewestDone_ ? fewestTaps_ : -1, hintUsed_, wonAt_};
}

bool GameScript::keepWin() {
    mode_->keepWin(app().store(), tally());
    showTapsOnCompletion();
    // A refused flush (disk full) keeps the win pending for the next one;
    // the player is told rather than shown a win that may not last. One
    // that waits for another copy of the game saves it by itself.
    return saveProgress();
}

void GameScript::bloomSprouts() {
    const bool still = app().reducedMotion();
    for (Soil* t : soilList) {
        if (!t->isEnd || !t->hasWater || t->polutionID != 0 || !t->sproutImg) continue;
        if (still) {
            // With less motion the leaves fade in where they stand.
            if (Node* leaves = t->sproutImg->find("bloom"); leaves && leaves->sprite) {
                Tween fade = bloomTween(Curve::linear());
                fade.property = Tween::Property::Opacity;
                fade.from = Vec3{0, 0, 0};
                fade.to = Vec3{1, 0, 0};
                leaves->scale = Vec3{1, 1, 1};
                leaves->sprite->tint.a = 0;
                leaves->setShown(true);
                leaves->tweens.push_back(std::move(fade));
            }
            continue;
        }
        // The green sprout swells and settles while its leaves open.
        if (Node* fresh = t->sproutImg->find("fresh")) fresh->tweens.push_back(bloomTween(kSwell));
        if (Node* leaves = t->sproutImg->find("bloom")) {
            leaves->scale = Vec3{0, 0, 0};
            leaves->setShown(true);
            leaves->tweens.push_back(bloomTween(kOpen));
        }
    }
}

void GameScript::nextLevel() { mode_->next(app()); }

void GameScript::showFewest() {
    // The same level from its start, its shortest answer played out.
    PlayRequest::current.showFewest = true;
    PlayRequest::current.sawFewest = true;
    app().loadScene("PlayScene");
}

void GameScript::playWinSound() { app().audio().play(kWinSound); }
void GameScript::playGameOverSound() { app().audio().play(kGameOverSound); }
void GameScript::playClickSound() { app().audio().play(kClickSound); }

void GameScript::pauseGame() {
    // Once won there is nothing to hold, and the win must not be covered;
    // once lost the game-over panel is on its way, and two dialogs would
    // lay two shades.
    if (isWon() || isGameOver) return;
    openPopup(dialgoPause);
    if (hasTimeRequire) limits_->cancelCountdown();
}

void GameScript::resumeGame() {
    closePopup(dialgoPause);
    // A clock started behind the completion dialog, or after the moves ran
    // out, would tick on for nothing.
    if (hasTimeRequire && timeRequire > 0 && !isWon() && !isGameOver) limits_->startCountdown();
}

void GameScript::openSettings() {
    if (!dialogSettings) return;
    // Each row shows its setting as it is now.
    if (auto* rows = findComponent<SettingsPanel>(*dialogSettings)) rows->refresh();
    openPopup(dialogSettings);
}

void GameScript::closeSettings() {
    closePopup(dialogSettings);
    // The screen's own switch shows what the settings left.
    checkSoundState();
}

void GameScript::onBack() {
    auto up = [](const Node* n) { return n && n->isDrawn(); };
    // The dialog on top answers: the list runs down the draw order.
    if (up(dialogSettings)) closeSettings();
    else if (up(dialogGameOver)) toLevelScreen();
    else if (up(dialogNewFunction)) closeDialogFunctionAndCountTime();
    else if (up(dialogTutorial)) closeTutorial();
    else if (up(dialgoPause)) resumeGame();
    else if (up(dialogComplete) || up(dialogShown)) toLevelScreen();
    else pauseGame();
}

void GameScript::replay() {
    PlayRequest::current.showFewest = false;
    app().loadScene("PlayScene");
}
void GameScript::toLevelScreen() { mode_->leave(app()); }
void GameScript::toHome() { app().loadScene("MenuScene"); }
void GameScript::editCopy() {
    if (mode_) mode_->editCopy(app());
}
void GameScript::closeTutorial() { closePopup(dialogTutorial); }

void GameScript::checkSoundState() { soundOn = applySoundSetting(app(), buttonSound); }

void GameScript::changeSoundState() { soundOn = toggleSoundSetting(app(), buttonSound); }

std::string GameScript::shareText() {
    if (storeLink.empty()) return "Save the tree, save the world! #tarnwell";
    return "Save the tree, save the world! " + storeLink + "  #tarnwell";
}

void GameScript::shareScreenShot() {
    App& a = app();
    // After a win the share tells how it went and links the level.
    const std::string text = won_ && !replay_ ? mode_->shareText(a.store(), tally()) : shareText();
    if (won_ && !replay_ && !mode_->sharesPicture()) {
        a.share().send(ShareRequest{"", "text/plain", "Tarnwell", text});
        return;
    }
    const std::string path = a.files().dataDir() + "/" + kShareFile;
    a.log().debug("image path " + path);
    ShareRequest request{path, "image/png", "Tarnwell", text};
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

// ---------------------------------------------------------------------------
// The helping hands: undo, locks, the hint and the fewest taps.

void GameScript::hookTiles() {
    pins_.assign(soilList.size(), nullptr);
    tilePaths_.clear();
    for (std::size_t c = 0; c < soilList.size(); ++c) {
        Node& tile = soilList[c]->node();
        tilePaths_.push_back(tile.path());
        if (!tile.button) continue;
        const int cell = static_cast<int>(c);
        // While the fewest way is shown the tiles are its to turn.
        if (replay_) {
            tile.button->onClick = [] {};
            tile.button->onSecondaryClick = [] {};
            continue;
        }
        tile.button->onClick = [this, cell] { tapCell(cell); };
        tile.button->onSecondaryClick = [this, cell] { toggleLock(cell); };
        if (lockPins && turnable(cell)) {
            Node& pin = lockPins->addChild("pin" + std::to_string(c));
            // A ring round the whole tile, dark and light so it reads on
            // every tile and in grey, its padlock in the upper right corner
            // between the channels.
            pin.position = tile.position;
            pin.sprite = Sprite{"lock-pin", {}};
            pin.setShown(false);
            pins_[c] = &pin;
        }
    }
}

bool GameScript::turnable(int cell) const {
    const Soil& s = *soilList[static_cast<std::size_t>(cell)];
    // As the tile's own tap decides: a water source never turns.
    return s.node().isShown() && (s.isEnd || s.soilID != 0);
}

int GameScript::cellOfPath(const std::string& path) const {
    for (std::size_t c = 0; c < tilePaths_.size(); ++c)
        if (tilePaths_[c] == path) return static_cast<int>(c);
    return -1;
}

void GameScript::tapCell(int cell) {
    // Any tile tapped, turned or not, shows the player has found the tap.
    tileTapped_ = true;
    hideTapGuide();
    // A won board stays as it was won: the bloom shows the water where it ran.
    if (isWon()) return;
    if (locked_[static_cast<std::size_t>(cell)]) {
        // Nothing turns and no move goes; the sound says why. The global
        // volume keeps it silent with the sound off.
        app().audio().play(kLockedSound);
        return;
    }
    // A turn of the player's own: the turns undone before are gone for good.
    if (turnCell(cell)) redo_.clear();
}

bool GameScript::turnCell(int cell) {
    Soil& s = *soilList[static_cast<std::size_t>(cell)];
    Turn turn{BoardSnapshot::of(*this), rotateCount, cell};
    const int before = s.turns();
    tapTile(s);
    if (s.turns() == before) return false;  // refused: game over or no move left
    history_.push_back(std::move(turn));
    if (cell == hintCell_) hideHint();
    boardChanged();
    return true;
}

bool GameScript::redo() {
    if (!boardBuilt_ || redo_.empty() || isWon() || isGameOver || replay_) return false;
    const int cell = redo_.back();
    // A tile locked since its turn was undone stays as the player locked it.
    if (locked_[static_cast<std::size_t>(cell)]) {
        app().audio().play(kLockedSound);
        return false;
    }
    if (!turnCell(cell)) return false;
    redo_.pop_back();
    return true;
}

bool GameScript::undo() {
    if (!boardBuilt_ || history_.empty() || isGameOver || isComplete || isFinish || replay_) return false;
    const Turn turn = std::move(history_.back());
    history_.pop_back();
    redo_.push_back(turn.cell);
    // The tiles' turns, the water end tiles keep and the pumps' colours as
    // they were: the next frame's rebuild gives the board as it was then.
    turn.before.applyTo(*this);
    // A picture still turning goes straight to where its tile now stands.
    for (Soil* t : soilList) {
        Node& n = t->node();
        std::erase_if(n.tweens, [](const Tween& tw) { return tw.property == Tween::Property::Rotation; });
        n.rotation = -60.0f * static_cast<float>(t->turns());
    }
    if (hasRotateCount) rotateCount = turn.movesBefore;
    hideHint();
    boardChanged();
    return true;
}

void GameScript::toggleLock(int cell) {
    if (!boardBuilt_ || isWon() || !turnable(cell)) return;
    tileTapped_ = true;
    hideTapGuide();
    auto& locked = locked_[static_cast<std::size_t>(cell)];
    locked = !locked;
    if (Node* pin = pins_.empty() ? nullptr : pins_[static_cast<std::size_t>(cell)]) pin->setShown(locked);
    boardChanged();
}

// A hint on its way was for the board as it stood: ask again for this one.
void GameScript::boardChanged() {
    if (hint_) startHintSolve(true);
}

void GameScript::watchLongPress() {
    const Pointer& p = app().pointer();
    if (p.pressed) {
        pressCell_ = cellOfPath(app().pressedPath());
        pressAt_ = app().time();
    }
    if (pressCell_ < 0) return;
    const float dx = p.x - p.pressX, dy = p.y - p.pressY;
    if (!p.down || p.claimed || dx * dx + dy * dy > kLongPressSlop * kLongPressSlop) {
        pressCell_ = -1;
        return;
    }
    if (app().time() - pressAt_ + 1e-9 < kLongPressSeconds) return;
    // The press becomes the lock: its release turns nothing.
    const int cell = pressCell_;
    pressCell_ = -1;
    app().claimPointer();
    toggleLock(cell);
}

void GameScript::askHint() {
    if (!boardBuilt_ || isComplete || isFinish || replay_) return;
    hintUsed_ = true;
    hideHint();
    if (isGameOver) {
        sayNoHint(kNoWayText);
        return;
    }
    startHintSolve(true);
}

void GameScript::startHintSolve(bool withLocks) {
    solve::SolveRequest request;
    request.level = selectedLevel;
    request.state = BoardSnapshot::of(*this);
    request.movesLeft = hasRotateCount ? rotateCount : -1;
    if (withLocks) request.locked = locked_;
    hintWithLocks_ = withLocks;
    hint_ = std::make_unique<solve::Solver>(std::move(request), hintOptions(fewestAnswer_));
}

solve::SolveOptions GameScript::hintOptions(const std::vector<int>& knownAnswer) {
    solve::SolveOptions options;
    // ... or, with none found by then, a way back to the fewest taps' answer.
    options.knownAnswer = knownAnswer;
    options.branchAndBound = true;
    // Far from any answer the proof that nothing is shorter can take
    // seconds; the player gets the best continuation found by then.
    options.settleAfter = std::chrono::milliseconds(kHintSettleMillis);
    return options;
}

void GameScript::startFewestTaps() {
    solve::SolveRequest request;
    request.level = selectedLevel;
    fewest_ = std::make_unique<solve::Solver>(std::move(request));
}

void GameScript::stepSolvers() {
    // The hint first: the player is waiting for it.
    if (hint_) {
        if (hint_->step(solve::Deadline::in(std::chrono::microseconds(kSolveSliceMicros)))) answerHint();
        return;
    }
    if (fewest_ && fewest_->step(solve::Deadline::in(std::chrono::microseconds(kSolveSliceMicros)))) {
        const solve::SolveResult& r = fewest_->result();
        fewestTaps_ = r.solvable ? r.minTaps : -1;
        fewestAnswer_ = r.taps;
        fewestDone_ = true;
        fewest_.reset();
        if (teachTap_ && !tileTapped_ && !won_ && !fewestAnswer_.empty()) showTapGuide(fewestAnswer_.front());
        // The star is saved as the win was; a refused write is told the same way.
        if (won_ && !replay_ && !keepWin() && lblNotSaved) lblNotSaved->setShown(true);
    }
}

void GameScript::answerHint() {
    const solve::SolveResult r = hint_->result();
    const bool withLocks = hintWithLocks_;
    hint_.reset();
    if (r.solvedAtStart) return;  // the next frame finds the level solved
    if (withLocks && r.solvable && !r.taps.empty()) {
        showHintOn(r.taps.front());
        return;
    }
    if (!withLocks) {
        // The locks are the player's to lift: no hint past them, only why.
        sayNoHint(r.solvable ? kLockedWayText : kNoWayText);
        return;
    }
    if (std::find(locked_.begin(), locked_.end(), true) != locked_.end()) {
        // Would the level be winnable with its tiles free?
        startHintSolve(false);
        return;
    }
    sayNoHint(kNoWayText);
}

void GameScript::showHintOn(int cell) {
    hintCell_ = cell;
    if (hintMark) {
        const Node& tile = soilList[static_cast<std::size_t>(cell)]->node();
        hintMark->position = tile.position;
        hintMark->setShown(true);
    }
    timers().cancel("hideHint");
    timers().schedule("hideHint", kHintSeconds, [this] { hideHint(); });
}

void GameScript::markCell(int cell) {
    if (!hintMark) return;
    if (cell >= 0) hintMark->position = soilList[static_cast<std::size_t>(cell)]->node().position;
    hintMark->setShown(cell >= 0);
}

void GameScript::hideHint() {
    hintCell_ = -1;
    if (hintMark) hintMark->setShown(false);
    timers().cancel("hideHint");
}

void GameScript::sayNoHint(const char* text) {
    if (!hintMessage) return;
    if (Node* l = hintMessage->find("text")) setLabel(l, text);
    hintMessage->setShown(true);
    timers().cancel("hideHintMessage");
    timers().schedule("hideHintMessage", kHintSeconds, [this] {
        if (hintMessage) hintMessage->setShown(false);
    });
}

// ---------------------------------------------------------------------------
// Level 1-1 teaches the tap.

bool GameScript::teachesTap() const { return mode_ && mode_->teachesTap(app().store()); }

void GameScript::showTapLesson() {
    if (!tapLesson) return;
    // The drawn tiles' reach on the screen, a turning tile's corners
    // included, so the words never lie over any of them.
    float top = -kScreenHeight, bottom = kScreenHeight;
    for (const Soil* t : soilList) {
        const Node& n = t->node();
        if (!n.isShown()) continue;
        const float y = worldPosition(n).y, reach = 0.5f * kCellWidth * worldScale(n).y;
        top = std::max(top, y + reach);
        bottom = std::min(bottom, y - reach);
    }
    if (top < bottom) top = bottom = 0;  // no tile drawn at all
    placeTapLesson(*tapLesson, top, bottom);
    tapLesson->setShown(true);
}

void GameScript::showTapGuide(int cell) {
    tapGuideCell_ = cell;
    if (!tapGuide) return;
    tapGuide->position = soilList[static_cast<std::size_t>(cell)]->node().position;
    tapGuide->setShown(true);
    // With less motion the pointer stands still on the tile.
    if (app().reducedMotion()) return;
    // The ring swells as the finger presses in towards the tile.
    if (Node* ring = tapGuide->find("ring"))
        beat(*ring, beatTween(Tween::Property::Scale, {1, 1, 1}, {kTapRingSwell, kTapRingSwell, 1}));
    if (Node* hand = tapGuide->find("hand"))
        beat(*hand, beatTween(Tween::Property::Position, {kTapHandX, kTapHandY, 0},
                              {kTapHandX - kTapHandPress, kTapHandY + kTapHandPress, 0}));
}

void GameScript::hideTapGuide() {
    tapGuideCell_ = -1;
    if (!tapGuide || !tapGuide->isShown()) return;
    tapGuide->setShown(false);
    // Put back at rest: a beat left running would keep the screen drawing.
    for (auto& part : tapGuide->children()) part->tweens.clear();
    if (Node* ring = tapGuide->find("ring")) ring->scale = {1, 1, 1};
    if (Node* hand = tapGuide->find("hand")) hand->position = {kTapHandX, kTapHandY, 0};
}

// The taps line, the star and the mode's line of the completion dialog.
void GameScript::showTapsOnCompletion() {
    const WinTally t = tally();
    setLabel(completeTaps, tapsText(t.taps, t.fewest, t.fewestKnown() && t.hinted));
    if (completeStar) completeStar->setShown(t.star());
    if (completeLine) {
        const std::string line = mode_->winLine(app().store());
        setLabel(completeLine, line);
        completeLine->setShown(!line.empty());
    }
}

}  // namespace tw
