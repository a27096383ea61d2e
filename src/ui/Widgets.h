#pragma once
// Building blocks every screen is laid out with: named sprites, labels and
// buttons, the dialogs' shade and colours, a layout rectangle, a grid, a
// horizontally scrolling list that centres a chosen child, and a transition
// whose end runs a bound operation.
//
// The logical screen (platform/Transform.h) is 720 x 1280, portrait, origin
// at its centre, y up.

#include <functional>
#include <string>
#include <string_view>

#include "platform/Node.h"
#include "platform/Transform.h"

namespace tw {

/// The colours of a dialog panel's title and body text.
inline constexpr Color kPanelTitle{0.36f, 0.22f, 0.1f, 1};
inline constexpr Color kPanelText{0.27f, 0.19f, 0.12f, 1};

/// White writing on a green button, with a dark green rim so it reads on
/// the button's highlight too.
inline constexpr Color kOnGreen{1, 1, 1, 1};
inline constexpr TextOutline kOnGreenOutline{2, {0.12f, 0.3f, 0.08f, 0.9f}, 3, {0.1f, 0.2f, 0.05f, 0.45f}};

/// Adds a child showing `sprite` at `at`.
Node& addSprite(Node& parent, const std::string& name, std::string_view sprite, Vec3 at);
/// Adds a child with a text.
Node& addLabel(Node& parent, const std::string& name, const std::string& text, Vec3 at, float size = 40,
               Color color = Color{0.2f, 0.2f, 0.2f, 1});
/// Adds a child button showing `sprite`, with a hit box of `width` x `height`.
Node& addButton(Node& parent, const std::string& name, std::string_view sprite, Vec3 at,
                std::function<void()> onClick, float width = 110, float height = 110);
/// A label in white on a green button.
Node& addOnGreen(Node& parent, const std::string& name, const std::string& text, Vec3 at, float size);
/// Adds a full-screen picture behind what follows.
Node& addBackground(Node& parent, const std::string& name, std::string_view texture);

/// Adds a half-dark `texture` over the whole screen that takes every tap
/// meant for what lies below it.
Node& addShade(Node& parent, std::string_view texture = "shade");

/// A button's action that plays the owner's click sound before it runs
/// `op` on the owner (a screen's controller).
template <class Owner>
std::function<void()> clicked(Owner& owner, void (Owner::*op)()) {
    return [&owner, op] {
        owner.playClickSound();
        (owner.*op)();
    };
}

/// The size of a text block or scroll content; its anchored position is the
/// node's own position.
class LayoutRect : public Component {
public:
    LayoutRect(float w, float h) : width(w), height(h) {}
    float width, height;
};

/// A rough measure of the height a label needs when wrapped at `width`:
/// an average glyph is half the text size wide, a line 1.25 sizes high.
float preferredTextHeight(const Label& label, float width);

/// Arranges its node's children in rows of `columns` cells, filled left to
/// right from the top, the whole block centred on the node.
class GridLayout : public Component {
public:
    int columns = 5;
    float cellWidth = 130, cellHeight = 130;
    /// Places every child in its cell, in child order.
    void layout();
};

/// A horizontally scrolling list: `content` holds the items side by side.
/// A drag moves the list with the pointer and, on release, it glides to the
/// item nearest the centre (a quick fling goes one item on); the wheel over
/// the list and the left and right keys step one item. A press that drags
/// the list opens nothing.
class ScrollView : public Component {
public:
    /// Pointer travel, in logical units, after which a press is a drag.
    static constexpr float kDragUnits = 12;
    /// Release speed, in logical units a second, that makes a drag a fling.
    static constexpr float kFlingSpeed = 700;

    Node* content = nullptr;
    /// Length of the centring slide; 0 jumps.
    float centringSeconds = 0.35f;
    /// The area around the view's origin where a press takes hold of it.
    float width = kScreenWidth, height = 700;

    /// Slides the content so that `item` (a child of the content) ends at
    /// the centre of the view.
    void centerOn(const Node& item);
    /// Slides `items` on from the item centred last, stopping at the ends.
    void step(int items);
    /// The item centred last, or being slid to.
    int current() const { return current_; }
    /// Follows drags, the wheel and the arrow keys.
    void update(float dt) override;

private:
    int itemCount() const;
    int nearestItem() const;
    bool contains(float x, float y) const;

    int current_ = 0;
    bool held_ = false, dragging_ = false;
    float grabContentX_ = 0, lastX_ = 0, velocity_ = 0;
    int grabbedItem_ = 0;
};

/// A screen transition: when played it shows its node and runs `tween` on
/// it; the layout binds the tween's end to the operation that follows. The
/// screen takes no taps while it runs.
class Transition : public Component {
public:
    Tween tween;
    /// True from play() until the tween has ended.
    bool running() const { return running_; }
    /// Shows the node and starts the tween from its beginning.
    void play();

private:
    bool running_ = false;
};

}  // namespace tw
