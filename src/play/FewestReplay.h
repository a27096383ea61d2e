#pragma once
// "Show the fewest": a shortest answer played out on the board from the
// level's start, one turn at a time, so the player sees the way they
// missed. It counts for nothing and stores nothing: the play screen keeps
// no win while it is shown.

#include "platform/Node.h"

namespace tw {

class GameScript;

class FewestReplay : public Component {
public:
    /// The caption above the board while the way is shown.
    static constexpr const char* kCaption = "The fewest way";
    /// The glow stands on the tile this long before it turns, and the next
    /// tile's glow follows this long after.
    static constexpr double kMarkSeconds = 0.45;
    static constexpr double kStepSeconds = 0.75;

    GameScript* game = nullptr;

    /// Waits for the fewest answer, then plays it out.
    void update(float dt) override;
    /// The level is won: the way is shown whole.
    void finished() { done_ = true; }
    /// Turns shown so far.
    int turnsShown() const { return static_cast<int>(next_); }

private:
    void markNext();
    void turnNext();

    bool started_ = false;
    bool done_ = false;
    std::size_t next_ = 0;
};

}  // namespace tw
