#include "play/FewestReplay.h"

#include "platform/App.h"
#include "play/GameScript.h"

namespace tw {

void FewestReplay::update(float /*dt*/) {
    if (started_ || !game || !game->hasBoard() || !game->fewestTapsKnown()) return;
    started_ = true;
    // A moment to see the level as it starts before the first turn.
    scene().scheduler().schedule("fewestMark", kStepSeconds, [this] { markNext(); });
}

void FewestReplay::markNext() {
    const std::vector<int>& taps = game->fewestAnswer();
    if (done_ || next_ >= taps.size()) return;
    // The glow first, then the turn: the eye finds the tile before it moves.
    game->markCell(taps[next_]);
    scene().scheduler().schedule("fewestTurn", kMarkSeconds, [this] { turnNext(); });
}

void FewestReplay::turnNext() {
    const std::vector<int>& taps = game->fewestAnswer();
    if (done_ || next_ >= taps.size()) return;
    game->markCell(-1);
    game->tapCell(taps[next_++]);
    scene().scheduler().schedule("fewestMark", kStepSeconds - kMarkSeconds, [this] { markNext(); });
}

}  // namespace tw
