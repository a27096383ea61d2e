#pragma once
// The level editor's layout, built in code. Paths the front-end and tests
// use: "back"; "editor/board/cell0".."cell34" (each with its "tile");
// "palette/item0".. in design::palette()'s order; "controls/undo", "redo",
// "limit", "suggest", "scramble", "band"; "panel/verdict", "panel/figures".

namespace tw {

class App;
class Scene;

/// Registers the screen "EditorScene" with the app.
void registerEditorScene(App& app);
/// Builds the editor into `scene`; registerEditorScene's builder.
void buildEditorScene(Scene& scene);

}  // namespace tw
