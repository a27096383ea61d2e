#include "platform/Transform.h"

#include <cmath>
#include <vector>

namespace tw {

namespace {
constexpr float kPi = 3.14159265358979f;
constexpr float kDegToRad = kPi / 180.0f;
}  // namespace

Affine2 Affine2::operator*(const Affine2& m) const {
    return Affine2{a * m.a + c * m.b,       b * m.a + d * m.b,       a * m.c + c * m.d,
                   b * m.c + d * m.d,       a * m.tx + c * m.ty + tx, b * m.tx + d * m.ty + ty};
}

Vec3 Affine2::apply(float x, float y) const { return Vec3{a * x + c * y + tx, b * x + d * y + ty, 0}; }

Affine2 placed(const Vec3& position, const Vec3& scale, float rotation) {
    float r = rotation * kDegToRad;
    float cs = std::cos(r), sn = std::sin(r);
    // T * R * S: the columns are the rotated axes stretched by the scale.
    return Affine2{cs * scale.x, sn * scale.x, -sn * scale.y, cs * scale.y, position.x, position.y};
}

Affine2 localTransform(const Node& node) { return placed(node.position, node.scale, node.rotation); }

Affine2 restingTransform(const Node& node) {
    Vec3 position = node.position, scale = node.scale;
    float rotation = node.rotation;
    // Each tween's last step, as the frames will take it; a later tween of
    // the same property wins, as it does there.
    for (const Tween& t : node.tweens) {
        const float k = t.curve.evaluate(1.0f);
        const Vec3 v{t.from.x + (t.to.x - t.from.x) * k, t.from.y + (t.to.y - t.from.y) * k,
                     t.from.z + (t.to.z - t.from.z) * k};
        if (t.property == Tween::Property::Position) position = v;
        else if (t.property == Tween::Property::Rotation) rotation = v.x;
        else if (t.property == Tween::Property::Scale) scale = v;
    }
    return placed(position, scale, rotation);
}

Affine2 worldTransform(const Node& node) {
    Affine2 world;
    for (const Node* n = &node; n; n = n->parent()) world = localTransform(*n) * world;
    return world;
}

Vec3 worldPosition(const Node& node) { return worldTransform(node).apply(0, 0); }

Vec3 worldScale(const Node& node) {
    Vec3 s = node.scale;
    for (const Node* up = node.parent(); up; up = up->parent()) {
        s = Vec3{s.x * up->scale.x, s.y * up->scale.y, s.z * up->scale.z};
    }
    return s;
}

Placement decompose(const Affine2& m) {
    Placement p;
    p.x = m.tx;
    p.y = m.ty;
    p.scaleX = std::sqrt(m.a * m.a + m.b * m.b);
    p.scaleY = std::sqrt(m.c * m.c + m.d * m.d);
    p.angle = std::atan2(m.b, m.a) / kDegToRad;
    // A mirrored map turns the y axis the other way round from x; flipping
    // y alone keeps the angle read from the x axis right.
    if (m.a * m.d - m.b * m.c < 0) p.scaleY = -p.scaleY;
    return p;
}

namespace {
void visitDrawnFrom(Node& node, const Affine2& parent, const std::function<void(Node&, const Affine2&)>& fn) {
    if (!node.isShown()) return;
    Affine2 world = parent * localTransform(node);
    fn(node, world);
    for (auto& child : node.children()) visitDrawnFrom(*child, world, fn);
}
}  // namespace

void visitDrawn(Node& root, const std::function<void(Node&, const Affine2&)>& fn) {
    // The root's parents (none for a screen root) decide whether it is drawn
    // at all; below it the own flags are enough.
    if (!root.isDrawn()) return;
    visitDrawnFrom(root, root.parent() ? worldTransform(*root.parent()) : Affine2{}, fn);
}

bool hitAreaContains(const Button& button, const Affine2& world, float lx, float ly) {
    Placement p = decompose(world);
    float halfW = button.width * std::fabs(p.scaleX) / 2;
    float halfH = button.height * std::fabs(p.scaleY) / 2;
    float dx = std::fabs(lx - p.x), dy = std::fabs(ly - p.y);
    if (dx > halfW || dy > halfH) return false;
    if (!button.hexagon) return true;
    // The slanted sides run from the corner (halfW, 0) to (halfW / 2, halfH).
    return halfH <= 0 || dx <= halfW - halfW / 2 * dy / halfH;
}

Node* findTapTarget(Node& root, float lx, float ly) {
    struct Candidate {
        Node* node;
        Affine2 world;
    };
    std::vector<Candidate> buttons;
    visitDrawn(root, [&](Node& n, const Affine2& world) {
        if (n.button && n.button->hitBox) buttons.push_back({&n, world});
    });
    for (auto it = buttons.rbegin(); it != buttons.rend(); ++it)
        if (hitAreaContains(*it->node->button, it->world, lx, ly)) return it->node;
    return nullptr;
}

}  // namespace tw
