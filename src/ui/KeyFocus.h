#pragma once
// Play without a pointer: a ring round the button (or the link in a text)
// that has the focus, moved by Tab, Shift+Tab and the arrows and pressed by
// Enter or Space. The ring shows once a key is used and goes with the next
// tap. A region of the screen with a focus of its own (the board) is one
// stop among the buttons.

#include <optional>
#include <vector>

#include "platform/App.h"
#include "platform/Node.h"

namespace tw {

/// The direction a key moves a focus in, degrees counter-clockwise from the
/// right, and how far to either side of it a target may lie.
struct FocusMove {
    float angle = 0, halfWidth = 45;
};
/// The arrows (a quarter each way) and the six sides of a board cell (a
/// sixth each way); none for other keys.
std::optional<FocusMove> focusMove(Key key);

/// Of `points`, the one nearest to points[from] in the direction of
/// `move`: less than its half width to either side, or exactly on its
/// clockwise edge, so neighbouring directions never share a point. -1 when
/// there is none.
int nearestInDirection(const std::vector<Vec3>& points, int from, FocusMove move);

class KeyFocus : public Component {
public:
    /// The ring round the focused button: four edges of one picture, each
    /// shortened along its length only, so the line keeps its width. The
    /// picture is longer than any button is wide: drawn at no more than
    /// its own size, it stays sharp.
    static constexpr const char* kEdgeSprite = "focus-edge";
    static constexpr float kEdgeLength = 640;
    /// The ring shows: a key was used since the last tap. One for the whole
    /// run, so a player on the keyboard keeps the ring from screen to screen.
    static bool keyboardInUse;

    /// The region with a focus of its own: its buttons are no stops, it is
    /// one, where its node stands. Null: none.
    Node* grid = nullptr;

    /// True while the focus is on the grid and the keys act there: the ring
    /// shows, and this frame's key did more than show it.
    bool gridActs() const { return onGrid_ && keyboardInUse && !justShown_; }
    /// True while the focus is on the grid, shown or not.
    bool onGrid() const { return onGrid_; }
    /// The button with the focus, if any (not the grid).
    Node* focused() const;

    void start() override;
    /// Follows the keys and puts the ring where the focus is.
    void update(float dt) override;

private:
    struct Stop {
        Node* node;  // null: the grid
        Vec3 at;
        float area;
    };
    std::vector<Stop> stops();
    void moveTo(const Stop& stop);
    void placeRing();

    // The focused button; compared with the screen's buttons each frame
    // before it is used, so one removed since is never touched.
    Node* focus_ = nullptr;
    bool onGrid_ = false;
    bool justShown_ = false;
    Node* ring_ = nullptr;
};

/// Gives a screen its keyboard focus: the component on its root, the ring
/// over everything else. Every screen gets one (SceneManager::addToEveryScene).
void addKeyFocus(Scene& scene);

}  // namespace tw
