#pragma once
// The settings screen, opened from the main menu. Paths the front-end and
// tests use: "back", "title", "settings/sound", "settings/motion",
// "settings/theme" (each with its "caption").

namespace tw {

class App;
class Scene;

/// Registers the screen "SettingsScene" with the app.
void registerSettingsScene(App& app);
/// Builds the settings screen into `scene`; registerSettingsScene's builder.
void buildSettingsScene(Scene& scene);

}  // namespace tw
