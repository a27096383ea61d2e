#pragma once
// Which screens the game has, which one it opens with, and what the back
// key means on each. Shared by the desktop game and the headless driver, so
// both run exactly the same screens.

#include <string>

namespace tw {

class App;

/// Registers every screen of the game with the app.
void registerGameScenes(App& app);

/// The screen the game starts on: the main menu when there is one; without
/// it the play screen of the saved section (which this sets as current).
std::string startScene(App& app);

/// The back key (Escape on the desktop): pauses or resumes the play screen,
/// goes one screen back from the level and section selects, and does
/// nothing on the menu and the intro.
void goBack(App& app);

/// Shows `text` in the current screen's toast, if the screen has one;
/// otherwise only logs it.
void showToast(App& app, const std::string& text);

}  // namespace tw
