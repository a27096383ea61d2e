#pragma once
// Draws a screen's node tree into an SDL renderer: sprites and backgrounds
// rasterised from their SVG files at the size they appear on screen, labels
// through SDL_ttf, all placed by the letterbox that fits the logical
// 720x1280 screen into the window.

#include <atomic>
#include <condition_variable>
#include <cstdint>
#include <map>
#include <memory>
#include <mutex>
#include <thread>
#include <set>
#include <string>
#include <tuple>
#include <unordered_map>
#include <utility>
#include <vector>

#include <SDL.h>
#include <SDL_ttf.h>

#include "platform/SceneManager.h"
#include "platform/Services.h"
#include "platform/DirtyRects.h"
#include "platform/sdl/DrawMath.h"
#include "platform/sdl/WorkerPool.h"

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

    /// Whether pictures that will be drawn still are baked ahead on a worker
    /// thread (the default, where there are threads); the pixels are the
    /// same either way.
    void setBakesAhead(bool on) { bakesAhead_ = on; }

    /// Whether a still screen's hidden and tappable small pictures are made
    /// ready on worker threads before a tap shows or turns them (the
    /// default, where pictures are baked ahead); the pixels are the same
    /// either way.
    void setWarmsAhead(bool on) { warmsAhead_ = on; }

    /// Where the last frame drawn changed the window, for a present of just
    /// that (the software renderer draws into the window's own pixels):
    /// null when it changed as a whole, else the rectangles, maybe none.
    const std::vector<SDL_Rect>* changedRects() const { return changedWhole_ ? nullptr : &changed_; }

    /// Forgets every texture; needed when the renderer has lost them.
    void dropCaches();

    /// The next frame is drawn whole, not just where it changed: the
    /// window's pixels may have been lost (exposed, resized).
    void invalidate() {
        lastValid_ = false;
        layerKey_ = 0;
        dropUnder();
    }

    /// At most this many threads rasterise a frame's new pictures beside
    /// the renderer's own (0: it rasterises them alone, one by one).
    void setRasterThreads(std::size_t threads) { rasterThreads_ = threads; }

    /// Pictures the last frame rasterised or baked itself (or on its own
    /// threads), rather than taking them finished from the worker.
    int picturesMadeInFrame() const { return rasterised_; }

    /// Waits until the worker has done everything it was given, warming
    /// included; the next frame takes the results.
    void awaitAhead();

    /// The kept pixels of parts that change every frame: bytes now, the
    /// most there have been, and how often a part was copied whole from them.
    std::size_t keptBytes() const { return keptBytes_; }
    std::size_t keptMostBytes() const { return keptMostBytes_; }
    std::uint64_t keptWholeCopies() const { return keptHits_; }
    /// Texts drawn from a copy stretched beforehand to their drawn size.
    std::uint64_t textsDrawnScaledAhead() const { return scaledTextCopies_; }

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
    // Where a texture is not transparent, in its own pixels: only there
    // can a copy of it change the screen.
    struct Ink {
        int width = 0, height = 0;  // the texture's size; 0: unknown, take it all
        PixelRect rect;
    };
    static Ink inkOf(const SDL_Surface* surface);
    struct Raster {
        SDL_Texture* texture = nullptr;
        std::uint64_t lastUsed = 0;
        std::size_t bytes = 0;
        Ink ink;
    };
    // A text at the whole-pixel size it is drawn at, for a one-to-one copy.
    struct Scaled {
        SDL_Texture* texture = nullptr;  // none yet: drawn at this size once so far
        std::uint64_t lastAsked = 0;
        Ink ink;
    };
    struct Text {
        SDL_Texture* texture = nullptr;
        int width = 0, height = 0;
        std::uint64_t lastUsed = 0;
        std::size_t bytes = 0;  // its own and its scaled copies' pixels
        Ink ink;
        std::map<std::pair<int, int>, Scaled> scaled;
    };

    // One copy of the frame, recorded before anything is drawn so that the
    // frame can be compared with the last one and with the cached base.
    struct DrawOp {
        SDL_Texture* texture = nullptr;  // none: a rectangle filled with the colour
        SDL_FRect dst{};
        double angle = 0;  // clockwise, as SDL turns
        SDL_RendererFlip flip = SDL_FLIP_NONE;
        bool plain = false;  // a one-to-one copy: no turn, no mirror
        // Cut by a clip, it puts exactly the pixels there that it puts
        // drawn whole.
        bool clipSafe = false;
        Uint8 r = 255, g = 255, b = 255, a = 255;
        SDL_BlendMode blend = SDL_BLENDMODE_BLEND;
        bool inner = false;  // drawn from inside its outermost texels (a backdrop)
        PixelRect bounds;  // every pixel the copy may change: where its texture has ink
        PixelRect extent;  // its whole rectangle, transparent parts too: what a clip may cut
        // Equal for copies that put the same pixels in the same place.
        std::uint64_t key() const;
    };

    const Art& art(const std::string& name);
    struct Baked;
    // The picture rasterised upright at `pixelWidth` x `pixelHeight`, to be
    // scaled and turned by the copy; null while only listing pictures.
    const Raster* raster(const std::string& name, const Art& a, int pixelWidth, int pixelHeight);
    // The picture at exactly `pixelWidth` x `pixelHeight`, turned by
    // `quarterDegrees` / 4 degrees counter-clockwise, ready for a plain
    // one-to-one copy; null while only listing pictures.
    const Baked* baked(const std::string& name, const Art& a, int pixelWidth, int pixelHeight, int quarterDegrees);
    // Draws picture `name` at its SVG size under `world`, tinted; `rests`
    // is the scale running tweens leave it at (0: none runs).
    // `node` is the one it belongs to, when it is a sprite.
    void drawPicture(const std::string& name, const Affine2& world, const Color& tint, float rests,
                     const Node* node = nullptr);
    void drawLabel(const Label& label, const Affine2& world, float rests);
    // True (and `a` marked) when the picture is one opaque colour.
    static bool findSolid(Art& a);
    /// The cached texture of `words` at font size `px`, wrapped at wrapPx
    /// (0: only at line breaks), as a rim rimPx wide (0: the letters);
    /// nullptr when it cannot be drawn.
    Text* text(const std::string& words, int px, int wrapPx, int rimPx);
    // `t` scaled beforehand to the size of a copy into `dst`, which is then
    // one to one; null when the copy is drawn as it is.
    const Scaled* scaledText(Text& t, const SDL_FRect& dst, const Placement& p);
    // `ink`: where the texture is not transparent (null: all of it).
    void record(SDL_Texture* texture, const SDL_FRect& dst, const Placement* turn, const Color& tint, SDL_BlendMode blend,
                const Ink* ink = nullptr);
    // Issues the copies of this frame that reach into `clip` (all of them
    // when it is null).
    void issue(const PixelRect* clip, std::size_t from = 0, std::size_t to = static_cast<std::size_t>(-1));
    void issueOne(const DrawOp& op);
    // Draws this frame's first copy, when it is a backdrop stretched to the
    // area's edges, into `layer_` unless it is there already; true when the
    // frame takes it from there.
    bool prepareLayer(const SDL_Rect& area, int outW, int outH);
    // Fills `rect` of the logical area unless the first copy is opaque and
    // covers it anyway.
    void paintArea(const SDL_Rect& rect);
    // Fills the window around the logical area: with the backdrop's mirror
    // images when the frame starts with one, else with the bar colour.
    void fillBars(const SDL_Rect& area, int outW, int outH);
    bool coversArea(const SDL_Rect& rect) const;
    // Where this frame differs from the last one drawn.
    DirtyRects changes(const PixelRect& area, int outW, int outH);
    // The texture frames are drawn into when the window keeps no pixels
    // from one present to the next; null when it does (software).
    SDL_Texture* canvas(int outW, int outH);
    // Counts a new cache entry's pixels.
    template <typename Entry>
    void counted(Entry& entry);
    // Drops the pictures a closed screen left behind and, past the budget,
    // those drawn longest ago; true when any texture went.
    bool sweep(std::size_t screenBytes);
    std::size_t cacheBytes_ = 0;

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
        std::size_t bytes = 0;
        Ink ink;
    };
    std::map<BakeKey, Baked> baked_;
    // The entry of `cache` under `key`, made by job `job` when missing:
    // taken from the worker, from this frame's threads, or made here; null
    // while only listing pictures (or when making it failed).
    template <typename Cache, typename Key>
    typename Cache::mapped_type* made(Cache& cache, const Key& key, const BakeKey& job, const Art& a);
    // Upright rasters (ARGB) of smaller pictures at their baked size, by
    // (name, width, height), to bake them at other angles from.
    struct Upright {
        SDL_Surface* surface = nullptr;
        std::uint64_t lastUsed = 0;
        std::size_t bytes = 0;
    };
    std::map<std::tuple<std::string, int, int>, Upright> uprights_;
    bool keepsUpright(int pixelWidth, int pixelHeight) const;
    // How a picture appears on screen under placement `p`: pixels per SVG
    // unit along each axis, the whole-pixel size and quarter degrees it is
    // baked at, and the size of the raster (a scale bucket) it is scaled
    // and turned from while it moves.
    struct Pose {
        float sx = 0, sy = 0;
        int ew = 0, eh = 0, quarter = 0;
        int pw = 0, ph = 0;
    };
    // While tweens scale it, its raster is that of the scale they leave it
    // at, `rests` (0: none runs): made once, not at each step.
    Pose poseOf(const Art& a, const Placement& p, float rests = 0) const;
    // The picture a node shows: its sprite's, or its button's own.
    static const std::string* pictureOf(const Node& node);
    // The kept upright raster of a picture at that size, or null.
    SDL_Surface* keptUpright(const std::string& name, int pixelWidth, int pixelHeight);
    // Takes `surface` over as the upright raster of the picture at that size.
    void keepUpright(const std::string& name, int pixelWidth, int pixelHeight, SDL_Surface* surface);
    std::set<BakeKey> seenNow_, seenBefore_;
    // The sprites this frame and the last one drawn, each with whether it
    // stood still then.
    std::unordered_map<const Node*, bool> drawnNow_, drawnBefore_;
    std::set<std::string> reported_;
    // This frame's copies and the last frame's. A frame is drawn only where
    // copies appeared, went or changed since the last (a spinning fan costs
    // its own hexagon), on top of the last frame's pixels.
    std::vector<DrawOp> ops_, lastOps_;
    std::vector<std::uint64_t> keys_, lastKeys_;
    bool lastValid_ = false;
    int lastOutW_ = 0, lastOutH_ = 0;
    // Renderers that lose the window's pixels at a present (GPU ones) draw
    // into this instead and copy it out whole.
    bool keepsPixels_ = false;
    bool changedWhole_ = true;
    std::vector<SDL_Rect> changed_;
    SDL_Texture* canvas_ = nullptr;
    int canvasW_ = 0, canvasH_ = 0;
    // A stretched copy cut by a clip samples its picture a little
    // differently from one drawn whole, and the backdrop is stretched to
    // the area's edges: it is drawn whole once into this texture, and each
    // changed part of a frame takes its pixels from there.
    SDL_Texture* layer_ = nullptr;
    int layerW_ = 0, layerH_ = 0;
    std::uint64_t layerKey_ = 0;  // the copy it holds; 0: none
    bool layered_ = false;        // this frame draws its backdrop from it
    // A part that changes every frame (a fan turning over its tile) is
    // drawn on the same still copies each time: their pixels there, as
    // they stand before the first changed copy, are kept and copied back
    // one to one instead of being blended again. Keyed by the part's
    // rectangle and the copies under it. A part that comes back to the
    // same look (a fan at an angle it had a turn ago) is kept whole as well,
    // keyed by every copy that reaches into its rectangle: such a frame is
    // a one-to-one copy, with nothing turned and nothing blended.
    struct Under {
        SDL_Texture* texture = nullptr;
        PixelRect rect;
        std::uint64_t lastUsed = 0;
        std::size_t bytes = 0;
    };
    std::map<std::uint64_t, Under> under_;
    std::size_t keptBytes_ = 0, keptMostBytes_ = 0;
    std::uint64_t keptHits_ = 0;
    std::uint64_t scaledTextCopies_ = 0;
    // The looks of whole parts seen once: a look is kept the second time it
    // is drawn, so a tile's one-off turn does not fill the cache.
    std::set<std::uint64_t> lookSeen_;

    // Rasterising is most of what a screen's first frame costs, and each
    // picture is rasterised on its own: a frame that will need several new
    // ones (a screen just opened, or the frame after one that needed many)
    // first walks the tree without drawing to list them, and worker
    // threads rasterise them while this thread makes the frame's new text
    // and draws. The surfaces come from the threads; textures are made
    // here, on the renderer's thread.
    struct Job {
        BakeKey key;  // quarter degrees -1: a plain raster for raster()
        const Art* art = nullptr;
        SDL_Surface* surface = nullptr;
        bool opaque = false;
        // A bake's upright raster: borrowed from uprights_, or (with
        // keepUpright) made by the job for the renderer to keep.
        SDL_Surface* upright = nullptr;
        bool keepUpright = false;
        std::string error;
        int state = 0;  // 0 waiting, 1 being rasterised, 2 done, 3 taken
        // Warmed for the screen of this number (see warmAhead); 0: asked
        // for by a frame.
        std::uint64_t warmFor = 0;
    };
    struct Jobs {
        std::vector<Job> list;
        std::mutex mutex;
        std::condition_variable done;
        std::size_t busy = 0;  // the pool's threads on this list now
        bool closed = false;   // the frame has taken what it needs
    };
    // The threads that rasterise a frame's new pictures and bake ahead;
    // declared before the work it is given, so that it outlives it.
    WorkerPool pool_;
    std::shared_ptr<Jobs> jobs_;
    // A few large pictures (the backdrop, a panel) set the time: more
    // threads than these would wait.
    std::size_t rasterThreads_ = 4;
    // What a walk over the tree does: draw the frame, or only list its new
    // pictures, or only make its new text ready.
    enum class Pass { Draw, Pictures, Texts };
    Pass pass_ = Pass::Draw;
    std::set<BakeKey> planSeen_, planned_;
    int rasterised_ = 0;  // pictures rasterised in this frame
    int rasterisedBefore_ = 0;
    // Lists the new pictures of this frame and starts rasterising them.
    void plan(Scene* scene, bool forCapture);
    // Walks the drawn tree, recording this frame's copies.
    void collect(Scene* scene, bool forCapture);
    void want(BakeKey key, const Art& a);
    // Waits for job `key` (or rasterises it here when no thread has started
    // it), making textures of it and of every other job done meanwhile;
    // false when no job has it.
    bool awaitJob(const BakeKey& key);
    // Puts a rasterised job's texture in its cache (and the upright raster
    // it made, to keep, in its own), and frees its surface.
    void adopt(Job& job);
    // A job for picture `key`, with the upright raster it may turn.
    Job makeJob(const BakeKey& key, const Art& a);
    void rasteriseHere(const BakeKey& key, const Art& a);
    static void runJob(Job& job);
    void finishJobs();
    // Pictures baked ahead on a worker for the poses running tweens end in,
    // so that a tile coming to rest finds its picture at the new angle
    // ready. Not in the browser build, which has one thread.
    struct Ahead;
    std::shared_ptr<Ahead> ahead_;
    struct Ready {
        Job job;
        std::uint64_t since = 0;  // the frame it arrived in
    };
    std::map<BakeKey, Ready> ready_;  // baked ahead, not yet drawn
    bool tweening_ = false;           // this frame's drawn tree has running tweens
    // Queues the bakes of the pictures under running tweens, at rest.
    void bakeAhead(Scene* scene);
    void bakeAheadFrom(Node& node, const Affine2& parent, bool moving, std::vector<Job>& jobs);
    // Adds the bake of `key` to `jobs` unless it is done, asked for or too
    // many are.
    void queueAhead(BakeKey key, const Art& a, std::vector<Job>& jobs);
    // Starts the worker when there is none; false where there cannot be.
    bool startAhead();
    // Hands `jobs` to the worker.
    void sendAhead(std::vector<Job>& jobs);
    // Drops what is queued ahead and waits for the bake under way.
    void stopAhead();
    // No tween or spin moves the node or any of its parents.
    static bool standsStill(const Node& node);
    // The last frame drew picture `name`, under any key.
    bool drewBefore(const std::string& name) const;
    std::vector<Job> aheadJobs_;  // this frame's, sent once it is drawn
    const Scene* lastDrawn_ = nullptr;
    bool opened_ = false;  // this frame is the first of its screen
    bool bakesAhead_ = true;
    // Makes the texture of `key` from its bake ahead, when there is or
    // will be one; false when the frame must bake it after all.
    bool fromAhead(const BakeKey& key);
    // Moves the worker's finished bakes into ready_; drops stale ones.
    void takeAhead();
    void dropReady();
    // While the screen stands still, the worker makes ready, when it has
    // nothing else to do, the small pictures the next moves will need:
    // those of hidden nodes (a tile's wet picture, shown when water comes)
    // at the pose they would be shown in, as raster and bake, and the
    // upright rasters of visible ones a tap can turn. Nothing changes in
    // what a frame draws, only where the pictures were made.
    void warmAhead(Scene* scene);
    // `popup`: under a hidden popup shrunk to nothing, whose pictures are
    // warmed whatever their size.
    void warmFrom(Node& node, const Affine2& parent, bool hidden, bool tappable, bool popup, std::vector<Job>& jobs);
    // Adds job `key` to the warming unless it is made, asked for or past
    // the warming's budget.
    void queueWarm(BakeKey key, const Art& a, std::vector<Job>& jobs);
    // Forgets what was warmed for a screen that is no longer drawn.
    void dropWarm();
    std::uint64_t screens_ = 0;  // screens opened so far: the warming's number
    bool warmDue_ = false;       // something changed since the last warming walk
    bool warmsAhead_ = true;
    // A picture rasterised at `w` x `h` (its proportions kept), or, baked,
    // at exactly that size and turned by `quarter` / 4 degrees. Safe on any
    // thread.
    static SDL_Surface* rasterSurface(const Art& a, int w, int h);
    // The picture at exactly w x h, upright, in ARGB.
    static SDL_Surface* uprightSurface(const Art& a, int w, int h);
    // The picture baked at w x h and `quarter` quarter degrees, turned from
    // `upright` when given (it stays the caller's); else rasterised, and
    // when `keep` is given the upright raster made on the way is handed
    // out there rather than freed.
    static SDL_Surface* bakeSurface(const Art& a, int w, int h, int quarter, bool& opaque, SDL_Surface* upright,
                                    SDL_Surface** keep);
    std::vector<char> added_;  // per copy of this frame: new since the last
    void dropUnder();
    // Whether the pixels of rectangle `c` may be kept.
    bool roomFor(const PixelRect& c) const;
    // Reads back rectangle `c` as drawn so far and keeps it under `key`;
    // false when there is no room or the pixels cannot be read.
    bool keep(std::uint64_t key, const PixelRect& c);
    // Copies kept pixels `u` into the part `r` of the frame.
    void copyKept(Under& u, const PixelRect& r);
    // Draws changed part `r`; false when it is not one that keeps its
    // still copies (it is then drawn as any other part).
    bool drawOverUnder(const PixelRect& r);
};

}  // namespace tw
