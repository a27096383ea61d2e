#pragma once
// The play screen's layout, built in code: the board in the middle, the
// caption, the counter and the buttons above and below it, and the dialogs
// on top. Every node has a name, so the front-end and tests find it by path
// ("hud/pause", "dialogs/pause/resume").

#include <span>
#include <string_view>

namespace tw {

class App;
class Node;
class Scene;

/// Registers the screen "PlayScene" with the app.
void registerPlayScene(App& app);
/// Builds the play screen into `scene`; registerPlayScene's builder.
void buildPlayScene(Scene& scene);

/// Every sprite and texture name the play screen's own layout uses (the
/// tiles bring their own), for the art to follow.
std::span<const std::string_view> playSceneSprites();

/// Arranges the game-over panel's buttons: with the undo of the last move
/// when the moves ran out, without it when the seconds did.
void layOutGameOver(Node& panel, bool withUndo);

/// Sets level 1-1's words in a band free of tiles for a board whose drawn
/// tiles reach from `boardBottom` up to `boardTop` on the logical screen:
/// just under the board when the band above the bottom buttons has room,
/// else between the board and the sprouts line.
void placeTapLesson(Node& words, float boardTop, float boardBottom);

/// Where level 1-1's hand stands from the tile it points at, its fingertip
/// on the tile's centre, and the way it moves when it presses.
inline constexpr float kTapHandX = 48, kTapHandY = -58;
inline constexpr float kTapHandPress = 9;

/// The play screen's backdrop for `section`: each section has its own look.
std::string_view playBackdrop(int section);

/// The sentence shown when the level cannot be played.
inline constexpr std::string_view kLoadProblemText = "Sorry, this level could not be loaded.";

}  // namespace tw
