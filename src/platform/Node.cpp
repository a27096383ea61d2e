/*
 * Keeps a tree in which each node owns its children and points back at its parent, so scene, path
 * and drawn state are worked out by walking up. A count of the components in each subtree is kept
 * up to date along that same path. Showing, hiding, adopting or removing a node uses it to skip
 * branches where no component would hear onEnable or onDisable.
 */
#include "platform/Node.h"

#include <algorithm>

#include "platform/SceneManager.h"

namespace tw {

// Usable only after attach() has set node_ and while the tree's root has a scene; a component's
// constructor is too early.
Scene& Component::scene() const { return *node_->scene(); }

Node::Node(std::string name) : name_(std::move(name)) {}

Node::~Node() = default;

Scene* Node::scene() const {
    const Node* n = this;
    while (n->parent_) n = n->parent_;
    return n->scene_;
}

Node& Node::addChild(std::string childName) { return adopt(std::make_unique<Node>(std::move(childName))); }

Node& Node::adopt(std::unique_ptr<Node> child) {
    child->parent_ = this;
    // The child's count already covers its whole subtree, so one addition per ancestor is enough.
    addComponentsBelow(child->componentsBelow_);
    children_.push_back(std::move(child));
    Node& added = *children_.back();
    if (added.hasComponentsBelow() && isDrawn() && added.shown_) added.notifyDrawnChanged(true);
    return added;
}

void Node::raiseChild(Node& child) {
    auto it = std::find_if(children_.begin(), children_.end(), [&](const auto& c) { return c.get() == &child; });
    // Raising a in a, b, c gives b, c, a; the siblings keep their order.
    if (it != children_.end()) std::rotate(it, it + 1, children_.end());
}

void Node::removeChild(Node& child) {
    auto it = std::find_if(children_.begin(), children_.end(), [&](const auto& c) { return c.get() == &child; });
    if (it == children_.end()) return;
    // Read before unlinking, since the answer depends on the ancestors.
    bool wasDrawn = child.isDrawn();
    std::unique_ptr<Node> owned = std::move(*it);
    children_.erase(it);
    addComponentsBelow(-owned->componentsBelow_);
    owned->parent_ = nullptr;
    // Without this mark a detached node, now parentless, would still count as drawn.
    owned->removed_ = true;
    if (wasDrawn && owned->hasComponentsBelow()) owned->notifyDrawnChanged(false);
    // The scene takes ownership here; in a tree without one, the node is destroyed on return.
    if (Scene* s = scene()) {
        s->bury(std::move(owned));
    }
}

Node* Node::find(std::string_view childName) const {
    for (auto& c : children_)
        if (c->name_ == childName) return c.get();
    return nullptr;
}

// An empty path gives this node itself, and a trailing slash changes nothing.
Node* Node::findPath(std::string_view path) const {
    const Node* n = this;
    while (!path.empty()) {
        std::size_t slash = path.find('/');
        std::string_view step = path.substr(0, slash);
        n = n->find(step);
        if (!n) return nullptr;
        path = slash == std::string_view::npos ? std::string_view{} : path.substr(slash + 1);
    }
    return const_cast<Node*>(n);
}

std::string Node::path() const {
    if (!parent_) return name_;
    return parent_->path() + "/" + name_;
}

bool Node::isDrawn() const {
    const Node* n = this;
    for (;;) {
        if (!n->shown_) return false;
        if (!n->parent_) return !n->removed_;
        n = n->parent_;
    }
}

void Node::setShown(bool shown) {
    if (shown_ == shown) return;
    // Only subtrees that hold components need to hear about it; tiles flip
    // their parts on and off many times a frame.
    if (!hasComponentsBelow()) {
        shown_ = shown;
        return;
    }
    bool parentDrawn = !parent_ || parent_->isDrawn();
    shown_ = shown;
    if (parentDrawn) notifyDrawnChanged(shown);
}

void Node::notifyDrawnChanged(bool drawn) {
    for (auto& c : components_) {
        if (drawn) c->onEnable();
        else c->onDisable();
    }
    // A child hidden by its own flag was not drawn before either, so its branch has no change to
    // hear.
    for (auto& child : children_)
        if (child->shown_ && child->hasComponentsBelow()) child->notifyDrawnChanged(drawn);
}

void Node::addComponentsBelow(int delta) {
    for (Node* n = this; n; n = n->parent_) n->componentsBelow_ += delta;
}

void Node::attach(std::unique_ptr<Component> component) {
    component->node_ = this;
    components_.push_back(std::move(component));
    addComponentsBelow(1);
}

void Node::visit(const std::function<void(Node&)>& fn) {
    fn(*this);
    // Index loop: a visitor may add children.
    for (std::size_t i = 0; i < children_.size(); ++i) children_[i]->visit(fn);
}

float Curve::evaluate(float t) const {
    if (keys.empty()) return t;
    if (t <= keys.front().time) return keys.front().value;
    if (t >= keys.back().time) return keys.back().value;
    for (std::size_t i = 0; i + 1 < keys.size(); ++i) {
        const CurveKey& a = keys[i];
        const CurveKey& b = keys[i + 1];
        // Of two keys at the same time, the earlier one gives the value at exactly that time.
        if (t > b.time) continue;
        float dt = b.time - a.time;
        if (dt <= 0) return b.value;
        float s = (t - a.time) / dt;
        float s2 = s * s, s3 = s2 * s;
        float h00 = 2 * s3 - 3 * s2 + 1, h10 = s3 - 2 * s2 + s;
        float h01 = -2 * s3 + 3 * s2, h11 = s3 - s2;
        // Tangents are slopes per unit of time, so dt scales them to the segment. For easeOut at
        // 0.5: 0.125 * 2 + 0.5 * 1 = 0.75.
        return h00 * a.value + h10 * dt * a.outTangent + h01 * b.value + h11 * dt * b.inTangent;
    }
    return keys.back().value;
}

Curve Curve::linear() { return Curve{{{0, 0, 1, 1}, {1, 1, 1, 1}}}; }

Curve Curve::easeOut() { return Curve{{{0, 0, 2, 2}, {1, 1, 0, 0}}}; }

}  // namespace tw
