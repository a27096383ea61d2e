#pragma once
// Building blocks the menu screens are laid out with: named sprites, labels
// and buttons, a layout rectangle, a grid, a horizontally scrolling list that
// centres a chosen child, and a transition whose end runs a bound operation.
//
// The logical screen is 720 x 1280, portrait, origin at its centre, y up.

#include <functional>
#include <string>
#include <string_view>

#include "platform/Node.h"

namespace tw {

inline constexpr float kScreenWidth = 720.0f;
inline constexpr float kScreenHeight = 1280.0f;

/// Adds a child showing `sprite` at `at`.
Node& addSprite(Node& parent, const std::string& name, std::string_view sprite, Vec3 at);
/// Adds a child with a text.
Node& addLabel(Node& parent, const std::string& name, const std::string& text, Vec3 at, float size = 40,
               Color color = Color{0.2f, 0.2f, 0.2f, 1});
/// Adds a child button showing `sprite`, with a hit box of `width` x `height`.
Node& addButton(Node& parent, const std::string& name, std::string_view sprite, Vec3 at,
                std::function<void()> onClick, float width = 110, float height = 110);
/// Adds a full-screen picture behind what follows.
Node& addBackground(Node& parent, const std::string& name, std::string_view texture);

/// Where a node sits on the logical screen, following its parents'
/// positions and scales (rotation is left out: nothing here turns).
Vec3 worldPosition(const Node& node);
/// The product of the node's and its parents' scales along x and y.
Vec3 worldScale(const Node& node);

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

/// A horizontally scrolling list: `content` holds the items and slides so
/// that a chosen item comes to the view's centre.
class ScrollView : public Component {
public:
    Node* content = nullptr;
    /// Length of the centring slide; 0 jumps.
    float centringSeconds = 0.35f;
    /// Slides the content so that `item` (a child of the content) ends at
    /// the centre of the view.
    void centerOn(const Node& item);
};

/// A screen transition: when played it shows its node and runs `tween` on
/// it; the layout binds the tween's end to the operation that follows.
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
