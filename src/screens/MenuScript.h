#pragma once
// The main menu's controller: applies the stored sound setting and opens
// the ways into the game.

#include <string>

#include "platform/Node.h"

namespace tw {

class App;
class ToastMessage;

class MenuScript : public Component {
public:
    static constexpr const char* kClickSound = "click";

    static constexpr const char* kNotSavingText = "Progress can't be saved here";
    static constexpr const char* kSetAsideText =
        "Your saved progress was damaged and has been set aside; a new one was started";

    /// The sound setting as read when the menu opened: 1 on, 0 off.
    int soundOn = 1;
    ToastMessage* toast = nullptr;
    /// Whether this run has told the player that nothing is being saved.
    static bool toldNotSaving;
    /// Whether this run has told the player that the saved progress was
    /// damaged and set aside.
    static bool toldSetAside;
    /// A message for the menu to show when it next starts (a puzzle link
    /// that could not be opened), then forget.
    static std::string startMessage;

    /// Applies the sound setting and shows the start message if there is
    /// one; else, the first time in a run, says so when the store cannot
    /// keep anything, or else when it had to start afresh.
    void start() override;

    /// Reads "soundOn" and sets the master volume from it; anything but 0 is on.
    void checkSoundState();
    /// The intro until it has been seen once, the level select afterwards.
    void playLastLevel();
    void openSectionScene();
    /// Straight into the play screen on the stored section, at its first
    /// open level not yet won (the last one when all are won).
    void playDemo();
    /// The day's puzzle and the calendar of the days before.
    void openDaily();
    /// New puzzles made on the spot, at a chosen difficulty.
    void openMore();
    void openStats();
    void openSettings();
    void openEditor();
    void playClickSound();
    /// Ends the game, where the platform lets it.
    void quitGame();

private:
    App& app() const;
};

}  // namespace tw
