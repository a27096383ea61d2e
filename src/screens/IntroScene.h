#pragma once
// The intro story's layout, built in code on the 720 x 1280 logical screen
// (origin at the centre, y up): the dry valley, its smoke, the character,
// the text frame with the story, the effect burst, the spring's water and
// the cover that slides over everything before the level select opens.

namespace tw {

class App;
class Scene;

/// Registers the screen "IntroScene" with the app.
void registerIntroScene(App& app);
/// Builds the intro into `scene`; registerIntroScene's builder.
void buildIntroScene(Scene& scene);

}  // namespace tw
