#pragma once
// The main menu's controller: applies the stored sound setting and opens
// the ways into the game.

#include "platform/Node.h"

namespace tw {

class App;

class MenuScript : public Component {
public:
    static constexpr const char* kClickSound = "click";

    /// The sound setting as read when the menu opened: 1 on, 0 off.
    int soundOn = 1;

    /// Applies the sound setting.
    void start() override;

    /// Reads "soundOn" and sets the master volume from it; anything but 0 is on.
    void checkSoundState();
    /// The intro until it has been seen once, the level select afterwards.
    void playLastLevel();
    void openSectionScene();
    /// Straight into the play screen on the stored section, at its first
    /// open level not yet won (the last one when all are won).
    void playDemo();
    void playClickSound();

private:
    App& app() const;
};

}  // namespace tw
