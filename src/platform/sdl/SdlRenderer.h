#pragma once
// Draws a screen's node tree into an SDL renderer: sprites and backgrounds
// rasterised from their SVG files at the size they appear on screen, labels
// through SDL_ttf, all placed by the letterbox that fits the logical
// 720x1280 screen into the window.

#include <cstdint>
#include <map>
#include <set>
#include <string>
#include <tuple>
#include <utility>
#include <vector>

#include <SDL.h>
#include <SDL_ttf.h>

#include "platform/SceneManager.h"
#include "platform/Services.h"
#include "platform/sdl/DrawMath.h"

namespace tw {

class SdlRenderer {
public:
    /// Draws with `renderer`, reading pictures from `artDir`/<name>.svg and
    /// text with the font at `fontPath` (none: labels are not drawn).
    SdlRenderer(SDL_Renderer* renderer, std::string artDir, std::string fontPath, Log& log);
    ~SdlRenderer();
    SdlRenderer(const SdlRenderer&) = delete;
    SdlRenderer& operator=(const SdlRenderer&) = delete;

    /// Clears the window and draws the screen (nothing but the bars and the
    /// empty play area when `scene` is null). The caller presents. For a
    /// capture, nodes kept out of captures are not drawn.
    void draw(Scene* scene, bool forCapture = false);

    /// The letterbox for the renderer's current output size and insets.
    Letterbox letterbox() const;

    /// The window's edges the game keeps clear of, in pixels (none by
    /// default); the backdrop still reaches into them.
    void setSafeInsets(const Insets& insets) { safe_ = insets; }
    const Insets& safeInsets() const { return safe_; }

    /// The button drawn in its pressed colour in the next frames, or null.
    void setPressed(Node* node) { pressed_ = node; }

    /// Reads back what has been drawn so far and writes it as a PNG.
    /// Returns false (and logs why) when either step fails.
    bool savePng(const std::string& path);

    /// Forgets every texture; needed when the renderer has lost them.
    void dropCaches();

    /// The first readable font of the usual places: the Comfortaa package's
    /// bold face, then a few common fallbacks. Empty when there is none.
    static std::string findFont(const std::string& assetsDir);

private:
    struct Art {
        bool missing = false;
        std::string svg;
        SvgSize size;
    };
    struct Raster {
        SDL_Texture* texture = nullptr;
        std::uint64_t lastUsed = 0;
    };
    struct Text {
        SDL_Texture* texture = nullptr;
        int width = 0, height = 0;
        std::uint64_t lastUsed = 0;
    };

    // One copy of the frame, recorded before anything is drawn so that the
    // frame can be compared with the last one and with the cached base.
    struct DrawOp {
        SDL_Texture* texture = nullptr;
        SDL_FRect dst{};
        double angle = 0;  // clockwise, as SDL turns
        SDL_RendererFlip flip = SDL_FLIP_NONE;
        bool plain = false;  // a one-to-one copy: no turn, no mirror
        Uint8 r = 255, g = 255, b = 255, a = 255;
        SDL_BlendMode blend = SDL_BLENDMODE_BLEND;
        bool inner = false;  // drawn from inside its outermost texels (a backdrop)
        bool operator==(const DrawOp& o) const;
    };

    const Art& art(const std::string& name);
    SDL_Texture* raster(const std::string& name, const Art& a, int pixelWidth, int pixelHeight);
    // The picture at exactly `pixelWidth` x `pixelHeight`, turned by
    // `quarterDegrees` / 4 degrees counter-clockwise, ready for a plain
    // one-to-one copy; its size comes back in `outW`, `outH`.
    SDL_Texture* baked(const std::string& name, const Art& a, int pixelWidth, int pixelHeight, int quarterDegrees,
                       int& outW, int& outH, bool& opaque);
    // Draws picture `name` at its SVG size under `world`, tinted.
    void drawPicture(const std::string& name, const Affine2& world, const Color& tint);
    void drawLabel(const Label& label, const Affine2& world);
    /// The cached texture of `words` at font size `px`, wrapped at wrapPx
    /// (0: only at line breaks), as a rim rimPx wide (0: the letters);
    /// nullptr when it cannot be drawn.
    const Text* text(const std::string& words, int px, int wrapPx, int rimPx);
    void record(SDL_Texture* texture, const SDL_FRect& dst, const Placement* turn, const Color& tint, SDL_BlendMode blend);
    // Issues `ops` [from, to) shifted by (-dx, -dy) pixels.
    void issue(std::size_t from, std::size_t to, float dx, float dy);
    // Fills the logical area (a target of its size when `intoBase`) unless
    // the first copy is opaque and covers it anyway.
    void paintArea(const SDL_Rect& area, bool intoBase);
    // Fills the window around the logical area: with the backdrop's mirror
    // images when the frame starts with one, else with the bar colour.
    void fillBars(const SDL_Rect& area, int outW, int outH);
    bool coversArea(const SDL_Rect& area) const;
    // Redraws the base texture with the first `count` copies of this frame.
    bool rebuildBase(const SDL_Rect& area, std::size_t count);
    void dropBase();
    bool sweep();

    SDL_Renderer* renderer_;
    std::string artDir_;
    Log& log_;
    TTF_Font* font_ = nullptr;
    int fontSize_ = 0;
    Letterbox box_;
    Insets safe_;
    Node* pressed_ = nullptr;
    std::uint64_t frame_ = 0;
    std::map<std::string, Art> art_;
    std::map<std::pair<std::string, int>, Raster> rasters_;  // by (name, pixel width)
    std::map<std::pair<std::string, int>, Text> texts_;      // by (text, font pixel size)
    // Pictures baked at their on-screen size and angle, by (name, width,
    // height, quarter degrees), and the requests of this and the last frame:
    // a picture is baked once it is drawn the same way two frames running,
    // so animations keep to the cheaper general path.
    using BakeKey = std::tuple<std::string, int, int, int>;
    struct Baked {
        SDL_Texture* texture = nullptr;
        int width = 0, height = 0;
        bool opaque = false;
        std::uint64_t lastUsed = 0;
    };
    std::map<BakeKey, Baked> baked_;
    std::set<BakeKey> seenNow_, seenBefore_;
    std::set<std::string> reported_;
    // This frame's copies and the last frame's. The copies that stayed the
    // same two frames running at the start of the frame (the backdrop and
    // board of a puzzle standing still) are kept drawn in `base_`, one
    // opaque texture the size of the logical area, and a frame starts from
    // a single copy of it instead of blending every tile again.
    std::vector<DrawOp> ops_, lastOps_, baseOps_;
    SDL_Texture* base_ = nullptr;
    int baseW_ = 0, baseH_ = 0;
};

}  // namespace tw
