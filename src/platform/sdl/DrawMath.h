#pragma once
// The arithmetic of drawing beyond where nodes sit (platform/Transform.h):
// the letterbox that maps the logical screen onto the window, the size
// written in an SVG file and how a picture is rasterised at a size.
// Kept apart from SDL so the tests can check it without a display.

#include <cstdint>
#include <optional>
#include <string_view>
#include <vector>

#include "platform/Node.h"
#include "platform/Transform.h"

namespace tw {

/// Window pixels along each edge that the game keeps clear of: a phone's
/// notch, rounded corners and gesture bar. Only the backdrop reaches there.
struct Insets {
    float top = 0, right = 0, bottom = 0, left = 0;
    bool operator==(const Insets&) const = default;
};

/// Where the logical screen sits in a window of pixels: uniform scale,
/// centred in the window less its insets.
struct Letterbox {
    float scale = 1;      // pixels per logical unit
    float x = 0, y = 0;   // top-left pixel of the logical screen
    float width = 0, height = 0;  // its size in pixels

    /// Logical (y up, origin at centre) to window pixels (y down).
    Vec3 toPixel(float lx, float ly) const;
    /// Window pixels back to logical units.
    Vec3 toLogical(float px, float py) const;
};
Letterbox letterbox(int pixelWidth, int pixelHeight, const Insets& safe = {});

/// One piece of the backdrop drawn outside the logical screen. Around the
/// screen the window is tiled with mirror images of the backdrop, so the
/// picture runs on across the screen's edges without a seam however tall
/// or wide the window is. `dst` is in window pixels; `src` is the part of
/// the picture shown, in fractions of its width and height, before the
/// flips are applied.
struct MirrorPiece {
    float dstX = 0, dstY = 0, dstW = 0, dstH = 0;
    float srcX = 0, srcY = 0, srcW = 1, srcH = 1;
    bool flipX = false, flipY = false;
};
/// The pieces that cover a window of `outW` x `outH` pixels around the
/// picture at `box` (the picture itself left out), clipped to the window.
std::vector<MirrorPiece> mirrorAround(const Letterbox& box, int outW, int outH);

/// The logical size of a picture as its SVG file states it: the root
/// element's width and height attributes (plain numbers or px), else the
/// viewBox's size. Nothing when neither is readable.
struct SvgSize {
    float width = 0, height = 0;
    bool operator==(const SvgSize&) const = default;
};
std::optional<SvgSize> parseSvgSize(std::string_view svg);

/// How to bake a picture of SVG size `svg` at exactly `width` x `height`
/// pixels. The SVG rasteriser keeps the picture's proportions (it scales by
/// the smaller of the two ratios), so a picture stretched unevenly, like a
/// pool squashed flat, is rasterised at one scale that fills the larger
/// ratio and then resampled to the wanted size. An even scale is rasterised
/// straight away, at whatever size the rasteriser's rounding gives.
struct BakePlan {
    int rasterWidth = 0, rasterHeight = 0;  // asked of the rasteriser
    bool stretch = false;                   // resample to width x height afterwards
};
BakePlan planBake(const SvgSize& svg, int width, int height);

/// The size the SVG rasteriser produces when asked for `width` x `height`:
/// the picture scaled by the smaller ratio, each side rounded up.
SvgSize rasterisedSize(const SvgSize& svg, int width, int height);

/// The scale, along the longer axis, that the scale tweens running on
/// `node` and its parents leave it at; 0 when none runs. A picture or text
/// under a dialog growing in is made once at that size and scaled, frame
/// after frame, from there.
float restingTweenedScale(const Node& node);

}  // namespace tw
