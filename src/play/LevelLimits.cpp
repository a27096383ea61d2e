#include "play/LevelLimits.h"

#include "board/PlayState.h"
#include "platform/App.h"

namespace tw {

Scheduler& LevelLimits::timers() const { return scene().scheduler(); }

void LevelLimits::setUp(bool waitForNotice) {
    if (counter) counter->setShown(PlayState::hasRotateCount || PlayState::hasTimeRequire);
    if (PlayState::hasTimeRequire && !waitForNotice) startCountdown();
}

void LevelLimits::watch() {
    if (PlayState::hasRotateCount || PlayState::hasTimeRequire) showCounter();
    if (PlayState::hasRotateCount && PlayState::rotateCount <= 0)
        timers().schedule("checkGameOverRotate", 0.1, [this] { checkGameOverRotate(); });
    if (PlayState::hasTimeRequire && PlayState::timeRequire <= 0)
        timers().schedule("checkGameOverTime", 0.1, [this] { checkGameOverTime(); });
}

std::string LevelLimits::counterText() {
    const std::string moves = "Moves: " + std::to_string(PlayState::rotateCount);
    const std::string time = "Time: " + std::to_string(PlayState::timeRequire) + "s";
    // A level with both limits shows both: either one ends the game.
    if (PlayState::hasRotateCount && PlayState::hasTimeRequire) return moves + "  " + time;
    return PlayState::hasTimeRequire ? time : moves;
}

void LevelLimits::showCounter() {
    if (!counter) return;
    if (!counter->label) counter->label = Label{};
    counter->label->text = counterText();
}

void LevelLimits::startCountdown() {
    cancelCountdown();
    timers().scheduleRepeating("decreaseTime", 1.0, 1.0, [this] { decreaseTime(); });
}

void LevelLimits::cancelCountdown() { timers().cancel("decreaseTime"); }

void LevelLimits::decreaseTime() {
    --PlayState::timeRequire;
    showCounter();
    if (PlayState::timeRequire == 0) cancelCountdown();
}

// A level solved with its last move or second is not lost, nor is one whose
// win is being shown: completion clears isFinish for a frame, and a check
// scheduled before the win may run in it.
void LevelLimits::checkGameOverRotate() {
    if (PlayState::isGameOver || PlayState::rotateCount != 0 || (won && won())) return;
    if (ranOut) ranOut("Out of moves", true);
}

void LevelLimits::checkGameOverTime() {
    if (PlayState::isGameOver || PlayState::timeRequire != 0 || (won && won())) return;
    if (ranOut) ranOut("Out of time", false);
}

}  // namespace tw
