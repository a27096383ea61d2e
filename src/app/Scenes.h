#pragma once
// Which screens the desktop game has and which one it opens with.

#include <string>

namespace tw {

class App;

/// Registers every screen of the game with the app.
void registerGameScenes(App& app);

/// The screen the game starts on: the menu when there is one; until then
/// the play screen of the saved section (which this sets as current).
std::string startScene(App& app);

}  // namespace tw
