/*
 * Works out which pixels need redrawing. turnedBounds and inkBounds turn placed, rotated images
 * into whole-pixel boxes; add clips such boxes to the bounds and merges them into a list without
 * overlaps. Once the list grows too long or covers too much, whole_ replaces it and further adds
 * do nothing.
 */
#include "platform/DirtyRects.h"

#include <algorithm>
#include <cmath>
#include <tuple>
#include <unordered_map>

namespace tw {

namespace {
// Past these the piecewise redraw saves little and costs its bookkeeping.
constexpr int kMostRects = 12;
constexpr double kLargestShare = 0.6;
}  // namespace

bool PixelRect::overlaps(const PixelRect& o) const {
    // Right and bottom edges are exclusive: boxes spanning 0 to 10 and 10 to 20 do not overlap.
    return !empty() && !o.empty() && x < o.x + o.w && o.x < x + w && y < o.y + o.h && o.y < y + h;
}

bool PixelRect::contains(const PixelRect& o) const {
    return o.x >= x && o.y >= y && o.x + o.w <= x + w && o.y + o.h <= y + h;
}

PixelRect PixelRect::united(const PixelRect& o) const {
    // An empty box still has a corner, which would stretch the result.
    if (empty()) return o;
    if (o.empty()) return *this;
    const int x0 = std::min(x, o.x), y0 = std::min(y, o.y);
    return {x0, y0, std::max(x + w, o.x + o.w) - x0, std::max(y + h, o.y + o.h) - y0};
}

PixelRect PixelRect::clippedTo(const PixelRect& o) const {
    const int x0 = std::max(x, o.x), y0 = std::max(y, o.y);
    const int x1 = std::min(x + w, o.x + o.w), y1 = std::min(y + h, o.y + o.h);
    // Boxes that lie apart give zero sizes, never negative ones.
    return {x0, y0, std::max(0, x1 - x0), std::max(0, y1 - y0)};
}

PixelRect turnedBounds(float cx, float cy, float w, float h, double degrees, int margin) {
    const double r = degrees * 3.14159265358979323846 / 180.0;
    const double c = std::fabs(std::cos(r)), s = std::fabs(std::sin(r));
    // Half extents of the turned box: 40 by 20 at 90 degrees gives 10 and 20.
    const double hw = (w * c + h * s) / 2, hh = (w * s + h * c) / 2;
    // Rounding outwards keeps partly covered edge pixels inside.
    const int x0 = static_cast<int>(std::floor(cx - hw)) - margin, y0 = static_cast<int>(std::floor(cy - hh)) - margin;
    const int x1 = static_cast<int>(std::ceil(cx + hw)) + margin, y1 = static_cast<int>(std::ceil(cy + hh)) + margin;
    return {x0, y0, x1 - x0, y1 - y0};
}

PixelRect inkBounds(float x, float y, float w, float h, int texW, int texH, const PixelRect& ink, double degrees,
                    bool flipX, bool flipY, int margin) {
    if (ink.empty() || texW <= 0 || texH <= 0) return {};
    // The ink in the rectangle's own coordinates, mirrored as the copy is.
    const double sx = static_cast<double>(w) / texW, sy = static_cast<double>(h) / texH;
    double x0 = ink.x * sx, x1 = (ink.x + ink.w) * sx, y0 = ink.y * sy, y1 = (ink.y + ink.h) * sy;
    // Ink from 10 to 30 in a width of 100 becomes 70 to 90. The pair holds both old values before
    // either is overwritten.
    if (flipX) std::tie(x0, x1) = std::make_pair(w - x1, w - x0);
    if (flipY) std::tie(y0, y1) = std::make_pair(h - y1, h - y0);
    // Its centre, turned about the rectangle's (clockwise on a y-down screen).
    const double r = degrees * 3.14159265358979323846 / 180.0;
    // Offset of the ink's centre from the rectangle's: for 10 to 30 in 100 it is -30.
    const double ox = (x0 + x1 - w) / 2, oy = (y0 + y1 - h) / 2;
    const double cx = x + w / 2.0 + ox * std::cos(r) - oy * std::sin(r);
    const double cy = y + h / 2.0 + ox * std::sin(r) + oy * std::cos(r);
    return turnedBounds(static_cast<float>(cx), static_cast<float>(cy), static_cast<float>(x1 - x0),
                        static_cast<float>(y1 - y0), degrees, margin);
}

bool DirtyRects::takeWholly(const PixelRect& ink, const PixelRect& whole) {
    // Stored boxes are clipped, so an unclipped image hanging over the edge could never count as
    // contained.
    const PixelRect inside = whole.clippedTo(bounds_);
    for (const PixelRect& d : rects_)
        if (d.overlaps(ink) && !d.contains(inside)) {
            // add may erase or move the elements being looped over, so the loop must end here.
            add(inside);
            return true;
        }
    return false;
}

void DirtyRects::add(PixelRect r) {
    if (whole_) return;
    r = r.clippedTo(bounds_);
    if (r.empty()) return;
    // Whatever the new one touches is merged into it, which may reach more.
    for (bool merged = true; merged;) {
        // Each merge restarts the scan: erasing invalidates the iterator, and the grown box may
        // reach ones already passed. Every round removes a box, so it ends.
        merged = false;
        for (auto it = rects_.begin(); it != rects_.end(); ++it)
            if (it->overlaps(r)) {
                r = r.united(*it);
                rects_.erase(it);
                merged = true;
                break;
            }
    }
    rects_.push_back(r);
    long long total = 0;
    for (const PixelRect& d : rects_) total += d.area();
    // The sum counts no pixel twice, as the boxes are disjoint. For 100 by 100 bounds, a
    // thirteenth box or more than 6000 pixels gives up the list.
    if (static_cast<int>(rects_.size()) > kMostRects ||
        static_cast<double>(total) > kLargestShare * static_cast<double>(bounds_.area())) {
        whole_ = true;
        rects_.clear();
    }
}

}  // namespace tw
