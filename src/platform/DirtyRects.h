#pragma once
// Which parts of the window a frame must redraw: the front-end records the
// copies of each frame, and only where copies appeared, went or changed do
// the pixels differ from the last frame's.

#include <cstdint>
#include <vector>

namespace tw {

/// A rectangle of whole pixels, y down.
struct PixelRect {
    int x = 0, y = 0, w = 0, h = 0;
    bool empty() const { return w <= 0 || h <= 0; }
    bool overlaps(const PixelRect& o) const;
    bool contains(const PixelRect& o) const;
    /// The smallest rectangle holding both.
    PixelRect united(const PixelRect& o) const;
    PixelRect clippedTo(const PixelRect& o) const;
    long long area() const { return empty() ? 0 : static_cast<long long>(w) * h; }
    bool operator==(const PixelRect&) const = default;
};

/// The pixels a picture w x h centred on (cx, cy) and turned by `degrees`
/// can touch, rounded outwards and grown by `margin` for the filter's reach.
PixelRect turnedBounds(float cx, float cy, float w, float h, double degrees, int margin);

/// The pixels a copy of a picture texW x texH into the rectangle (x, y, w,
/// h), mirrored as asked and then turned by `degrees` clockwise about the
/// rectangle's centre, can touch, when only the part `ink` of the picture
/// (in its own pixels) is not transparent: a sprite's transparent margin
/// and a text's empty line space change nothing on screen. Empty when the
/// ink is.
PixelRect inkBounds(float x, float y, float w, float h, int texW, int texH, const PixelRect& ink, double degrees,
                    bool flipX, bool flipY, int margin);

/// Changed areas of one frame inside `bounds`, kept as a few disjoint
/// rectangles: overlapping ones are merged, and when they grow past a share
/// of `bounds` or too many, the whole of it is taken instead.
class DirtyRects {
public:
    explicit DirtyRects(PixelRect bounds) : bounds_(bounds) {}
    void add(PixelRect r);
    void addWhole() { whole_ = true; }
    /// For a copy that comes out differently when clipped: when a
    /// rectangle reaches into `ink` (where it changes pixels) without
    /// holding all of `whole` (the copy's rectangle, transparent parts
    /// too), the copy's whole rectangle is taken in; true when they grew.
    bool takeWholly(const PixelRect& ink, const PixelRect& whole);
    /// True when redrawing everything is as cheap or the only safe choice.
    bool whole() const { return whole_; }
    const std::vector<PixelRect>& rects() const { return rects_; }

private:
    PixelRect bounds_;
    bool whole_ = false;
    std::vector<PixelRect> rects_;
};

}  // namespace tw
