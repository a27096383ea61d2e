#pragma once
// The main menu's layout, built in code. Paths the front-end and tests use:
// "menu/play", "menu/sections", "menu/demo", "menu/daily", "menu/more",
// "menu/stats", "menu/header/title",
// "terms/accept", "terms/scroll/content/text" (its child "link" carries the
// terms page's address).

namespace tw {

class App;
class Scene;

/// Registers the screen "MenuScene" with the app.
void registerMenuScene(App& app);
/// Builds the main menu into `scene`; registerMenuScene's builder.
void buildMenuScene(Scene& scene);

}  // namespace tw
