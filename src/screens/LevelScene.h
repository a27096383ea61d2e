#pragma once
// The level select's layout, built in code. Paths the front-end and tests
// use: "grid/level1" to "grid/level30" (each with "number" and "disable"),
// "back", "home", "next", "changeScene", "showScene", "background".

namespace tw {

class App;
class Scene;

/// Registers the screen "LevelScene" with the app.
void registerLevelScene(App& app);
/// Builds the level select into `scene`; registerLevelScene's builder.
void buildLevelScene(Scene& scene);

}  // namespace tw
