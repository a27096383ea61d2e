#include "platform/sdl/SdlRenderer.h"

#include <algorithm>
#include <cmath>
#include <deque>
#include <fstream>
#include <limits>
#include <sstream>
#include <vector>

#include <SDL_image.h>

namespace tw {

namespace {

// Letterbox bars and the empty play area: dark earth, the play area a shade
// lighter so the edge of the logical screen shows while art is missing.
constexpr SDL_Color kBarColor{0x24, 0x1c, 0x15, 0xff};
constexpr SDL_Color kAreaColor{0x33, 0x28, 0x1f, 0xff};

// The largest side we rasterise to; beyond it a picture is stretched.
constexpr float kMaxRasterSide = 4096;
// The pictures and texts kept ready to draw, in bytes of pixels; past it,
// those drawn longest ago go first.
constexpr std::size_t kCacheBytes = 24u << 20;
// Frames a picture the size of the screen (a backdrop) is kept undrawn: it
// belonged to a screen that has closed.
constexpr std::uint64_t kScreenPictureFrames = 2;
// Pictures up to this share of the screen (tiles, not backdrops) keep
// their upright raster for baking them at other angles.
constexpr double kUprightShare = 16;
// Pictures baked ahead wait this many frames to be drawn, and no more than
// this many are queued or waiting at once.
constexpr std::uint64_t kAheadFrames = 600;
constexpr std::size_t kAheadMost = 48;

Uint8 channel(float v) { return static_cast<Uint8>(std::lround(std::clamp(v, 0.0f, 1.0f) * 255.0f)); }

Color multiply(const Color& x, const Color& y) { return Color{x.r * y.r, x.g * y.g, x.b * y.b, x.a * y.a}; }

// How far past its rectangle a copy may colour pixels: the filter's reach
// and the renderer's rounding of turned and scaled copies.
constexpr int kCopyMargin = 2;
// Kept pixels not drawn for this many frames are dropped (looked for every
// kUnderSweepFrames), and no more than kUnderMost are kept: a few turning
// parts, each at every angle of its turn, a turn lasting a second or two.
constexpr std::uint64_t kUnderFrames = 300;
constexpr std::uint64_t kUnderSweepFrames = 60;
constexpr std::size_t kUnderMost = 1024;
// The most of the picture budget kept pixels may take: room for several
// turning parts at each angle of a turn at 60 frames a second.
constexpr std::size_t kKeptBytes = kCacheBytes / 2;

// lround for a value that is not negative: its whole part, plus one from
// a half up, which is exact in float below 2^23.
inline Uint32 roundUp(float v) {
    const auto i = static_cast<Uint32>(v);
    return i + (v - static_cast<float>(i) >= 0.5f ? 1u : 0u);
}

// std::floor for a value well inside int's range.
inline int floorInt(float v) {
    const int i = static_cast<int>(v);
    return static_cast<float>(i) > v ? i - 1 : i;
}

// `src` (ARGB8888) turned by `degrees` counter-clockwise about its centre
// into a new surface just large enough, sampled bilinearly. Done once per
// baked picture: the software renderer would otherwise rotate every frame.
SDL_Surface* rotated(SDL_Surface* src, float degrees) {
    const float r = degrees * 3.14159265f / 180.0f;
    const float cs = std::cos(r), sn = std::sin(r);
    const float w = static_cast<float>(src->w), h = static_cast<float>(src->h);
    const int ow = static_cast<int>(std::ceil(std::fabs(w * cs) + std::fabs(h * sn) - 1e-3f));
    const int oh = static_cast<int>(std::ceil(std::fabs(w * sn) + std::fabs(h * cs) - 1e-3f));
    SDL_Surface* out = SDL_CreateRGBSurfaceWithFormat(0, std::max(ow, 1), std::max(oh, 1), 32, SDL_PIXELFORMAT_ARGB8888);
    if (!out) return nullptr;
    const auto* in = static_cast<const Uint32*>(src->pixels);
    const int inPitch = src->pitch / 4;
    auto* dst = static_cast<Uint32*>(out->pixels);
    const int outPitch = out->pitch / 4;
    const float ocx = static_cast<float>(out->w) / 2, ocy = static_cast<float>(out->h) / 2;
    auto at = [&](int x, int y) -> Uint32 {
        if (x < 0 || y < 0 || x >= src->w || y >= src->h) return 0;
        return in[y * inPitch + x];
    };
    for (int y = 0; y < out->h; ++y) {
        Uint32* row = dst + y * outPitch;
        for (int x = 0; x < out->w; ++x) {
            // Pixels are y down, so a counter-clockwise turn on screen maps
            // a destination point back with the angle as written here.
            const float dx = static_cast<float>(x) + 0.5f - ocx, dy = static_cast<float>(y) + 0.5f - ocy;
            const float sx = cs * dx - sn * dy + w / 2 - 0.5f;
            const float sy = sn * dx + cs * dy + h / 2 - 0.5f;
            const int x0 = floorInt(sx), y0 = floorInt(sy);
            // Wholly outside the picture, or over its transparent parts:
            // nothing to weigh.
            if (x0 < -1 || y0 < -1 || x0 >= src->w || y0 >= src->h) {
                row[x] = 0;
                continue;
            }
            Uint32 p[4];
            if (x0 >= 0 && y0 >= 0 && x0 + 1 < src->w && y0 + 1 < src->h) {
                const Uint32* q = in + y0 * inPitch + x0;
                p[0] = q[0];
                p[1] = q[1];
                p[2] = q[inPitch];
                p[3] = q[inPitch + 1];
            } else {
                p[0] = at(x0, y0);
                p[1] = at(x0 + 1, y0);
                p[2] = at(x0, y0 + 1);
                p[3] = at(x0 + 1, y0 + 1);
            }
            if (((p[0] | p[1] | p[2] | p[3]) >> 24) == 0) {
                row[x] = 0;
                continue;
            }
            // Inside a patch of one colour the weighing gives that colour
            // back: its rounding errors are far below half a step.
            if (p[0] == p[1] && p[0] == p[2] && p[0] == p[3]) {
                row[x] = p[0];
                continue;
            }
            const float fx = sx - static_cast<float>(x0), fy = sy - static_cast<float>(y0);
            const float k[4] = {(1 - fx) * (1 - fy), fx * (1 - fy), (1 - fx) * fy, fx * fy};
            // Colours weighted by their alpha, so transparent edges do not
            // darken the outline.
            float a = 0, rr = 0, gg = 0, bb = 0;
            for (int i = 0; i < 4; ++i) {
                const float pa = static_cast<float>(p[i] >> 24) * k[i];
                a += pa;
                rr += static_cast<float>((p[i] >> 16) & 0xff) * pa;
                gg += static_cast<float>((p[i] >> 8) & 0xff) * pa;
                bb += static_cast<float>(p[i] & 0xff) * pa;
            }
            Uint32 v = 0;
            if (a > 0.5f) {
                v = (roundUp(std::min(a, 255.0f)) << 24) | (roundUp(rr / a) << 16) | (roundUp(gg / a) << 8) | roundUp(bb / a);
            }
            row[x] = v;
        }
    }
    return out;
}

std::size_t textureBytes(SDL_Texture* texture) {
    int w = 0, h = 0;
    if (texture) SDL_QueryTexture(texture, nullptr, nullptr, &w, &h);
    return static_cast<std::size_t>(w) * static_cast<std::size_t>(h) * 4;
}

// Frees what a cache entry holds: its texture, or its surface.
template <typename Entry>
void release(Entry& entry) {
    if (entry.texture) SDL_DestroyTexture(entry.texture);
}
template <typename Entry>
    requires requires(Entry e) { e.surface; }
void release(Entry& entry) {
    if (entry.surface) SDL_FreeSurface(entry.surface);
}

// Frees a cache's entries that `drop` picks; returns the bytes freed.
template <typename Cache, typename Pick>
std::size_t dropIf(Cache& cache, Pick drop) {
    std::size_t freed = 0;
    for (auto it = cache.begin(); it != cache.end();) {
        if (drop(it->second)) {
            release(it->second);
            freed += it->second.bytes;
            it = cache.erase(it);
        } else {
            ++it;
        }
    }
    return freed;
}

}  // namespace

SdlRenderer::SdlRenderer(SDL_Renderer* renderer, std::string artDir, std::string fontPath, Log& log)
    : renderer_(renderer), artDir_(std::move(artDir)), log_(log) {
    if (!TTF_WasInit() && TTF_Init() != 0) log_.line(std::string("text disabled: ") + TTF_GetError());
    if (TTF_WasInit() && !fontPath.empty()) {
        font_ = TTF_OpenFont(fontPath.c_str(), 40);
        fontSize_ = 40;
        if (!font_) log_.line("cannot open font " + fontPath + ": " + TTF_GetError());
#if SDL_TTF_VERSION_ATLEAST(2, 20, 0)
        if (font_) TTF_SetFontWrappedAlign(font_, TTF_WRAPPED_ALIGN_CENTER);
#endif
    }
    if (!font_) log_.line("no font found: labels will not be drawn");
    box_ = letterbox();
    SDL_RendererInfo info;
    keepsPixels_ = SDL_GetRendererInfo(renderer_, &info) == 0 && SDL_strcmp(info.name, "software") == 0;
}

std::uint64_t SdlRenderer::DrawOp::key() const {
    // FNV-1a over the fields that decide the pixels.
    std::uint64_t h = 1469598103934665603ull;
    auto mix = [&h](const void* p, std::size_t n) {
        const auto* bytes = static_cast<const unsigned char*>(p);
        for (std::size_t i = 0; i < n; ++i) h = (h ^ bytes[i]) * 1099511628211ull;
    };
    mix(&texture, sizeof texture);
    mix(&dst, sizeof dst);
    mix(&angle, sizeof angle);
    const int small[] = {flip, plain, r, g, b, a, blend, inner};
    mix(small, sizeof small);
    return h;
}

// A worker thread that bakes, ahead of the frame that needs them, the
// pictures that will be drawn still: those the running tweens come to rest
// with (a tile at the end of its turn), and those a frame showed for the
// first time, which the next frame drawn bakes. That frame then takes them
// whole from a finished surface instead of rasterising and turning them.
struct SdlRenderer::Ahead {
    std::mutex mutex;
    std::condition_variable wake, finished;
    std::deque<Job> todo;
    std::vector<Job> done;
    const BakeKey* running = nullptr;  // the job on the worker now
    bool stop = false;
    std::thread worker;
    // Keys queued, being baked, done or waiting in ready_; the renderer's
    // thread only.
    std::set<BakeKey> asked;

    static void bake(Job& job) {
        const auto& [name, w, h, quarter] = job.key;
        // The job owns its copy of a kept upright raster, if it had one.
        SDL_Surface* made = nullptr;
        job.surface = bakeSurface(*job.art, w, h, quarter, job.opaque, job.upright, job.upright ? nullptr : &made);
        if (job.upright) SDL_FreeSurface(job.upright);
        job.upright = made;
        job.keepUpright = made != nullptr;
    }
    void run() {
        std::unique_lock lock(mutex);
        for (;;) {
            wake.wait(lock, [this] { return stop || !todo.empty(); });
            if (stop) return;
            Job job = std::move(todo.front());
            todo.pop_front();
            running = &job.key;
            lock.unlock();
            bake(job);
            lock.lock();
            running = nullptr;
            done.push_back(std::move(job));
            finished.notify_all();
        }
    }
    // The bake of `key`, which was asked for: taken out of the queue and
    // done here, or waited for when the worker has it; false when it is
    // not the worker's (any more).
    bool await(const BakeKey& key, Job& job) {
        std::unique_lock lock(mutex);
        auto queued = std::find_if(todo.begin(), todo.end(), [&](const Job& j) { return j.key == key; });
        if (queued != todo.end()) {
            job = std::move(*queued);
            todo.erase(queued);
            lock.unlock();
            bake(job);
            return true;
        }
        finished.wait(lock, [&] { return !(running && *running == key); });
        auto it = std::find_if(done.begin(), done.end(), [&](const Job& j) { return j.key == key; });
        if (it == done.end()) return false;
        job = std::move(*it);
        done.erase(it);
        return true;
    }
    ~Ahead() {
        {
            std::lock_guard lock(mutex);
            stop = true;
        }
        wake.notify_all();
        if (worker.joinable()) worker.join();
        for (Job& job : todo) free(job);
        for (Job& job : done) free(job);
    }
    static void free(Job& job) {
        if (job.surface) SDL_FreeSurface(job.surface);
        if (job.upright) SDL_FreeSurface(job.upright);
        job.surface = job.upright = nullptr;
    }
};

SdlRenderer::~SdlRenderer() {
    finishJobs();
    ahead_.reset();
    dropReady();
    dropCaches();
    if (font_) TTF_CloseFont(font_);
}

std::string SdlRenderer::findFont(const std::string& assetsDir) {
    std::vector<std::string> candidates;
    if (const char* env = SDL_getenv("TARNWELL_FONT")) candidates.emplace_back(env);
    candidates.insert(candidates.end(), {
        "/usr/share/fonts/truetype/comfortaa/Comfortaa-Bold.ttf",
        "/usr/share/fonts/opentype/comfortaa/Comfortaa-Bold.otf",
        "/usr/local/share/fonts/Comfortaa-Bold.ttf",
        assetsDir + "/fonts/Comfortaa-Bold.ttf",
        "/usr/share/fonts/truetype/comfortaa/Comfortaa-Regular.ttf",
        "/usr/share/fonts/truetype/dejavu/DejaVuSans-Bold.ttf",
        "/usr/share/fonts/truetype/liberation/LiberationSans-Bold.ttf",
        "/usr/share/fonts/TTF/DejaVuSans-Bold.ttf",
        "/System/Library/Fonts/Supplemental/Arial Bold.ttf",
        "C:/Windows/Fonts/arialbd.ttf",
    });
    for (const std::string& path : candidates) {
        std::ifstream in(path, std::ios::binary);
        if (in) return path;
    }
    return {};
}

Letterbox SdlRenderer::letterbox() const {
    int w = 0, h = 0;
    SDL_GetRendererOutputSize(renderer_, &w, &h);
    return tw::letterbox(w, h, safe_);
}

void SdlRenderer::dropCaches() {
    dropUnder();
    for (auto& [key, r] : rasters_) SDL_DestroyTexture(r.texture);
    for (auto& [key, t] : texts_) SDL_DestroyTexture(t.texture);
    for (auto& [key, b] : baked_)
        if (b.texture) SDL_DestroyTexture(b.texture);
    for (auto& [key, u] : uprights_) SDL_FreeSurface(u.surface);
    uprights_.clear();
    dropReady();
    rasters_.clear();
    texts_.clear();
    baked_.clear();
    cacheBytes_ = 0;
    if (canvas_) SDL_DestroyTexture(canvas_);
    canvas_ = nullptr;
    canvasW_ = canvasH_ = 0;
    if (layer_) SDL_DestroyTexture(layer_);
    layer_ = nullptr;
    layerW_ = layerH_ = 0;
    // The copies on record point at the textures just destroyed.
    ops_.clear();
    lastOps_.clear();
    invalidate();
}

const SdlRenderer::Art& SdlRenderer::art(const std::string& name) {
    auto it = art_.find(name);
    if (it != art_.end()) return it->second;
    Art a;
    std::string path = artDir_ + "/" + name + ".svg";
    std::ifstream in(path, std::ios::binary);
    std::ostringstream bytes;
    if (in) bytes << in.rdbuf();
    a.svg = bytes.str();
    auto size = in ? parseSvgSize(a.svg) : std::nullopt;
    if (!size) {
        a.missing = true;
        a.svg.clear();
        // Once per name: the art is being drawn as we go, and a missing
        // picture every frame would drown the log.
        log_.line(in ? "picture without a size: " + path : "missing picture: " + path);
    } else {
        a.size = *size;
        findSolid(a);
    }
    return art_.emplace(name, std::move(a)).first->second;
}

bool SdlRenderer::findSolid(Art& a) {
    // Only a tiny file can be a single rectangle; a few pixels of it show
    // whether it is one colour throughout.
    constexpr std::size_t kLargestPlainFile = 512;
    constexpr int kProbe = 8;
    if (a.svg.size() > kLargestPlainFile) return false;
    SDL_RWops* rw = SDL_RWFromConstMem(a.svg.data(), static_cast<int>(a.svg.size()));
    SDL_Surface* raw = IMG_LoadSizedSVG_RW(rw, kProbe, kProbe);
    SDL_RWclose(rw);
    SDL_Surface* probe = raw ? SDL_ConvertSurfaceFormat(raw, SDL_PIXELFORMAT_ARGB8888, 0) : nullptr;
    if (raw) SDL_FreeSurface(raw);
    if (!probe) return false;
    // The rasteriser keeps the picture's proportions, so the probe is
    // kProbe pixels along the longer side only, and the pixels past the
    // picture's last whole one are partly covered: only whole ones count.
    const float k = static_cast<float>(kProbe) / std::max(a.size.width, a.size.height);
    const int w = std::min(probe->w, static_cast<int>(std::floor(a.size.width * k + 1e-3f)));
    const int h = std::min(probe->h, static_cast<int>(std::floor(a.size.height * k + 1e-3f)));
    const Uint32 first = *static_cast<const Uint32*>(probe->pixels);
    bool same = (first >> 24) == 0xff && w >= 1 && h >= 1;
    for (int y = 0; y < h && same; ++y) {
        const auto* row = reinterpret_cast<const Uint32*>(static_cast<const Uint8*>(probe->pixels) + y * probe->pitch);
        for (int x = 0; x < w && same; ++x) same = row[x] == first;
    }
    SDL_FreeSurface(probe);
    a.solid = same;
    a.fill = SDL_Color{static_cast<Uint8>(first >> 16), static_cast<Uint8>(first >> 8), static_cast<Uint8>(first), 0xff};
    return same;
}

SDL_Surface* SdlRenderer::rasterSurface(const Art& a, int w, int h) {
    SDL_RWops* rw = SDL_RWFromConstMem(a.svg.data(), static_cast<int>(a.svg.size()));
    SDL_Surface* surface = IMG_LoadSizedSVG_RW(rw, w, h);
    SDL_RWclose(rw);
    return surface;
}

SDL_Texture* SdlRenderer::raster(const std::string& name, const Art& a, int pixelWidth, int pixelHeight) {
    auto key = std::make_pair(name, pixelWidth);
    auto it = rasters_.find(key);
    if (it == rasters_.end()) {
        const BakeKey job{name, pixelWidth, pixelHeight, -1};
        if (pass_ == Pass::Pictures) {
            want(job, a);
            return nullptr;
        }
        if (!awaitJob(job)) rasteriseHere(job, a);
        it = rasters_.find(key);
        if (it == rasters_.end()) return nullptr;
    }
    it->second.lastUsed = frame_;
    return it->second.texture;
}

SDL_Surface* SdlRenderer::uprightSurface(const Art& a, int pixelWidth, int pixelHeight) {
    const BakePlan plan = planBake(a.size, pixelWidth, pixelHeight);
    SDL_Surface* flat = rasterSurface(a, plan.rasterWidth, plan.rasterHeight);
    SDL_Surface* argb = flat ? SDL_ConvertSurfaceFormat(flat, SDL_PIXELFORMAT_ARGB8888, 0) : nullptr;
    if (flat) SDL_FreeSurface(flat);
    if (argb && plan.stretch) {
        // The rasteriser kept the picture's proportions; squash it to
        // the size it is drawn at.
        SDL_Surface* exact = SDL_CreateRGBSurfaceWithFormat(0, pixelWidth, pixelHeight, 32, SDL_PIXELFORMAT_ARGB8888);
        if (exact && SDL_SoftStretchLinear(argb, nullptr, exact, nullptr) != 0) {
            SDL_FreeSurface(exact);
            exact = nullptr;
        }
        SDL_FreeSurface(argb);
        argb = exact;
    }
    return argb;
}

SDL_Surface* SdlRenderer::bakeSurface(const Art& a, int pixelWidth, int pixelHeight, int quarterDegrees, bool& opaque,
                                      SDL_Surface* upright, SDL_Surface** keep) {
    opaque = false;
    SDL_Surface* argb = upright ? upright : uprightSurface(a, pixelWidth, pixelHeight);
    if (!argb) return nullptr;
    // The upright raster is only read from here on when it is kept.
    const bool mine = !upright && !keep;
    if (keep && !upright) *keep = argb;
    SDL_Surface* turned = quarterDegrees % 1440 != 0 ? rotated(argb, static_cast<float>(quarterDegrees) / 4) : nullptr;
    SDL_Surface* use = turned ? turned : mine ? argb : SDL_DuplicateSurface(argb);
    if (mine && use != argb) SDL_FreeSurface(argb);
    if (!use) return nullptr;
    // A picture without transparency (a background) is copied without
    // blending, the dearest step for the software renderer.
    opaque = true;
    for (int y = 0; y < use->h && opaque; ++y) {
        const auto* row = reinterpret_cast<const Uint32*>(static_cast<const Uint8*>(use->pixels) + y * use->pitch);
        for (int x = 0; x < use->w; ++x)
            if ((row[x] >> 24) != 0xff) {
                opaque = false;
                break;
            }
    }
    if (!opaque) return use;
    // Opaque pictures drop their alpha channel: in the screen's own format
    // a copy is a plain memory copy.
    SDL_Surface* solid = SDL_ConvertSurfaceFormat(use, SDL_PIXELFORMAT_RGB888, 0);
    if (!solid) return use;
    SDL_FreeSurface(use);
    return solid;
}

bool SdlRenderer::keepsUpright(int pixelWidth, int pixelHeight) const {
    // A tile's picture comes to rest at a new angle after each turn of it:
    // pictures of that size keep their upright raster, so baking another
    // angle is a turn of it rather than rasterising the SVG again.
    const double screen = static_cast<double>(box_.width) * static_cast<double>(box_.height);
    return static_cast<double>(pixelWidth) * pixelHeight * kUprightShare <= screen;
}

SDL_Surface* SdlRenderer::keptUpright(const std::string& name, int pixelWidth, int pixelHeight) {
    auto it = uprights_.find(std::make_tuple(name, pixelWidth, pixelHeight));
    if (it == uprights_.end()) return nullptr;
    it->second.lastUsed = frame_;
    return it->second.surface;
}

void SdlRenderer::keepUpright(const std::string& name, int pixelWidth, int pixelHeight, SDL_Surface* surface) {
    Upright& u = uprights_[std::make_tuple(name, pixelWidth, pixelHeight)];
    // Two bakes of one picture in the same frame may each have made one.
    if (u.surface) {
        SDL_FreeSurface(surface);
        return;
    }
    u.surface = surface;
    u.lastUsed = frame_;
    u.bytes = static_cast<std::size_t>(surface->pitch) * static_cast<std::size_t>(surface->h);
    cacheBytes_ += u.bytes;
}

SDL_Texture* SdlRenderer::baked(const std::string& name, const Art& a, int pixelWidth, int pixelHeight,
                                int quarterDegrees, int& outW, int& outH, bool& opaque) {
    BakeKey key{name, pixelWidth, pixelHeight, quarterDegrees};
    auto it = baked_.find(key);
    if (it == baked_.end()) {
        if (pass_ == Pass::Pictures) {
            if (!ready_.count(key)) want(key, a);
            return nullptr;
        }
        // Baked ahead, on this frame's threads, or here.
        if (!fromAhead(key) && !awaitJob(key)) rasteriseHere(key, a);
        it = baked_.find(key);
    }
    it->second.lastUsed = frame_;
    outW = it->second.width;
    outH = it->second.height;
    opaque = it->second.opaque;
    return it->second.texture;
}

void SdlRenderer::drawPicture(const std::string& name, const Affine2& world, const Color& tint, const Node* node) {
    if (pass_ == Pass::Texts || name.empty() || tint.a <= 0) return;
    const Art& a = art(name);
    if (a.missing) return;
    Placement p = decompose(world);
    // Pixels per SVG unit along each axis, as the picture appears.
    float sx = std::fabs(p.scaleX) * box_.scale;
    float sy = std::fabs(p.scaleY) * box_.scale;
    if (sx < 1e-3f || sy < 1e-3f) return;
    Vec3 c = box_.toPixel(p.x, p.y);
    // A picture drawn the same way as in the last frame (most of them: a
    // puzzle mostly stands still) is copied one to one from a texture baked
    // at that size and angle, which the software renderer does fastest.
    const int ew = static_cast<int>(std::lround(a.size.width * sx));
    const int eh = static_cast<int>(std::lround(a.size.height * sy));
    if (a.solid && std::fabs(p.angle) < 1e-3f) {
        // Placed as a baked copy of it would be.
        const SDL_FRect dst{std::round(c.x - static_cast<float>(ew) / 2), std::round(c.y - static_cast<float>(eh) / 2),
                            static_cast<float>(ew), static_cast<float>(eh)};
        const Color own{a.fill.r / 255.0f, a.fill.g / 255.0f, a.fill.b / 255.0f, 1};
        record(nullptr, dst, nullptr, multiply(own, tint), tint.a >= 1 ? SDL_BLENDMODE_NONE : SDL_BLENDMODE_BLEND);
        return;
    }
    if (ew >= 1 && eh >= 1 && static_cast<float>(ew) <= kMaxRasterSide && static_cast<float>(eh) <= kMaxRasterSide && p.scaleX > 0 && p.scaleY > 0) {
        int quarter = static_cast<int>(std::lround(p.angle * 4)) % 1440;
        if (quarter < 0) quarter += 1440;
        BakeKey key{name, ew, eh, quarter};
        // A frame being planned sees the pictures as the frame itself will.
        std::set<BakeKey>& seen = pass_ == Pass::Pictures ? planSeen_ : seenNow_;
        const bool steady = seenBefore_.count(key) != 0 || seen.count(key) != 0;
        seen.insert(key);
        // Shown for the first time and standing still: the next frame drawn
        // will bake it, so the worker starts on it now.
        if (!steady && pass_ == Pass::Draw && node && keepsUpright(ew, eh) && standsStill(*node) &&
            (opened_ || !drewBefore(name)) && startAhead())
            queueAhead(key, a, aheadJobs_);
        if (steady) {
            int bw = 0, bh = 0;
            bool opaque = false;
            SDL_Texture* t = baked(name, a, ew, eh, quarter, bw, bh, opaque);
            if (pass_ != Pass::Draw) return;
            if (t) {
                SDL_FRect dst{std::round(c.x - static_cast<float>(bw) / 2), std::round(c.y - static_cast<float>(bh) / 2),
                              static_cast<float>(bw), static_cast<float>(bh)};
                record(t, dst, nullptr, tint, opaque && tint.a >= 1 ? SDL_BLENDMODE_NONE : SDL_BLENDMODE_BLEND);
                return;
            }
        }
    }
    // One uniform rasterising scale; an uneven stretch is left to the blit.
    float k = scaleBucket(std::max(sx, sy));
    k = std::min(k, kMaxRasterSide / std::max(a.size.width, a.size.height));
    int pw = std::max(1, static_cast<int>(std::lround(a.size.width * k)));
    int ph = std::max(1, static_cast<int>(std::lround(a.size.height * k)));
    SDL_Texture* texture = raster(name, a, pw, ph);
    if (!texture) return;
    const float w = a.size.width * sx, h = a.size.height * sy;
    record(texture, SDL_FRect{c.x - w / 2, c.y - h / 2, w, h}, &p, tint, SDL_BLENDMODE_BLEND);
}

void SdlRenderer::drawLabel(const Label& label, const Affine2& world) {
    if (pass_ == Pass::Pictures) return;
    if (!font_ || label.text.empty() || label.color.a <= 0) return;
    Placement p = decompose(world);
    float sx = std::fabs(p.scaleX) * box_.scale;
    float sy = std::fabs(p.scaleY) * box_.scale;
    float k = std::max(sx, sy);
    float wanted = label.size * k;
    if (wanted < 1 || sx < 1e-3f || sy < 1e-3f) return;
    // Small text at its exact pixel size (hinting matters there); larger
    // text in the same buckets as pictures, so a growing caption does not
    // make a texture per frame.
    int px = wanted <= 32 ? static_cast<int>(std::ceil(wanted))
                          : static_cast<int>(std::lround(scaleBucket(wanted)));
    px = std::min(px, 512);
    // The wrap width in the rendered font's pixels; text drawn at a bucketed
    // size is scaled afterwards, so the lines break where they would at the
    // exact size.
    const int wrapPx = label.wrapWidth > 0
                           ? std::max(1, static_cast<int>(std::lround(label.wrapWidth * static_cast<float>(px) / label.size)))
                           : 0;
    // The rim in the same font pixels; at least one pixel, so a thin rim
    // does not vanish on a small screen.
    const int rimPx = label.outline.width > 0
                          ? std::max(1, static_cast<int>(std::lround(label.outline.width * static_cast<float>(px) / label.size)))
                          : 0;
    Vec3 c = box_.toPixel(p.x, p.y);
    const float fit = wanted / static_cast<float>(px);
    auto place = [&](const Text& t, Vec3 at, const Color& tint) {
        const float w = static_cast<float>(t.width) * fit * sx / k, h = static_cast<float>(t.height) * fit * sy / k;
        record(t.texture, SDL_FRect{at.x - w / 2, at.y - h / 2, w, h}, &p, tint, SDL_BLENDMODE_BLEND);
    };
    const Text* letters = text(label.text, px, wrapPx, 0);
    if (!letters) return;
    // Shadow and rim under the letters.
    const TextOutline& o = label.outline;
    if (o.shadow != 0 && o.shadowColor.a > 0) {
        const Vec3 below = world.apply(0, -o.shadow);
        place(*letters, box_.toPixel(below.x, below.y), o.shadowColor);
    }
    if (rimPx > 0 && o.color.a > 0)
        if (const Text* rim = text(label.text, px, wrapPx, rimPx)) place(*rim, c, o.color);
    place(*letters, c, label.color);
}

const SdlRenderer::Text* SdlRenderer::text(const std::string& words, int px, int wrapPx, int rimPx) {
    // A wrapped text is cached apart from the same text unwrapped, and a
    // rim apart from the letters.
    std::string key = words;
    if (wrapPx > 0) key += '\x1f' + std::to_string(wrapPx);
    if (rimPx > 0) key += '\x1e' + std::to_string(rimPx);
    auto it = texts_.find(std::make_pair(key, px));
    if (it == texts_.end()) {
        if (fontSize_ != px) {
            TTF_SetFontSize(font_, px);
            fontSize_ = px;
        }
        if (rimPx > 0) TTF_SetFontOutline(font_, rimPx);
        // Drawn white and coloured by the texture's colour, so a fading or
        // recoloured caption keeps its texture.
        SDL_Surface* surface =
            TTF_RenderUTF8_Blended_Wrapped(font_, words.c_str(), SDL_Color{255, 255, 255, 255}, static_cast<Uint32>(wrapPx));
        if (rimPx > 0) TTF_SetFontOutline(font_, 0);
        Text t;
        if (surface) {
            t.texture = SDL_CreateTextureFromSurface(renderer_, surface);
            t.width = surface->w;
            t.height = surface->h;
            SDL_FreeSurface(surface);
            if (t.texture) SDL_SetTextureBlendMode(t.texture, SDL_BLENDMODE_BLEND);
        }
        if (!t.texture && reported_.insert("text:" + words).second)
            log_.line("cannot draw text \"" + words + "\": " + TTF_GetError());
        it = texts_.emplace(std::make_pair(key, px), t).first;
        counted(it->second);
    }
    Text& t = it->second;
    t.lastUsed = frame_;
    return t.texture ? &t : nullptr;
}

void SdlRenderer::record(SDL_Texture* texture, const SDL_FRect& dst, const Placement* turn, const Color& tint,
                         SDL_BlendMode blend) {
    DrawOp op;
    op.texture = texture;
    op.dst = dst;
    if (turn) {
        // Counter-clockwise in y-up is clockwise for SDL, negated.
        op.angle = static_cast<double>(-turn->angle);
        // Taking the scale back out of a turned transform leaves a few
        // millionths of a pixel of noise that depends on the angle, and the
        // renderer cuts a copy's size to whole pixels: a 64-pixel fan would
        // now and then be drawn 63 wide. Its rectangle is held to 1/256 of
        // a pixel, which keeps every size and place it is meant to have.
        if (op.angle != 0) {
            auto steady = [](float v) { return std::round(v * 256.0f) / 256.0f; };
            op.dst = SDL_FRect{steady(dst.x), steady(dst.y), steady(dst.w), steady(dst.h)};
        }
        op.flip = turn->scaleY < 0 ? SDL_FLIP_VERTICAL : SDL_FLIP_NONE;
        if (turn->scaleX < 0) op.flip = static_cast<SDL_RendererFlip>(op.flip | SDL_FLIP_HORIZONTAL);
    }
    op.plain = turn == nullptr;
    op.r = channel(tint.r);
    op.g = channel(tint.g);
    op.b = channel(tint.b);
    op.a = channel(tint.a);
    op.blend = blend;
    op.bounds = turnedBounds(op.dst.x + op.dst.w / 2, op.dst.y + op.dst.h / 2, op.dst.w, op.dst.h, op.angle, kCopyMargin);
    ops_.push_back(op);
}

void SdlRenderer::issue(const PixelRect* clip, std::size_t from, std::size_t to) {
    for (std::size_t i = from; i < ops_.size() && i < to; ++i) {
        const DrawOp& op = ops_[i];
        if (clip && !op.bounds.overlaps(*clip)) continue;
        if (i == 0 && layered_) {
            // The backdrop's pixels as its whole copy left them.
            SDL_Rect r{static_cast<int>(box_.x), static_cast<int>(box_.y), static_cast<int>(std::lround(box_.width)),
                       static_cast<int>(std::lround(box_.height))};
            if (clip) {
                const PixelRect part = clip->clippedTo(PixelRect{r.x, r.y, r.w, r.h});
                r = SDL_Rect{part.x, part.y, part.w, part.h};
            }
            if (r.w > 0 && r.h > 0) SDL_RenderCopy(renderer_, layer_, &r, &r);
            continue;
        }
        issueOne(op);
    }
}

bool SdlRenderer::prepareLayer(const SDL_Rect& area, int outW, int outH) {
    layered_ = false;
    if (ops_.empty() || !ops_.front().inner) return false;
    const std::uint64_t key = ops_.front().key();
    if (layer_ && layerW_ == outW && layerH_ == outH && layerKey_ == key) return layered_ = true;
    if (!layer_ || layerW_ != outW || layerH_ != outH) {
        if (layer_) SDL_DestroyTexture(layer_);
        layer_ = SDL_CreateTexture(renderer_, SDL_PIXELFORMAT_RGB888, SDL_TEXTUREACCESS_TARGET, outW, outH);
        layerW_ = outW;
        layerH_ = outH;
        if (!layer_) return false;
        SDL_SetTextureBlendMode(layer_, SDL_BLENDMODE_NONE);
    }
    SDL_Texture* target = SDL_GetRenderTarget(renderer_);
    if (SDL_SetRenderTarget(renderer_, layer_) != 0) return false;
    // Drawn as a whole frame draws it: on the area's colour, inside the area.
    SDL_RenderSetClipRect(renderer_, &area);
    paintArea(area);
    issueOne(ops_.front());
    SDL_RenderSetClipRect(renderer_, nullptr);
    SDL_SetRenderTarget(renderer_, target);
    layerKey_ = key;
    return layered_ = true;
}

void SdlRenderer::issueOne(const DrawOp& op) {
    if (!op.texture) {
        SDL_SetRenderDrawBlendMode(renderer_, op.blend);
        SDL_SetRenderDrawColor(renderer_, op.r, op.g, op.b, op.a);
        SDL_RenderFillRectF(renderer_, &op.dst);
        SDL_SetRenderDrawBlendMode(renderer_, SDL_BLENDMODE_NONE);
        return;
    }
    // Colour and blending are taken as the copy is queued, so one
    // texture may appear several times in different tints.
    SDL_SetTextureColorMod(op.texture, op.r, op.g, op.b);
    SDL_SetTextureAlphaMod(op.texture, op.a);
    SDL_SetTextureBlendMode(op.texture, op.blend);
    int tw = 0, th = 0;
    if (op.inner && SDL_QueryTexture(op.texture, nullptr, nullptr, &tw, &th) == 0 && tw > 2 && th > 2) {
        const SDL_Rect inside{1, 1, tw - 2, th - 2};
        SDL_RenderCopyF(renderer_, op.texture, &inside, &op.dst);
    } else if (op.plain) {
        SDL_RenderCopyF(renderer_, op.texture, nullptr, &op.dst);
    } else {
        SDL_RenderCopyExF(renderer_, op.texture, nullptr, &op.dst, op.angle, nullptr, op.flip);
    }
}

bool SdlRenderer::coversArea(const SDL_Rect& rect) const {
    if (ops_.empty()) return false;
    const DrawOp& op = ops_.front();
    // Copied without blending means opaque (see baked()).
    return op.plain && op.blend == SDL_BLENDMODE_NONE && op.dst.x <= static_cast<float>(rect.x) &&
           op.dst.y <= static_cast<float>(rect.y) && op.dst.x + op.dst.w >= static_cast<float>(rect.x + rect.w) &&
           op.dst.y + op.dst.h >= static_cast<float>(rect.y + rect.h);
}

void SdlRenderer::paintArea(const SDL_Rect& rect) {
    if (coversArea(rect)) return;
    SDL_SetRenderDrawColor(renderer_, kAreaColor.r, kAreaColor.g, kAreaColor.b, kAreaColor.a);
    SDL_RenderFillRect(renderer_, &rect);
}

namespace {

// Whether the copy is an upright picture that covers the whole area but for
// less than `slack` pixels along any edge.
template <class Op>
bool coversWhole(const Op& op, const SDL_Rect& area, float slack) {
    return op.texture && op.angle == 0 && op.flip == SDL_FLIP_NONE &&
           op.dst.x <= static_cast<float>(area.x) + slack && op.dst.y <= static_cast<float>(area.y) + slack &&
           op.dst.x + op.dst.w >= static_cast<float>(area.x + area.w) - slack &&
           op.dst.y + op.dst.h >= static_cast<float>(area.y + area.h) - slack;
}

// The area is whole pixels and a picture's rectangle is not: a backdrop
// scaled to the logical screen may end a fraction of a pixel short of the
// area's edge, which would leave a line of the area's colour between it
// and its mirror image beyond. Such a copy is stretched by that fraction.
// Its outermost texels are only partly covered by the rasteriser at such
// sizes, and darker for it: it is drawn from inside them.
template <class Op>
void reachAreaEdges(Op& op, const SDL_Rect& area) {
    if (!coversWhole(op, area, 1)) return;
    op.inner = true;
    const float left = static_cast<float>(area.x), top = static_cast<float>(area.y);
    const float right = static_cast<float>(area.x + area.w), bottom = static_cast<float>(area.y + area.h);
    if (op.dst.x > left) {
        op.dst.w += op.dst.x - left;
        op.dst.x = left;
    }
    if (op.dst.y > top) {
        op.dst.h += op.dst.y - top;
        op.dst.y = top;
    }
    if (op.dst.x + op.dst.w < right) op.dst.w = right - op.dst.x;
    if (op.dst.y + op.dst.h < bottom) op.dst.h = bottom - op.dst.y;
    op.bounds = turnedBounds(op.dst.x + op.dst.w / 2, op.dst.y + op.dst.h / 2, op.dst.w, op.dst.h, 0, kCopyMargin);
}

}  // namespace

void SdlRenderer::fillBars(const SDL_Rect& area, int outW, int outH) {
    // Every screen starts with its backdrop over the whole logical area; on
    // a window of another shape (most phones are taller than the logical
    // screen) it runs on to the window's edges, and so does a shade laid
    // over the whole screen behind a dialog: no bars show.
    auto wholeScreen = [&area](const DrawOp& op) { return coversWhole(op, area, 0); };
    // Only the bars: the area is painted over in any case, and clearing the
    // whole window first would touch every pixel twice.
    if (ops_.empty() || !wholeScreen(ops_.front()) || ops_.front().blend != SDL_BLENDMODE_NONE) {
        const SDL_Rect bars[4] = {
            {0, 0, outW, area.y},
            {0, area.y + area.h, outW, outH - area.y - area.h},
            {0, area.y, area.x, area.h},
            {area.x + area.w, area.y, outW - area.x - area.w, area.h},
        };
        SDL_SetRenderDrawColor(renderer_, kBarColor.r, kBarColor.g, kBarColor.b, kBarColor.a);
        for (const SDL_Rect& bar : bars)
            if (bar.w > 0 && bar.h > 0) SDL_RenderFillRect(renderer_, &bar);
    }
    if (area.x <= 0 && area.y <= 0 && area.x + area.w >= outW && area.y + area.h >= outH) return;
    for (const DrawOp& op : ops_) {
        int tw = 0, th = 0;
        if (!wholeScreen(op) || SDL_QueryTexture(op.texture, nullptr, nullptr, &tw, &th) != 0) continue;
        // The copy's own rectangle, which may hang over the area a little.
        Letterbox picture;
        picture.x = op.dst.x;
        picture.y = op.dst.y;
        picture.width = op.dst.w;
        picture.height = op.dst.h;
        SDL_SetTextureColorMod(op.texture, op.r, op.g, op.b);
        SDL_SetTextureAlphaMod(op.texture, op.a);
        SDL_SetTextureBlendMode(op.texture, op.blend);
        // The mirror images too are taken from inside the partly covered
        // outermost texels, or each seam would show a dark line.
        const int ex = tw > 2 ? 1 : 0, ey = th > 2 ? 1 : 0;
        const float iw = static_cast<float>(tw - 2 * ex), ih = static_cast<float>(th - 2 * ey);
        for (const MirrorPiece& p : mirrorAround(picture, outW, outH)) {
            const SDL_Rect src{ex + static_cast<int>(std::lround(p.srcX * iw)), ey + static_cast<int>(std::lround(p.srcY * ih)),
                               std::max(1, static_cast<int>(std::lround(p.srcW * iw))),
                               std::max(1, static_cast<int>(std::lround(p.srcH * ih)))};
            // On whole pixels: a renderer that drops a fraction of a pixel
            // would otherwise leave the window's last row or column bare.
            const float x0 = std::round(p.dstX), y0 = std::round(p.dstY);
            const SDL_FRect dst{x0, y0, std::round(p.dstX + p.dstW) - x0, std::round(p.dstY + p.dstH) - y0};
            const int flip = (p.flipX ? SDL_FLIP_HORIZONTAL : 0) | (p.flipY ? SDL_FLIP_VERTICAL : 0);
            SDL_RenderCopyExF(renderer_, op.texture, &src, &dst, 0, nullptr, static_cast<SDL_RendererFlip>(flip));
        }
    }
}

DirtyRects SdlRenderer::changes(const PixelRect& area, int outW, int outH) {
    DirtyRects dirty(area);
    added_.clear();
    keys_.clear();
    for (const DrawOp& op : ops_) keys_.push_back(op.key());
    std::vector<std::size_t> gone, added;
    if (!lastValid_ || outW != lastOutW_ || outH != lastOutH_ || !compareDraws(lastKeys_, keys_, gone, added)) {
        dirty.addWhole();
        return dirty;
    }
    // A whole-screen copy that came or went changes its mirror images
    // outside the area as well: the whole window is drawn again.
    const SDL_Rect box{area.x, area.y, area.w, area.h};
    for (std::size_t i : gone)
        if (coversWhole(lastOps_[i], box, 0)) dirty.addWhole();
    for (std::size_t i : added)
        if (coversWhole(ops_[i], box, 0)) dirty.addWhole();
    if (dirty.whole()) return dirty;
    for (std::size_t i : gone) dirty.add(lastOps_[i].bounds);
    for (std::size_t i : added) dirty.add(ops_[i].bounds);
    added_.assign(ops_.size(), 0);
    for (std::size_t i : added) added_[i] = 1;
    // A scaled or turned copy cut by the clip samples its picture a little
    // differently from one drawn whole: such a copy is redrawn whole.
    for (bool grew = true; grew && !dirty.whole();) {
        grew = false;
        for (const DrawOp& op : ops_)
            if (!op.plain && dirty.takeWholly(op.bounds)) grew = true;
    }
    return dirty;
}

SDL_Texture* SdlRenderer::canvas(int outW, int outH) {
    if (keepsPixels_) return nullptr;
    if (!canvas_ || canvasW_ != outW || canvasH_ != outH) {
        if (canvas_) SDL_DestroyTexture(canvas_);
        canvas_ = SDL_CreateTexture(renderer_, SDL_PIXELFORMAT_RGB888, SDL_TEXTUREACCESS_TARGET, outW, outH);
        canvasW_ = outW;
        canvasH_ = outH;
        if (canvas_) SDL_SetTextureBlendMode(canvas_, SDL_BLENDMODE_NONE);
        invalidate();
    }
    return canvas_;
}

template <typename Entry>
void SdlRenderer::counted(Entry& entry) {
    entry.bytes = textureBytes(entry.texture);
    cacheBytes_ += entry.bytes;
}

bool SdlRenderer::sweep(std::size_t screenBytes) {
    const std::uint64_t now = frame_;
    std::size_t freed = 0;
    auto closed = [&](const auto& e) { return e.bytes * 2 >= screenBytes && now - e.lastUsed > kScreenPictureFrames; };
    freed += dropIf(rasters_, closed) + dropIf(baked_, closed) + dropIf(texts_, closed);
    cacheBytes_ -= freed;
    bool texturesWent = freed > 0;
    if (cacheBytes_ > kCacheBytes) {
        // Kept pixels go first: they are quickly drawn again, and nothing
        // on record points at them.
        const std::size_t kept = dropIf(under_, [now](const Under& u) { return u.lastUsed < now; });
        keptBytes_ -= kept;
        cacheBytes_ -= kept;
    }
    if (cacheBytes_ > kCacheBytes) {
        // The oldest frame whose pictures must all go to come under the
        // budget; this frame's own are kept whatever they weigh.
        std::vector<std::pair<std::uint64_t, std::size_t>> ages;
        auto collect = [&](const auto& cache) {
            for (const auto& [key, e] : cache)
                if (e.lastUsed < now) ages.emplace_back(e.lastUsed, e.bytes);
        };
        collect(rasters_);
        collect(baked_);
        collect(texts_);
        collect(uprights_);
        std::sort(ages.begin(), ages.end());
        std::size_t over = cacheBytes_ - kCacheBytes, taken = 0;
        std::uint64_t cutoff = 0;
        for (const auto& [age, bytes] : ages) {
            if (taken >= over) break;
            taken += bytes;
            cutoff = age;
        }
        auto old = [&](const auto& e) { return e.lastUsed <= cutoff && e.lastUsed < now; };
        const std::size_t more = dropIf(rasters_, old) + dropIf(baked_, old) + dropIf(texts_, old);
        cacheBytes_ -= more + dropIf(uprights_, old);
        texturesWent = texturesWent || more > 0;
    }
    return texturesWent;
}

namespace {
bool leftOutOfCaptures(const Node& n) {
    for (const Node* p = &n; p; p = p->parent())
        if (!p->inCaptures) return true;
    return false;
}
}  // namespace

void SdlRenderer::collect(Scene* scene, bool forCapture) {
    ops_.clear();
    tweening_ = false;
    if (!scene) return;
    visitDrawn(scene->root(), [&](Node& n, const Affine2& world) {
        if (!n.tweens.empty()) tweening_ = true;
        if (forCapture && leftOutOfCaptures(n)) return;
        if (n.texture) drawPicture(n.texture->name, world, n.texture->tint);
        Color buttonTint;
        if (n.button) buttonTint = &n == pressed_ ? n.button->pressedColor : n.button->defaultColor;
        if (n.sprite) drawPicture(n.sprite->name, world, multiply(n.sprite->tint, buttonTint), &n);
        else if (n.button && !n.button->normalSprite.empty())
            drawPicture(n.button->normalSprite, world, buttonTint, &n);
        if (n.label) drawLabel(*n.label, world);
    });
}

void SdlRenderer::plan(Scene* scene, bool forCapture) {
    rasterisedBefore_ = rasterised_;
    rasterised_ = 0;
    const bool opened = scene != lastScene_;
    lastScene_ = scene;
#ifdef __EMSCRIPTEN__
    // The browser build runs on one thread.
    (void)forCapture;
    (void)opened;
#else
    if (!scene || (!opened && rasterisedBefore_ < 2)) return;
    const unsigned cores = std::thread::hardware_concurrency();
    if (cores < 2 || rasterThreads_ == 0) return;
    jobs_ = std::make_unique<Jobs>();
    pass_ = Pass::Pictures;
    planSeen_.clear();
    planned_.clear();
    collect(scene, forCapture);
    pass_ = Pass::Draw;
    ops_.clear();
    std::vector<Job>& list = jobs_->list;
    if (list.size() < 2) {
        jobs_.reset();
        return;
    }
    // The largest first: they take longest, and the frame waits for the last.
    auto pixels = [](const Job& j) { return static_cast<long long>(std::get<1>(j.key)) * std::get<2>(j.key); };
    std::stable_sort(list.begin(), list.end(), [&](const Job& x, const Job& y) { return pixels(x) > pixels(y); });
    const std::size_t workers = std::min<std::size_t>({list.size(), cores - 1, rasterThreads_});
    Jobs& jobs = *jobs_;
    for (std::size_t i = 0; i < workers; ++i)
        jobs.workers.emplace_back([&jobs] {
            std::unique_lock lock(jobs.mutex);
            for (;;) {
                auto job = std::find_if(jobs.list.begin(), jobs.list.end(), [](const Job& j) { return j.state == 0; });
                if (job == jobs.list.end()) return;
                job->state = 1;
                lock.unlock();
                runJob(*job);
                lock.lock();
                job->state = 2;
                jobs.done.notify_all();
            }
        });
    // Meanwhile the frame's new text is drawn here (the font is not safe to
    // share between threads), so that the frame then mostly waits for the
    // largest picture alone.
    pass_ = Pass::Texts;
    collect(scene, forCapture);
    pass_ = Pass::Draw;
    ops_.clear();
#endif
}

void SdlRenderer::bakeAhead(Scene* scene) {
    if (!startAhead()) return;
    Node& root = scene->root();
    bakeAheadFrom(root, root.parent() ? worldTransform(*root.parent()) : Affine2{}, false, aheadJobs_);
}

void SdlRenderer::bakeAheadFrom(Node& node, const Affine2& parent, bool moving, std::vector<Job>& jobs) {
    if (!node.isShown()) return;
    moving = moving || !node.tweens.empty();
    const Affine2 world = parent * restingTransform(node);
    const std::string* name = node.sprite                                        ? &node.sprite->name
                              : node.button && !node.button->normalSprite.empty() ? &node.button->normalSprite
                                                                                  : nullptr;
    if (moving && name && !name->empty() && ahead_->asked.size() < kAheadMost) {
        // The key drawPicture will bake it under once it stands still.
        const Art& a = art(*name);
        const Placement p = decompose(world);
        const float sx = std::fabs(p.scaleX) * box_.scale, sy = std::fabs(p.scaleY) * box_.scale;
        const int ew = static_cast<int>(std::lround(a.size.width * sx));
        const int eh = static_cast<int>(std::lround(a.size.height * sy));
        if (!a.missing && !(a.solid && std::fabs(p.angle) < 1e-3f) && sx >= 1e-3f && sy >= 1e-3f && ew >= 1 && eh >= 1 &&
            p.scaleX > 0 && p.scaleY > 0 && keepsUpright(ew, eh)) {
            int quarter = static_cast<int>(std::lround(p.angle * 4)) % 1440;
            if (quarter < 0) quarter += 1440;
            queueAhead(BakeKey{*name, ew, eh, quarter}, a, jobs);
        }
    }
    for (auto& child : node.children()) bakeAheadFrom(*child, world, moving, jobs);
}

bool SdlRenderer::standsStill(const Node& node) {
    for (const Node* n = &node; n; n = n->parent())
        if (!n->tweens.empty() || (n->spin && n->spin->enabled)) return false;
    return true;
}

bool SdlRenderer::drewBefore(const std::string& name) const {
    // A picture drawn last frame under another key is likely on the move
    // (placed by a script frame after frame): none baked ahead for it.
    auto it = seenBefore_.lower_bound(BakeKey{name, std::numeric_limits<int>::min(), 0, 0});
    return it != seenBefore_.end() && std::get<0>(*it) == name;
}

void SdlRenderer::queueAhead(BakeKey key, const Art& a, std::vector<Job>& jobs) {
    if (baked_.count(key) || ahead_->asked.size() >= kAheadMost || !ahead_->asked.insert(key).second) return;
    Job job;
    job.key = std::move(key);
    job.art = &a;
    // The worker turns its own copy: the kept one may go meanwhile.
    const auto& [name, w, h, quarter] = job.key;
    if (SDL_Surface* upright = keptUpright(name, w, h)) job.upright = SDL_DuplicateSurface(upright);
    jobs.push_back(std::move(job));
}

bool SdlRenderer::startAhead() {
#ifdef __EMSCRIPTEN__
    return false;
#else
    if (ahead_) return true;
    if (!bakesAhead_ || std::thread::hardware_concurrency() < 2) return false;
    ahead_ = std::make_unique<Ahead>();
    ahead_->worker = std::thread([ahead = ahead_.get()] { ahead->run(); });
    return true;
#endif
}

void SdlRenderer::sendAhead(std::vector<Job>& jobs) {
    if (jobs.empty()) return;
    {
        std::lock_guard lock(ahead_->mutex);
        for (Job& job : jobs) ahead_->todo.push_back(std::move(job));
    }
    jobs.clear();
    ahead_->wake.notify_one();
}

void SdlRenderer::takeAhead() {
    if (!ahead_) return;
    std::vector<Job> done;
    {
        std::lock_guard lock(ahead_->mutex);
        done.swap(ahead_->done);
    }
    for (Job& job : done) {
        if (baked_.count(job.key)) {
            // Baked here meanwhile.
            ahead_->asked.erase(job.key);
            Ahead::free(job);
            continue;
        }
        Ready& r = ready_[job.key];
        r.job = std::move(job);
        r.since = frame_;
    }
    // Poses that never came to be drawn (a turn tapped again before it ended).
    for (auto it = ready_.begin(); it != ready_.end();) {
        if (frame_ - it->second.since > kAheadFrames) {
            ahead_->asked.erase(it->first);
            Ahead::free(it->second.job);
            it = ready_.erase(it);
        } else {
            ++it;
        }
    }
}

void SdlRenderer::dropReady() {
    for (auto& [key, r] : ready_) {
        if (ahead_) ahead_->asked.erase(key);
        Ahead::free(r.job);
    }
    ready_.clear();
}

bool SdlRenderer::fromAhead(const BakeKey& key) {
    if (!ahead_) return false;
    Job job;
    if (auto ready = ready_.find(key); ready != ready_.end()) {
        job = std::move(ready->second.job);
        ready_.erase(ready);
    } else if (!ahead_->asked.count(key)) {
        return false;
    } else if (auto mine = std::find_if(aheadJobs_.begin(), aheadJobs_.end(), [&](const Job& j) { return j.key == key; });
               mine != aheadJobs_.end()) {
        // Asked for by this very frame: baked here after all.
        ahead_->asked.erase(key);
        Ahead::free(*mine);
        aheadJobs_.erase(mine);
        return false;
    } else if (!ahead_->await(key, job)) {
        ahead_->asked.erase(key);
        return false;
    }
    ahead_->asked.erase(key);
    adopt(job);
    // Rasterised on the worker, not by this frame.
    --rasterised_;
    return true;
}

SdlRenderer::Job SdlRenderer::makeJob(const BakeKey& key, const Art& a) {
    Job job;
    const auto& [name, w, h, quarter] = key;
    if (quarter >= 0) {
        job.upright = keptUpright(name, w, h);
        job.keepUpright = !job.upright && keepsUpright(w, h);
    }
    job.key = key;
    job.art = &a;
    return job;
}

void SdlRenderer::want(BakeKey key, const Art& a) {
    if (!planned_.insert(key).second) return;
    jobs_->list.push_back(makeJob(key, a));
}

void SdlRenderer::rasteriseHere(const BakeKey& key, const Art& a) {
    Job job = makeJob(key, a);
    runJob(job);
    adopt(job);
}

void SdlRenderer::adopt(Job& job) {
    const auto& [name, w, h, quarter] = job.key;
    ++rasterised_;
    SDL_Texture* texture = job.surface ? SDL_CreateTextureFromSurface(renderer_, job.surface) : nullptr;
    if (job.surface && !texture) job.error = SDL_GetError();
    if (texture) SDL_SetTextureBlendMode(texture, SDL_BLENDMODE_BLEND);
    if (quarter < 0) {
        if (!texture && reported_.insert("raster:" + name).second)
            log_.line("cannot rasterise picture " + name + ": " + job.error);
        // A failure is cached too, so a broken file costs one attempt per size.
        auto [it, fresh] = rasters_.try_emplace(std::make_pair(name, w));
        if (fresh) {
            it->second = Raster{texture, frame_};
            counted(it->second);
        } else if (texture) {
            SDL_DestroyTexture(texture);
        }
    } else {
        if (job.keepUpright && job.upright) keepUpright(name, w, h, job.upright);
        job.upright = nullptr;
        Baked b;
        b.texture = texture;
        b.opaque = job.opaque;
        if (job.surface) {
            b.width = job.surface->w;
            b.height = job.surface->h;
        }
        b.lastUsed = frame_;
        auto [it, fresh] = baked_.try_emplace(job.key, b);
        if (fresh) counted(it->second);
        else if (texture) SDL_DestroyTexture(texture);
    }
    if (job.surface) SDL_FreeSurface(job.surface);
    job.surface = nullptr;
}

void SdlRenderer::runJob(Job& job) {
    const auto& [name, w, h, quarter] = job.key;
    job.surface = quarter < 0 ? rasterSurface(*job.art, w, h)
                              : bakeSurface(*job.art, w, h, quarter, job.opaque, job.upright,
                                            job.keepUpright ? &job.upright : nullptr);
    if (!job.surface) job.error = SDL_GetError();
}

bool SdlRenderer::awaitJob(const BakeKey& key) {
    if (!jobs_) return false;
    Jobs& jobs = *jobs_;
    std::unique_lock lock(jobs.mutex);
    auto job = std::find_if(jobs.list.begin(), jobs.list.end(), [&](const Job& j) { return j.key == key; });
    if (job == jobs.list.end()) return false;
    if (job->state == 0) {
        // Not started yet: done here rather than waited for.
        job->state = 1;
        lock.unlock();
        runJob(*job);
        lock.lock();
        job->state = 2;
    }
    // Every picture that is ready meanwhile becomes a texture at once, so
    // that its surface goes before the next one comes.
    for (;;) {
        auto ready = std::find_if(jobs.list.begin(), jobs.list.end(), [](const Job& j) { return j.state == 2; });
        if (ready != jobs.list.end()) {
            ready->state = 3;
            lock.unlock();
            adopt(*ready);
            lock.lock();
            continue;
        }
        // Nothing is ready and the lock is held: the job is still being
        // rasterised, and its thread says so once it is done.
        if (job->state == 3) return true;
        jobs.done.wait(lock);
    }
}

void SdlRenderer::finishJobs() {
    if (!jobs_) return;
    for (std::thread& t : jobs_->workers) t.join();
    // Pictures the frame did not take after all.
    for (Job& job : jobs_->list) {
        if (job.surface) SDL_FreeSurface(job.surface);
        if (job.keepUpright && job.upright) SDL_FreeSurface(job.upright);
    }
    jobs_.reset();
}

void SdlRenderer::draw(Scene* scene, bool forCapture) {
    ++frame_;
    seenBefore_ = std::move(seenNow_);
    seenNow_.clear();
    box_ = letterbox();
    int outW = 0, outH = 0;
    SDL_GetRendererOutputSize(renderer_, &outW, &outH);
    SDL_Rect area{static_cast<int>(box_.x), static_cast<int>(box_.y), static_cast<int>(std::lround(box_.width)),
                  static_cast<int>(std::lround(box_.height))};
    takeAhead();
    opened_ = scene != lastDrawn_;
    lastDrawn_ = scene;
    plan(scene, forCapture);
    collect(scene, forCapture);
    finishJobs();
    if (tweening_ && !forCapture) bakeAhead(scene);
    if (ahead_) sendAhead(aheadJobs_);
    aheadJobs_.clear();
    for (DrawOp& op : ops_) reachAreaEdges(op, area);
    // Fills are opaque colours: blending them would cost a multiply per
    // pixel for the same result.
    SDL_BlendMode drawBlend = SDL_BLENDMODE_BLEND;
    SDL_GetRenderDrawBlendMode(renderer_, &drawBlend);
    SDL_SetRenderDrawBlendMode(renderer_, SDL_BLENDMODE_NONE);

    SDL_Texture* target = canvas(outW, outH);
    if (target) SDL_SetRenderTarget(renderer_, target);
    const DirtyRects dirty = changes(PixelRect{area.x, area.y, area.w, area.h}, outW, outH);
    prepareLayer(area, outW, outH);
    if (dirty.whole()) {
        SDL_RenderSetClipRect(renderer_, nullptr);
        fillBars(area, outW, outH);
        // Whatever hangs over the edge of the logical screen stays off the bars.
        SDL_RenderSetClipRect(renderer_, &area);
        paintArea(area);
        issue(nullptr);
    } else {
        // Each changed part drawn as the whole frame would draw it there.
        for (const PixelRect& r : dirty.rects()) {
            if (drawOverUnder(r)) continue;
            const SDL_Rect clip{r.x, r.y, r.w, r.h};
            SDL_RenderSetClipRect(renderer_, &clip);
            paintArea(clip);
            issue(&r);
        }
    }
    SDL_RenderSetClipRect(renderer_, nullptr);
    if (target) {
        SDL_SetRenderTarget(renderer_, nullptr);
        SDL_RenderCopy(renderer_, target, nullptr, nullptr);
    }
    SDL_SetRenderDrawBlendMode(renderer_, drawBlend);
    std::swap(ops_, lastOps_);
    std::swap(keys_, lastKeys_);
    lastValid_ = true;
    lastOutW_ = outW;
    lastOutH_ = outH;
    // Looked over now and then: a walk over every kept entry each frame
    // would cost more than the copies they save.
    if (frame_ % kUnderSweepFrames == 0) {
        const std::size_t unused = dropIf(under_, [this](const Under& u) { return frame_ - u.lastUsed > kUnderFrames; });
        keptBytes_ -= unused;
        cacheBytes_ -= unused;
    }
    if (sweep(static_cast<std::size_t>(area.w) * static_cast<std::size_t>(area.h) * 4)) {
        // Only textures this frame did not draw went, so the copies on
        // record still stand and the next frame is drawn where it changed.
        // But a destroyed texture's address may come back for another
        // picture, and the kept pixels under turning parts and the
        // backdrop's layer know their copies by texture address.
        dropUnder();
        if (!layered_) layerKey_ = 0;
    }
}

void SdlRenderer::dropUnder() {
    for (auto& [key, u] : under_) SDL_DestroyTexture(u.texture);
    under_.clear();
    lookSeen_.clear();
    cacheBytes_ -= keptBytes_;
    keptBytes_ = 0;
}

bool SdlRenderer::roomFor(const PixelRect& c) const {
    const std::size_t bytes = static_cast<std::size_t>(c.w) * static_cast<std::size_t>(c.h) * 4;
    // Kept pixels count against the same budget as the pictures, and never
    // push them out: past its share, a part is simply drawn again.
    return under_.size() < kUnderMost && keptBytes_ + bytes <= kKeptBytes && cacheBytes_ + bytes <= kCacheBytes;
}

bool SdlRenderer::keep(std::uint64_t key, const PixelRect& c) {
    const std::size_t bytes = static_cast<std::size_t>(c.w) * static_cast<std::size_t>(c.h) * 4;
    if (!roomFor(c)) return false;
    // Read back in the window's own format, so the copy back is a plain
    // one; a renderer without a window draws into memory, taken as RGB888.
    // Either way it is exact: the channels are 8 bits in and out.
    SDL_Window* window = SDL_RenderGetWindow(renderer_);
    Uint32 format = window ? SDL_GetWindowPixelFormat(window) : static_cast<Uint32>(SDL_PIXELFORMAT_RGB888);
    if (format == SDL_PIXELFORMAT_UNKNOWN || SDL_BYTESPERPIXEL(format) != 4) format = SDL_PIXELFORMAT_RGB888;
    std::vector<Uint32> pixels(static_cast<std::size_t>(c.w) * static_cast<std::size_t>(c.h));
    const SDL_Rect whole{c.x, c.y, c.w, c.h};
    if (SDL_RenderReadPixels(renderer_, &whole, format, pixels.data(), c.w * 4) != 0) return false;
    SDL_Texture* kept = SDL_CreateTexture(renderer_, format, SDL_TEXTUREACCESS_STATIC, c.w, c.h);
    if (!kept) return false;
    if (SDL_UpdateTexture(kept, nullptr, pixels.data(), c.w * 4) != 0) {
        SDL_DestroyTexture(kept);
        return false;
    }
    SDL_SetTextureBlendMode(kept, SDL_BLENDMODE_NONE);
    under_[key] = Under{kept, c, frame_, bytes};
    keptBytes_ += bytes;
    cacheBytes_ += bytes;
    keptMostBytes_ = std::max(keptMostBytes_, keptBytes_);
    return true;
}

void SdlRenderer::copyKept(Under& u, const PixelRect& r) {
    u.lastUsed = frame_;
    const SDL_Rect clip{r.x, r.y, r.w, r.h};
    SDL_RenderSetClipRect(renderer_, &clip);
    const SDL_Rect from{r.x - u.rect.x, r.y - u.rect.y, r.w, r.h};
    SDL_SetTextureColorMod(u.texture, 255, 255, 255);
    SDL_SetTextureAlphaMod(u.texture, 255);
    SDL_RenderCopy(renderer_, u.texture, &from, &clip);
}

bool SdlRenderer::drawOverUnder(const PixelRect& r) {
    // Only where the renderer keeps the window's pixels from frame to frame.
    if (!keepsPixels_ || added_.size() != ops_.size()) return false;
    std::size_t split = ops_.size();
    for (std::size_t i = 0; i < ops_.size(); ++i)
        if (added_[i] && ops_[i].bounds.overlaps(r)) {
            split = i;
            break;
        }
    if (split == 0 || split == ops_.size()) return false;
    // The rectangle the changed copy can reach at any angle: the same from
    // frame to frame while it turns in place.
    const DrawOp& changed = ops_[split];
    const float side = std::hypot(changed.dst.w, changed.dst.h);
    const PixelRect c = turnedBounds(changed.dst.x + changed.dst.w / 2, changed.dst.y + changed.dst.h / 2, side, side, 0,
                                     kCopyMargin);
    const PixelRect area{static_cast<int>(box_.x), static_cast<int>(box_.y), static_cast<int>(std::lround(box_.width)),
                         static_cast<int>(std::lround(box_.height))};
    if (!c.contains(r) || !area.contains(c)) return false;
    // Copies below are kept as pixels only when a clip cannot change them
    // (one-to-one copies, fills, the backdrop's layer); turned or scaled
    // ones above must lie wholly inside, as a changed part's do. Then the
    // pixels of `c` are those of a whole frame, and a function of the keys
    // of the copies that reach into it.
    std::uint64_t key = 1469598103934665603ull;
    auto mix = [](std::uint64_t& h, std::uint64_t v) { h = (h ^ v) * 1099511628211ull; };
    mix(key, static_cast<std::uint64_t>(static_cast<std::uint32_t>(c.x)) << 32 | static_cast<std::uint32_t>(c.y));
    mix(key, static_cast<std::uint64_t>(static_cast<std::uint32_t>(c.w)) << 32 | static_cast<std::uint32_t>(c.h));
    mix(key, layered_ ? layerKey_ : 0);
    mix(key, keys_.empty() ? 0 : keys_.front());  // it decides whether the area is painted first
    for (std::size_t i = 0; i < split; ++i) {
        const DrawOp& op = ops_[i];
        if (!op.bounds.overlaps(c)) continue;
        if (!op.plain && !(i == 0 && layered_)) return false;
        mix(key, keys_[i]);
    }
    std::uint64_t look = key ^ 0x9e3779b97f4a7c15ull;  // apart from the still copies' own key
    for (std::size_t i = split; i < ops_.size(); ++i) {
        const DrawOp& op = ops_[i];
        if (!op.bounds.overlaps(c)) continue;
        if (!op.plain && !c.contains(op.bounds)) return false;
        mix(look, keys_[i]);
    }
    // The part as a whole, when it has looked like this before.
    auto it = under_.find(look);
    if (it != under_.end() && it->second.rect == c) {
        copyKept(it->second, r);
        ++keptHits_;
        return true;
    }
    // With no room left (a dialog's pictures fill the budget), a part is
    // drawn as it would be without kept pixels, not whole over `c`.
    const bool room = roomFor(c);
    const bool keepLook = !lookSeen_.insert(look).second && room;
    if (lookSeen_.size() > 4 * kUnderMost) lookSeen_.clear();
    it = under_.find(key);
    const bool haveUnder = it != under_.end() && it->second.rect == c;
    if (haveUnder && !keepLook) {
        copyKept(it->second, r);
        issue(&r, split);
        return true;
    }
    if (!haveUnder && !room) return false;
    // Drawn whole over the reachable rectangle (as a whole frame would draw
    // it there), keeping the pixels on the way.
    if (haveUnder) {
        copyKept(it->second, c);
    } else {
        const SDL_Rect whole{c.x, c.y, c.w, c.h};
        SDL_RenderSetClipRect(renderer_, &whole);
        paintArea(whole);
        issue(&c, 0, split);
        keep(key, c);
    }
    issue(&c, split);
    if (keepLook) keep(look, c);
    return true;
}

bool SdlRenderer::savePng(const std::string& path) {
    int w = 0, h = 0;
    SDL_GetRendererOutputSize(renderer_, &w, &h);
    SDL_Surface* surface = SDL_CreateRGBSurfaceWithFormat(0, w, h, 32, SDL_PIXELFORMAT_ARGB8888);
    if (!surface) {
        log_.line(std::string("cannot capture the frame: ") + SDL_GetError());
        return false;
    }
    bool ok = SDL_RenderReadPixels(renderer_, nullptr, SDL_PIXELFORMAT_ARGB8888, surface->pixels, surface->pitch) == 0;
    if (!ok) log_.line(std::string("cannot read the frame back: ") + SDL_GetError());
    if (ok && IMG_SavePNG(surface, path.c_str()) != 0) {
        log_.line("cannot write " + path + ": " + IMG_GetError());
        ok = false;
    }
    SDL_FreeSurface(surface);
    return ok;
}

}  // namespace tw
