#include "platform/sdl/SdlRendererParts.h"

#include <fstream>
#include <sstream>
#include <vector>

#include <SDL_image.h>

namespace tw {

using namespace renderer_parts;

namespace {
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

}  // namespace

void SdlRenderer::dropCaches() {
    dropUnder();
    for (auto& [key, r] : rasters_) SDL_DestroyTexture(r.texture);
    for (auto& [key, t] : texts_) release(t);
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

SdlRenderer::Ink SdlRenderer::inkOf(const SDL_Surface* surface) {
    Ink ink;
    if (!surface) return ink;
    ink.width = surface->w;
    ink.height = surface->h;
    ink.rect = PixelRect{0, 0, surface->w, surface->h};
    const Uint32 alpha = surface->format->Amask;
    if (alpha == 0 || surface->format->BytesPerPixel != 4 || SDL_MUSTLOCK(surface)) return ink;
    int x0 = surface->w, x1 = -1, y0 = surface->h, y1 = -1;
    for (int y = 0; y < surface->h; ++y) {
        const auto* row = reinterpret_cast<const Uint32*>(static_cast<const Uint8*>(surface->pixels) + y * surface->pitch);
        int first = 0;
        while (first < surface->w && (row[first] & alpha) == 0) ++first;
        if (first == surface->w) continue;
        int last = surface->w - 1;
        while ((row[last] & alpha) == 0) --last;
        x0 = std::min(x0, first);
        x1 = std::max(x1, last);
        if (y0 > y) y0 = y;
        y1 = y;
    }
    ink.rect = x1 < 0 ? PixelRect{} : PixelRect{x0, y0, x1 - x0 + 1, y1 - y0 + 1};
    return ink;
}

SDL_Surface* SdlRenderer::rasterSurface(const Art& a, int w, int h) {
    SDL_RWops* rw = SDL_RWFromConstMem(a.svg.data(), static_cast<int>(a.svg.size()));
    SDL_Surface* surface = IMG_LoadSizedSVG_RW(rw, w, h);
    SDL_RWclose(rw);
    return surface;
}

template <typename Cache, typename Key>
typename Cache::mapped_type* SdlRenderer::made(Cache& cache, const Key& key, const BakeKey& job, const Art& a) {
    auto it = cache.find(key);
    if (it == cache.end()) {
        if (pass_ == Pass::Pictures) {
            if (!ready_.count(job)) want(job, a);
            return nullptr;
        }
        // Made ahead on the worker, on this frame's threads, or here.
        if (!fromAhead(job) && !awaitJob(job)) rasteriseHere(job, a);
        it = cache.find(key);
        if (it == cache.end()) return nullptr;
    }
    it->second.lastUsed = frame_;
    return &it->second;
}

const SdlRenderer::Raster* SdlRenderer::raster(const std::string& name, const Art& a, int pixelWidth,
                                               int pixelHeight) {
    return made(rasters_, std::make_pair(name, pixelWidth), BakeKey{name, pixelWidth, pixelHeight, -1}, a);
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

SdlRenderer::Pose SdlRenderer::poseOf(const Art& a, const Placement& p, float rests) const {
    Pose pose;
    pose.sx = std::fabs(p.scaleX) * box_.scale;
    pose.sy = std::fabs(p.scaleY) * box_.scale;
    pose.ew = static_cast<int>(std::lround(a.size.width * pose.sx));
    pose.eh = static_cast<int>(std::lround(a.size.height * pose.sy));
    pose.quarter = static_cast<int>(std::lround(p.angle * 4)) % 1440;
    if (pose.quarter < 0) pose.quarter += 1440;
    // One uniform rasterising scale; an uneven stretch is left to the blit.
    float k = scaleBucket(rests > 0 ? rests * box_.scale : std::max(pose.sx, pose.sy));
    k = std::min(k, kMaxRasterSide / std::max(a.size.width, a.size.height));
    pose.pw = std::max(1, static_cast<int>(std::lround(a.size.width * k)));
    pose.ph = std::max(1, static_cast<int>(std::lround(a.size.height * k)));
    return pose;
}

const std::string* SdlRenderer::pictureOf(const Node& node) {
    if (node.sprite) return &node.sprite->name;
    if (node.button && !node.button->normalSprite.empty()) return &node.button->normalSprite;
    return nullptr;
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

const SdlRenderer::Baked* SdlRenderer::baked(const std::string& name, const Art& a, int pixelWidth, int pixelHeight,
                                             int quarterDegrees) {
    const BakeKey key{name, pixelWidth, pixelHeight, quarterDegrees};
    return made(baked_, key, key, a);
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

}  // namespace tw
