#pragma once
// The move and time limits as every way of playing runs them: the counter
// above the board, the countdown, and the check that ends the game when the
// last move or second is gone and the level is not won. The play flags
// (PlayState) hold the moves and seconds left; this is the clock and the
// referee around them. A component beside GameScript on the board's node.

#include <functional>
#include <string>

#include "platform/Node.h"

namespace tw {

class Scheduler;

class LevelLimits : public Component {
public:
    /// The counter's label, set by the screen layout.
    Node* counter = nullptr;
    /// Whether the level is won (or its win on the way): nothing runs out then.
    std::function<bool()> won;
    /// A limit ran out: `title` says which, `byMoves` whether it was the moves.
    std::function<void(const char* title, bool byMoves)> ranOut;

    /// Shows the counter for the limits the level has and, unless
    /// `waitForNotice`, starts its seconds.
    void setUp(bool waitForNotice);
    /// Once a frame: the counter, and the game-over checks once a limit is
    /// spent (a moment later, so a win with the last move still counts).
    void watch();

    /// Starts the countdown; never two clocks at once, whoever starts it again.
    void startCountdown();
    void cancelCountdown();
    /// One tick of the countdown.
    void decreaseTime();
    /// Ends the game when the last move is used and the level is not solved.
    void checkGameOverRotate();
    /// Ends the game when the seconds are gone and the level is not solved.
    void checkGameOverTime();
    /// Writes the counter afresh.
    void showCounter();

    /// The counter's text for the limits this level has.
    static std::string counterText();

private:
    Scheduler& timers() const;
};

}  // namespace tw
