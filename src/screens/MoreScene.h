#pragma once
// The endless screen's layout, built in code. Paths the front-end and tests
// use: "back", "easy", "medium", "hard", "expert" (each with its "caption",
// "wins" and "stars"), "toast".

namespace tw {

class App;
class Scene;

/// Registers the screen "MoreScene" with the app.
void registerMoreScene(App& app);
/// Builds the endless screen into `scene`; registerMoreScene's builder.
void buildMoreScene(Scene& scene);

}  // namespace tw
