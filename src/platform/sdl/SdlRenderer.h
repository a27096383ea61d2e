#pragma once
// Draws a screen's node tree into an SDL renderer: pictures rasterised from
// their SVG files at the size they appear on screen, labels through
// SDL_ttf, all placed by the letterbox that fits the logical 720x1280
// screen into the window.
//
// A frame is drawn only where it changed. The renderer remembers, for each
// node, how it drew it last time; a node whose copies differ (moved, turned,
// retinted, shown, hidden, another picture or text) marks the pixels it
// covered and covers now, and only those are drawn again, each from the
// copies that reach into them. Everything standing still is a one-to-one
// copy of a picture made once at its size and angle, so drawing part of it
// leaves exactly the pixels drawing all of it would; spinning parts come
// from frames made at a fixed step of angle; what a tween scales or turns
// is drawn from the picture at the size it comes to rest at.

#include <cstdint>
#include <functional>
#include <map>
#include <string>
#include <tuple>
#include <vector>

#include <SDL.h>
#include <SDL_ttf.h>

#include "platform/DirtyRects.h"
#include "platform/SceneManager.h"
#include "platform/Services.h"
#include "platform/sdl/DrawMath.h"
#include "platform/sdl/WorkerPool.h"

namespace tw {

/// One copy of a frame; equal looks put the same pixels in the same place.
struct DrawCopy {
    const Node* node = nullptr;
    std::uint64_t id = 0;  // the picture or text drawn, never reused; 0: a rectangle filled with the colour
    SDL_Texture* texture = nullptr;
    SDL_FRect dst{};
    double angle = 0;  // clockwise, as SDL turns
    int flip = SDL_FLIP_NONE;
    SDL_Color tint{255, 255, 255, 255};
    SDL_BlendMode blend = SDL_BLENDMODE_BLEND;
    bool plain = true;  // one to one: a clip cuts it as drawn whole
    PixelRect bounds;   // every pixel it may change
    PixelRect extent;   // its whole rectangle, transparent parts too
    bool sameLook(const DrawCopy& o) const;
};

class SdlRenderer {
public:
    /// Draws with `renderer`, reading pictures from `artDir`/<name>.svg and
    /// text with the font at `fontPath` (none: labels are not drawn).
    SdlRenderer(SDL_Renderer* renderer, std::string artDir, std::string fontPath, Log& log);
    ~SdlRenderer();
    SdlRenderer(const SdlRenderer&) = delete;
    SdlRenderer& operator=(const SdlRenderer&) = delete;

    /// Draws the screen where it changed since the last frame (nothing but
    /// the bars and the empty play area when `scene` is null). The caller
    /// presents. For a capture, the frame is drawn whole without the nodes
    /// kept out of captures.
    void draw(Scene* scene, bool forCapture = false);

    /// The letterbox for the renderer's current output size and insets.
    Letterbox letterbox() const;
    /// The window's edges the game keeps clear of, in pixels (none by
    /// default); the backdrop still reaches into them.
    void setSafeInsets(const Insets& insets) { safe_ = insets; }
    /// The button drawn in its pressed colour in the next frames, or null.
    void setPressed(Node* node) { pressed_ = node; }

    /// Reads back what has been drawn so far and writes it as a PNG.
    /// Returns false (and logs why) when either step fails.
    bool savePng(const std::string& path);

    /// Makes ready, within about `seconds`, the pictures and texts the
    /// screen holds hidden (a dialog waiting to pop in, a tile's wet look)
    /// at the pose they will show in, so the frame that shows them has
    /// nothing to make; one that would not fit is left for a frame with
    /// more time. True while some remain. For frames with time to spare.
    bool prepare(Scene* scene, double seconds);

    /// Where the last frame changed the window, for a present of just that:
    /// null when it changed as a whole, else the rectangles, maybe none.
    const std::vector<SDL_Rect>* changedRects() const { return whole_ ? nullptr : &changed_; }

    /// The next frame is drawn whole: the window's pixels may have been
    /// lost (exposed, resized), or the textures (dropCaches).
    void invalidate() { drawn_.clear(); }
    void dropCaches();

    /// What the renderer has done so far, for tests and benchmarks.
    struct Counts {
        std::uint64_t picturesMade = 0;  // pictures and texts rasterised
    } counts;

    /// Where the letters of `label` land around its node's origin, in
    /// logical units before the node's scale (y up), wrapped as drawn;
    /// empty without a font. For checking that texts fit their frames.
    struct TextInk {
        float left = 0, right = 0, top = 0, bottom = 0;
    };
    TextInk measureText(const Label& label);

    /// The first readable font of the usual places: the Comfortaa package's
    /// bold face, then a few common fallbacks. Empty when there is none.
    static std::string findFont(const std::string& assetsDir);

private:
    struct Art {
        bool missing = false;
        std::string svg;
        SvgSize size;
        // One opaque colour edge to edge (a shade): drawn as a filled
        // rectangle, which blends far faster than a tinted picture.
        bool solid = false;
        SDL_Color fill{};
    };
    // A picture or text made ready to copy. `id` is never reused, so a
    // remembered copy cannot mistake a new texture for the one it drew.
    struct Made {
        SDL_Texture* texture = nullptr;
        int width = 0, height = 0;
        PixelRect ink;  // where it is not transparent, in its own pixels
        bool opaque = false;
        std::uint64_t id = 0, lastUsed = 0;
        std::size_t bytes = 0;
    };
    // Pictures by (name, width, height, quarter degrees turned); texts by
    // (words, font pixels, wrap pixels, rim pixels).
    using PictureKey = std::tuple<std::string, int, int, int>;
    using TextKey = std::tuple<std::string, int, int, int>;

    void collect(Scene* scene, bool forCapture);
    void addPicture(const std::string& name, const Affine2& world, const Color& tint, const Node& node);
    void addLabel(const Label& label, const Affine2& world, const Node& node);
    void add(const Node& node, const Made* m, SDL_FRect dst, double angle, int flip, const Color& tint);
    DirtyRects changes(const PixelRect& area);
    // Matches this frame's copies to the last frame's node by node, passing
    // those of changed nodes to `changed`; false when the nodes that stayed
    // the same are drawn in another order.
    bool matchNodes(const std::function<void(const DrawCopy&)>& changed);
    // Draws the copies from `from` on that reach into `clip` (the whole area
    // when null), over the layer's pixels when `from` > 0.
    void drawPart(const PixelRect* clip, std::size_t from);
    // The copies the layer holds for this frame, made now if worth it.
    std::size_t layered(int outW, int outH);

    const Art& art(const std::string& name);
    const Made* picture(const std::string& name, const Art& a, int width, int height, int quarter);
    const Made* text(const std::string& words, int px, int wrapPx, int rimPx);
    const Made* adopt(SDL_Surface* surface, std::map<PictureKey, Made>& cache, const PictureKey& key);
    // The quarter degrees under which a picture over the whole area (a
    // backdrop) is kept: made to cover it edge to edge.
    static constexpr int kCover = -1;
    void sweep();
    // Rasterises the large pictures a screen's first frame will make side
    // by side on the pool's threads; picture() takes them from rastered_.
    void rasteriseTogether(Scene* scene, bool forCapture);

    SDL_Renderer* renderer_;
    std::string artDir_;
    Log& log_;
    TTF_Font* font_ = nullptr;
    int fontSize_ = 0;
    Letterbox box_;
    Insets safe_;
    Node* pressed_ = nullptr;
    bool keepsPixels_ = false;  // the software renderer: the window keeps its pixels between presents
    SDL_Texture* canvas_ = nullptr;  // where other renderers draw, to keep them
    int canvasW_ = 0, canvasH_ = 0;

    std::uint64_t frame_ = 0, nextId_ = 1;
    std::size_t cacheBytes_ = 0;
    std::map<std::string, Art> art_;
    std::map<PictureKey, Made> pictures_, texts_;
    // Upright rasters of small pictures (tiles), which come to rest at new
    // angles and spin: another angle is a turn of this, not a new raster.
    struct Upright {
        SDL_Surface* surface = nullptr;
        std::uint64_t lastUsed = 0;
    };
    std::map<std::tuple<std::string, int, int>, Upright> uprights_;
    std::map<std::string, bool> reported_;
    double secondsPerPixel_ = 30e-9;  // what rasterising has cost so far
    // While listing a frame's missing pictures: where they go; textsOnly_
    // while making only its texts.
    std::vector<std::pair<PictureKey, const Art*>>* listing_ = nullptr;
    std::vector<std::pair<PictureKey, const Art*>> textsOnly_;
    std::map<PictureKey, SDL_Surface*> rastered_;  // upright, from the pool
    const Scene* lastScene_ = nullptr;
    WorkerPool pool_;
    bool prepared_ = false;           // nothing hidden is left to make until the screen changes

    std::vector<DrawCopy> copies_, drawn_;  // this frame's and the last frame's
    // The bottom copies that stand still while others above them move,
    // drawn once into a layer the frames then start from.
    SDL_Texture* layer_ = nullptr;
    int layerW_ = 0, layerH_ = 0;
    std::vector<DrawCopy> layerCopies_;
    std::size_t stillBefore_ = 0;
    int drawnW_ = 0, drawnH_ = 0;
    bool whole_ = true;
    std::vector<SDL_Rect> changed_;
};

}  // namespace tw
