#pragma once
// Where nodes sit on the logical screen and which one a tap lands on: node
// transforms, world position and scale, hit rectangles and the tap target.
// One copy for the renderer, the web page, the headless driver and the
// layout helpers, so a button is hit where it is drawn.

#include <functional>

#include "platform/Node.h"

namespace tw {

/// The logical screen: 720 x 1280, portrait, origin at its centre, y up.
inline constexpr float kScreenWidth = 720.0f;
inline constexpr float kScreenHeight = 1280.0f;

/// A 2D affine map, x' = a*x + c*y + tx, y' = b*x + d*y + ty, in the y-up
/// logical frame.
struct Affine2 {
    float a = 1, b = 0, c = 0, d = 1, tx = 0, ty = 0;

    /// This map applied after `inner` (parent * child).
    Affine2 operator*(const Affine2& inner) const;
    /// Where the point (x, y) lands.
    Vec3 apply(float x, float y) const;
};

/// The map of a node at `position`, turned by `rotation` degrees
/// counter-clockwise and scaled by `scale`.
Affine2 placed(const Vec3& position, const Vec3& scale, float rotation);

/// A node's own map: translate by position, rotate by rotation degrees
/// counter-clockwise, then scale.
Affine2 localTransform(const Node& node);

/// The node's own map as it will stand once its running tweens have ended
/// (the same as localTransform when it has none).
Affine2 restingTransform(const Node& node);

/// The node's map onto the logical screen: its own after all its parents'.
Affine2 worldTransform(const Node& node);

/// Where a node's origin sits on the logical screen.
Vec3 worldPosition(const Node& node);
/// The product of the node's and its parents' scales along x and y.
Vec3 worldScale(const Node& node);

/// A world map taken apart for a sprite blit: centre, scale along the local
/// axes, and the angle of the local x axis (degrees, counter-clockwise).
/// A mirrored map comes back with a negative scaleY.
struct Placement {
    float x = 0, y = 0;
    float scaleX = 1, scaleY = 1;
    float angle = 0;
};
Placement decompose(const Affine2& world);

/// Visits every drawn node below and including `root` in draw order (depth
/// first, children after their parent) with its world map. A hidden node's
/// subtree is skipped as a whole.
void visitDrawn(Node& root, const std::function<void(Node&, const Affine2&)>& fn);

/// True when the point lies in the button's hit area: the rectangle width x
/// height around the node's world position, scaled by its world scale, or
/// the hexagon inscribed in it. Rotation is ignored on purpose: the tiles
/// are hexagons turning in sixths, which land on the same hexagon, and the
/// area stays on the cell while the picture is still turning.
bool hitAreaContains(const Button& button, const Affine2& world, float lx, float ly);

/// The topmost drawn node whose button has its hit box on and contains the
/// logical point, searching in reverse draw order; null when none does.
Node* findTapTarget(Node& root, float lx, float ly);

}  // namespace tw
