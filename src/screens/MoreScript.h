#pragma once
// The endless screen's controller: one button per difficulty with the
// player's wins and stars at it; a press makes a new puzzle there and
// sends it to the play screen.

#include <array>

#include "platform/Node.h"

namespace tw {

class App;
class ToastMessage;

class MoreScript : public Component {
public:
    static constexpr const char* kClickSound = "click";
    static constexpr int kDifficulties = 4;

    // Set by the layout: per difficulty, the labels of its wins and stars.
    std::array<Node*, kDifficulties> wins{};
    std::array<Node*, kDifficulties> stars{};
    ToastMessage* toast = nullptr;

    /// Writes each difficulty's wins and stars.
    void start() override;

    /// Makes a new puzzle at `difficulty` (0 easy .. 3 expert) from a fresh
    /// seed and opens it.
    void playDifficulty(int difficulty);
    void goToHome();
    void playClickSound();

private:
    App& app() const;
};

}  // namespace tw
