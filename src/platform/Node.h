#pragma once
// The scene tree: named nodes with their own shown flag, a transform, the
// widgets a node may carry and the components that give it behaviour.
//
// Visibility follows one rule everywhere: a node is drawn only when it and
// every node above it are shown, while isShown() reads the node's own flag.

#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace tw {

class Node;
class Scene;

struct Vec3 {
    float x = 0, y = 0, z = 0;
    bool operator==(const Vec3&) const = default;
};

struct Color {
    float r = 1, g = 1, b = 1, a = 1;
    bool operator==(const Color&) const = default;
};

/// A picture from the sprite atlas, chosen by name.
struct Sprite {
    std::string name;
    Color tint;
};

/// A picture that fills a rectangle (backgrounds).
struct Texture {
    std::string name;
    Color tint;
};

/// A line or block of text.
/// A rim drawn around a text's letters so it reads on any picture, and the
/// letters once more a little lower as a drop shadow.
struct TextOutline {
    float width = 0;   // in logical units; 0: no rim
    Color color{0, 0, 0, 1};
    float shadow = 0;  // how far below the text the shadow falls; 0: none
    Color shadowColor{0, 0, 0, 0.5f};
};

struct Label {
    std::string text;
    float size = 40;
    Color color{0.2f, 0.2f, 0.2f, 1};
    /// Width in logical units at which lines wrap between words, each line
    /// centred; 0 breaks lines only at '\n'.
    float wrapWidth = 0;
    TextOutline outline{};
};

/// A tappable area with a click binding.
struct Button {
    std::function<void()> onClick;
    /// The other click: a right click on the desktop (a long press is the
    /// screen's own to watch). None: the other click does nothing here.
    std::function<void()> onSecondaryClick;
    Color defaultColor;
    Color pressedColor{0.85f, 0.85f, 0.85f, 1};
    bool hitBox = true;         // false: taps pass through as if it were not there
    std::string normalSprite;   // picture of the unpressed state
    float width = 100, height = 100;  // hit box size around the node's position
    /// The hit area is the flat-topped hexagon inscribed in the box (corners
    /// at the middle of its left and right sides) instead of the whole box.
    bool hexagon = false;
};

/// A clickable span of a text: the address (or other identifier) it stands
/// for and the area it covers, width x height around its node's position.
/// The text's node or any node below it may carry one.
struct Link {
    std::string id;
    float width = 0, height = 0;
};

/// One end of a tile's channel: a side of the hexagon in the tile's
/// unturned frame (0 up, 1 upper right, 2 lower right, 3 down, 4 lower
/// left, 5 upper left).
struct Opening {
    int side = 0;
};

/// A rotation about the axis facing the viewer from `from` to `to` degrees
/// over `duration` seconds, repeating while enabled. The time into the
/// turn is a double: added up frame by frame in floats it would drift, and
/// a spin stepped in whole display periods would not come back to the same
/// angles each turn.
struct Spin {
    float from = 0, to = -360, duration = 1;
    bool enabled = false;
    double elapsed = 0;
};

/// A keyed curve of cubic Hermite segments, as animation tools draw them.
struct CurveKey {
    float time, value, inTangent, outTangent;
};
struct Curve {
    std::vector<CurveKey> keys;
    /// The curve's value at `t`; clamps to the first and last keys.
    float evaluate(float t) const;
    static Curve linear();
    /// Fast at first, slowing to a stop: 2t - t^2.
    static Curve easeOut();
};

/// Moves a node's position, scale, rotation (degrees, in x of from and
/// to) or its sprite's opacity (in x) from one value to another.
struct Tween {
    enum class Property { Position, Scale, Rotation, Opacity };
    Property property = Property::Scale;
    Vec3 from, to;
    float delay = 0, duration = 0, elapsed = 0;
    Curve curve = Curve::linear();
    std::function<void()> onEnd;  // run once, when the tween has reached its end
    bool done = false;
};

/// Behaviour attached to a node.
class Component {
public:
    virtual ~Component() = default;
    /// Runs once, after the screen that holds the node has been built.
    virtual void start() {}
    /// Runs whenever the node becomes drawn (it and its parents shown).
    virtual void onEnable() {}
    /// Runs whenever the node stops being drawn.
    virtual void onDisable() {}
    /// Runs once per frame while the node is drawn.
    virtual void update(float /*dt*/) {}

    Node& node() const { return *node_; }
    Scene& scene() const;

private:
    friend class Node;
    Node* node_ = nullptr;
};

class Node {
public:
    explicit Node(std::string name = {});
    ~Node();
    Node(const Node&) = delete;
    Node& operator=(const Node&) = delete;

    const std::string& name() const { return name_; }
    void rename(std::string name) { name_ = std::move(name); }
    Node* parent() const { return parent_; }
    /// The screen this node belongs to, or null for a node outside any screen.
    Scene* scene() const;

    /// Adds a new child at the end of the draw order and returns it.
    Node& addChild(std::string name);
    /// Adopts a tree built elsewhere (a template's product) as the last child.
    Node& adopt(std::unique_ptr<Node> child);
    /// Removes and destroys a direct child (and its subtree).
    void removeChild(Node& child);
    /// Moves a direct child to the end of the draw order, over its siblings.
    void raiseChild(Node& child);
    /// The first direct child of that name, or null.
    Node* find(std::string_view childName) const;
    /// Follows names separated by '/' from this node; null when a step is missing.
    Node* findPath(std::string_view path) const;
    const std::vector<std::unique_ptr<Node>>& children() const { return children_; }
    /// The names from the root of the tree down to this node, joined by '/'.
    std::string path() const;

    /// The node's own shown flag.
    bool isShown() const { return shown_; }
    /// Shows or hides this node; components below it hear onEnable/onDisable
    /// when their drawn state changes.
    void setShown(bool shown);
    /// True when this node and all its parents are shown.
    bool isDrawn() const;

    /// False for what the player sees but a picture of the screen leaves
    /// out, with everything below it (a toast about an earlier share).
    bool inCaptures = true;

    Vec3 position;
    Vec3 scale{1, 1, 1};
    float rotation = 0;  // degrees about the viewer's axis, counter-clockwise positive

    std::optional<Sprite> sprite;
    std::optional<Texture> texture;
    std::optional<Label> label;
    std::optional<Button> button;
    std::optional<Link> link;
    std::optional<Opening> opening;
    std::optional<Spin> spin;
    std::vector<Tween> tweens;

    /// Attaches a component; the node owns it.
    template <typename T, typename... Args>
    T& addComponent(Args&&... args) {
        auto owned = std::make_unique<T>(std::forward<Args>(args)...);
        T& ref = *owned;
        attach(std::move(owned));
        return ref;
    }
    /// The first component of type T on this node, or null.
    template <typename T>
    T* getComponent() const {
        for (auto& c : components_)
            if (auto* t = dynamic_cast<T*>(c.get())) return t;
        return nullptr;
    }
    const std::vector<std::unique_ptr<Component>>& components() const { return components_; }

    /// Visits this node and its subtree depth-first in draw order.
    void visit(const std::function<void(Node&)>& fn);

private:
    friend class Scene;
    void attach(std::unique_ptr<Component> component);
    void notifyDrawnChanged(bool drawn);
    bool hasComponentsBelow() const { return componentsBelow_ > 0; }
    void addComponentsBelow(int delta);

    std::string name_;
    Node* parent_ = nullptr;
    Scene* scene_ = nullptr;  // set on a screen's root only
    bool shown_ = true;
    bool removed_ = false;  // taken out of its tree, waiting for the frame to end
    int componentsBelow_ = 0;  // components in this subtree, so show/hide stays cheap
    std::vector<std::unique_ptr<Node>> children_;
    std::vector<std::unique_ptr<Component>> components_;
};

/// Finds the first component of type T in a subtree, depth-first.
template <typename T>
T* findComponent(Node& root) {
    if (auto* t = root.getComponent<T>()) return t;
    for (auto& child : root.children())
        if (auto* t = findComponent<T>(*child)) return t;
    return nullptr;
}

}  // namespace tw
