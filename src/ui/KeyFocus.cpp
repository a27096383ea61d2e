#include "ui/KeyFocus.h"

#include <algorithm>
#include <cmath>

#include "platform/SceneManager.h"
#include "platform/Transform.h"
#include "ui/Widgets.h"

namespace tw {

bool KeyFocus::keyboardInUse = false;

std::optional<FocusMove> focusMove(Key key) {
    switch (key) {
    case Key::Right: return FocusMove{0, 45};
    case Key::Up: return FocusMove{90, 45};
    case Key::Left: return FocusMove{180, 45};
    case Key::Down: return FocusMove{270, 45};
    // Side k of a cell faces 90 - 60k degrees.
    case Key::Side0: return FocusMove{90, 30};
    case Key::Side1: return FocusMove{30, 30};
    case Key::Side2: return FocusMove{-30, 30};
    case Key::Side3: return FocusMove{-90, 30};
    case Key::Side4: return FocusMove{-150, 30};
    case Key::Side5: return FocusMove{150, 30};
    default: return std::nullopt;
    }
}

int nearestInDirection(const std::vector<Vec3>& points, int from, FocusMove move) {
    const Vec3 a = points[static_cast<std::size_t>(from)];
    int best = -1;
    float bestDistance = 0;
    for (std::size_t i = 0; i < points.size(); ++i) {
        const float dx = points[i].x - a.x, dy = points[i].y - a.y;
        if (static_cast<int>(i) == from || (dx == 0 && dy == 0)) continue;
        float off = std::atan2(dy, dx) * 180.0f / 3.14159265f - move.angle;
        while (off <= -180) off += 360;
        while (off > 180) off -= 360;
        if (off < -move.halfWidth || off >= move.halfWidth) continue;
        // The nearest: with areas a sixth of a turn wide (the hexagon's
        // sides) it is nearer than where it starts from to any point lying
        // that way, so steps towards a point always close in on it and
        // every point can be reached from every other.
        const float d = std::hypot(dx, dy);
        if (best < 0 || d < bestDistance) {
            best = static_cast<int>(i);
            bestDistance = d;
        }
    }
    return best;
}

namespace {

bool inside(const Node& n, const Node* within) {
    for (const Node* p = &n; p; p = p->parent())
        if (p == within) return true;
    return false;
}

// A button a pointer could press at its middle: drawn, on the screen, with
// something to do, and not under a dialog's shade or another button.
bool pressable(Node& root, Node& n, Vec3 at) {
    if (!n.button || !n.button->onClick || !n.button->hitBox) return false;
    if (std::fabs(at.x) > kScreenWidth / 2 || std::fabs(at.y) > kScreenHeight / 2) return false;
    return findTapTarget(root, at.x, at.y) == &n;
}

// A link in a text a pointer could open: nothing over it takes the tap but
// the shade of its own dialog.
bool openable(Node& root, Node& n, Vec3 at) {
    if (!n.link || n.link->id.empty()) return false;
    if (std::fabs(at.x) > kScreenWidth / 2 || std::fabs(at.y) > kScreenHeight / 2) return false;
    const Node* over = findTapTarget(root, at.x, at.y);
    return !over || (over->parent() && inside(n, over->parent()) && !over->button->onClick);
}

// The keys that move or press the focus; the first of them only shows it.
constexpr Key kFocusKeys[] = {Key::Next,  Key::Previous, Key::Left,  Key::Right, Key::Up,    Key::Down,
                              Key::Press, Key::Lock,     Key::Side0, Key::Side1, Key::Side2, Key::Side3,
                              Key::Side4, Key::Side5};

}  // namespace

Node* KeyFocus::focused() const { return onGrid_ ? nullptr : focus_; }

void KeyFocus::start() {
    ring_ = &node().addChild("keyFocus");
    for (const char* edge : {"top", "bottom", "left", "right"}) addSprite(*ring_, edge, kEdgeSprite, {});
    ring_->setShown(false);
}

std::vector<KeyFocus::Stop> KeyFocus::stops() {
    Node& root = node();
    std::vector<Stop> out;
    bool gridFound = false;
    visitDrawn(root, [&](Node& n, const Affine2& world) {
        const Vec3 at = world.apply(0, 0);
        if (openable(root, n, at)) {
            const Vec3 size = worldScale(n);
            out.push_back({&n, at, std::fabs(n.link->width * size.x * n.link->height * size.y)});
            return;
        }
        if (!n.button) return;
        if (grid && inside(n, grid)) {
            // One tile a pointer could reach makes the board a stop.
            if (!gridFound && pressable(root, n, at)) {
                gridFound = true;
                out.push_back({nullptr, worldPosition(*grid), 0});
            }
            return;
        }
        if (!pressable(root, n, at)) return;
        const Vec3 size = worldScale(n);
        out.push_back({&n, at, std::fabs(n.button->width * size.x * n.button->height * size.y)});
    });
    // Reading order: rows from the top, each from the left.
    std::sort(out.begin(), out.end(), [](const Stop& a, const Stop& b) {
        const long rowA = std::lround(-a.at.y / 40), rowB = std::lround(-b.at.y / 40);
        return rowA != rowB ? rowA < rowB : a.at.x < b.at.x;
    });
    return out;
}

void KeyFocus::moveTo(const Stop& stop) {
    onGrid_ = stop.node == nullptr;
    focus_ = stop.node;
}

void KeyFocus::update(float /*dt*/) {
    App& app = scene().app();
    justShown_ = false;
    if (app.pointer().pressed) keyboardInUse = false;
    const bool focusKey =
        std::any_of(std::begin(kFocusKeys), std::end(kFocusKeys), [&](Key k) { return app.wasPressed(k); });
    if (focusKey && !keyboardInUse) {
        keyboardInUse = true;
        justShown_ = true;
    }
    if (!keyboardInUse) {
        ring_->setShown(false);
        return;
    }
    const std::vector<Stop> all = stops();
    auto current = std::find_if(all.begin(), all.end(), [&](const Stop& s) {
        return onGrid_ ? s.node == nullptr : s.node && s.node == focus_;
    });
    if (current == all.end() && !all.empty()) {
        // The focus is gone (a dialog opened over it, or closed with it):
        // to the board where there is one, else to the biggest button,
        // which is each dialog's way on.
        auto board = std::find_if(all.begin(), all.end(), [](const Stop& s) { return s.node == nullptr; });
        current = board != all.end() ? board : std::max_element(all.begin(), all.end(), [](const Stop& a, const Stop& b) {
            return a.area < b.area;
        });
        moveTo(*current);
    }
    if (current != all.end() && !justShown_) {
        const std::size_t at = static_cast<std::size_t>(current - all.begin());
        std::size_t to = at;
        if (app.wasPressed(Key::Next)) to = (at + 1) % all.size();
        if (app.wasPressed(Key::Previous)) to = (at + all.size() - 1) % all.size();
        // On the board the arrows are the board's.
        if (!onGrid_) {
            for (Key k : {Key::Left, Key::Right, Key::Up, Key::Down}) {
                if (!app.wasPressed(k)) continue;
                std::vector<Vec3> points;
                for (const Stop& s : all) points.push_back(s.at);
                const int next = nearestInDirection(points, static_cast<int>(to), *focusMove(k));
                if (next >= 0) to = static_cast<std::size_t>(next);
            }
        }
        if (to != at) moveTo(all[to]);
        else if (app.wasPressed(Key::Press) && current->node && current->node->link)
            app.browser().open(current->node->link->id);
        else if (app.wasPressed(Key::Press) && current->node) app.tap(*current->node);
    }
    placeRing();
}

void KeyFocus::placeRing() {
    Node* n = focused();
    ring_->setShown(n != nullptr && n->isDrawn());
    if (!n) return;
    // Round the hit box and the button's caption, a little outside both,
    // so the ring never runs through the words.
    const Vec3 at = worldPosition(*n), size = worldScale(*n);
    const float boxW = n->link ? n->link->width : n->button->width, boxH = n->link ? n->link->height : n->button->height;
    float left = at.x - std::fabs(boxW * size.x) / 2, right = at.x + std::fabs(boxW * size.x) / 2;
    float bottom = at.y - std::fabs(boxH * size.y) / 2, top = at.y + std::fabs(boxH * size.y) / 2;
    for (const auto& child : n->children()) {
        if (!child->label || !child->isShown() || child->label->text.empty()) continue;
        // As a label is laid out: the font's glyphs some 0.6 of their size wide,
        // a line 1.25 sizes high.
        const Label& l = *child->label;
        const Vec3 c = worldPosition(*child), s = worldScale(*child);
        const float halfW = 0.3f * l.size * static_cast<float>(l.text.size()) * std::fabs(s.x);
        const float halfH = 0.625f * l.size * std::fabs(s.y);
        left = std::min(left, c.x - halfW);
        right = std::max(right, c.x + halfW);
        bottom = std::min(bottom, c.y - halfH);
        top = std::max(top, c.y + halfH);
    }
    constexpr float kMargin = 8;
    const float w = right - left + 2 * kMargin, h = top - bottom + 2 * kMargin;
    ring_->position = Vec3{(left + right) / 2, (bottom + top) / 2, 0};
    auto place = [&](const char* edge, Vec3 to, float length, float rotation) {
        Node& e = *ring_->find(edge);
        e.position = to;
        e.rotation = rotation;
        e.scale = Vec3{length / kEdgeLength, 1, 1};
    };
    place("top", {0, h / 2, 0}, w, 0);
    place("bottom", {0, -h / 2, 0}, w, 0);
    // The sides reach over the corners, which the top and bottom leave open.
    place("left", {-w / 2, 0, 0}, h + 14, 90);
    place("right", {w / 2, 0, 0}, h + 14, 90);
    // Over whatever opened since.
    node().raiseChild(*ring_);
}

void addKeyFocus(Scene& scene) { scene.root().addComponent<KeyFocus>(); }

}  // namespace tw
