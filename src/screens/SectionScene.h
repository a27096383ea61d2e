#pragma once
// The section select's layout, built in code. Paths the front-end and tests
// use: "list/content/section1" to "section4", "home", "sound", "toast"
// (its label "toast/msg").

namespace tw {

class App;
class Scene;

/// Registers the screen "SectionScene" with the app.
void registerSectionScene(App& app);
/// Builds the section select into `scene`; registerSectionScene's builder.
void buildSectionScene(Scene& scene);

}  // namespace tw
