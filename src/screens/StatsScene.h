#pragma once
// The statistics screen's layout, built in code. Paths the front-end and
// tests use: "back", and below "panel": "sections/section1" to "section4",
// "daily/played", "daily/won", "daily/streak", "daily/best",
// "endless/easy" to "endless/expert" and "noHint". Each column holds its
// figure "value", its "caption" and, where stars are counted, "stars".

namespace tw {

class App;
class Scene;

/// Registers the screen "StatsScene" with the app.
void registerStatsScene(App& app);
/// Builds the statistics screen into `scene`; registerStatsScene's builder.
void buildStatsScene(Scene& scene);

}  // namespace tw
