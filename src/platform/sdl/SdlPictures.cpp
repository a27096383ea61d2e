// Where the renderer's pictures and texts come from: SVG files rasterised
// at the size they are drawn at (and turned, for the angles they rest or
// spin at), the font's letters, and the budget that keeps them.
#include <algorithm>
#include <cmath>
#include <functional>
#include <fstream>
#include <sstream>

#include <SDL_image.h>

#include "platform/sdl/SdlRenderer.h"

namespace tw {

namespace {

// The pictures and texts kept ready to draw, in bytes of pixels; past it,
// those drawn longest ago go first.
constexpr std::size_t kCacheBytes = 24u << 20;
// Frames a picture the size of the screen (a backdrop) is kept undrawn: it
// belonged to a screen that has closed.
constexpr std::uint64_t kScreenPictureFrames = 2;
// Pictures up to this share of the screen (tiles, fans, not backdrops)
// keep their upright raster, to be turned to the angles they come to rest
// or spin at.
constexpr double kUprightShare = 16;
// A screen's first frame makes most of its pictures, a backdrop and a
// dialog's panel costing most: those larger than buttons' specks are
// rasterised side by side.
constexpr long long kLargePicture = 4096;

// lround for a value that is not negative, exact in float below 2^23.
Uint32 roundUp(float v) {
    const auto i = static_cast<Uint32>(v);
    return i + (v - static_cast<float>(i) >= 0.5f ? 1u : 0u);
}

// Four neighbouring pixels weighed bilinearly, their colours by their
// alpha so that transparent edges do not darken the outline.
Uint32 weigh(const Uint32 (&p)[4], float fx, float fy) {
    if (((p[0] | p[1] | p[2] | p[3]) >> 24) == 0) return 0;
    // Inside a patch of one colour the weighing gives that colour back.
    if (p[0] == p[1] && p[0] == p[2] && p[0] == p[3]) return p[0];
    const float k[4] = {(1 - fx) * (1 - fy), fx * (1 - fy), (1 - fx) * fy, fx * fy};
    float a = 0, r = 0, g = 0, b = 0;
    for (int i = 0; i < 4; ++i) {
        const float pa = static_cast<float>(p[i] >> 24) * k[i];
        a += pa;
        r += static_cast<float>((p[i] >> 16) & 0xff) * pa;
        g += static_cast<float>((p[i] >> 8) & 0xff) * pa;
        b += static_cast<float>(p[i] & 0xff) * pa;
    }
    if (a <= 0.5f) return 0;
    return (roundUp(std::min(a, 255.0f)) << 24) | (roundUp(r / a) << 16) | (roundUp(g / a) << 8) | roundUp(b / a);
}

// `src` (ARGB8888) turned by `degrees` counter-clockwise about its centre
// into a new surface just large enough, sampled bilinearly: made once per
// angle, where the software renderer would turn it at every copy.
SDL_Surface* rotated(const SDL_Surface* src, float degrees) {
    const float r = degrees * 3.14159265f / 180.0f;
    const float cs = std::cos(r), sn = std::sin(r);
    const float w = static_cast<float>(src->w), h = static_cast<float>(src->h);
    const int ow = static_cast<int>(std::ceil(std::fabs(w * cs) + std::fabs(h * sn) - 1e-3f));
    const int oh = static_cast<int>(std::ceil(std::fabs(w * sn) + std::fabs(h * cs) - 1e-3f));
    SDL_Surface* out = SDL_CreateRGBSurfaceWithFormat(0, std::max(ow, 1), std::max(oh, 1), 32, SDL_PIXELFORMAT_ARGB8888);
    if (!out) return nullptr;
    const auto* in = static_cast<const Uint32*>(src->pixels);
    const int pitch = src->pitch / 4;
    auto at = [&](int x, int y) -> Uint32 { return x < 0 || y < 0 || x >= src->w || y >= src->h ? 0 : in[y * pitch + x]; };
    const float ocx = static_cast<float>(out->w) / 2, ocy = static_cast<float>(out->h) / 2;
    for (int y = 0; y < out->h; ++y) {
        auto* row = reinterpret_cast<Uint32*>(static_cast<Uint8*>(out->pixels) + y * out->pitch);
        for (int x = 0; x < out->w; ++x) {
            // Pixels are y down, so a counter-clockwise turn on screen maps
            // a destination point back with the angle as written here.
            const float dx = static_cast<float>(x) + 0.5f - ocx, dy = static_cast<float>(y) + 0.5f - ocy;
            const float sx = cs * dx - sn * dy + w / 2 - 0.5f, sy = sn * dx + cs * dy + h / 2 - 0.5f;
            const int x0 = static_cast<int>(std::floor(sx)), y0 = static_cast<int>(std::floor(sy));
            if (x0 < -1 || y0 < -1 || x0 >= src->w || y0 >= src->h) {
                row[x] = 0;
                continue;
            }
            const Uint32 p[4] = {at(x0, y0), at(x0 + 1, y0), at(x0, y0 + 1), at(x0 + 1, y0 + 1)};
            row[x] = weigh(p, sx - static_cast<float>(x0), sy - static_cast<float>(y0));
        }
    }
    return out;
}

// Where a surface is not transparent, in its own pixels.
PixelRect inkOf(const SDL_Surface* s) {
    const PixelRect all{0, 0, s->w, s->h};
    const Uint32 alpha = s->format->Amask;
    if (alpha == 0 || s->format->BytesPerPixel != 4 || SDL_MUSTLOCK(s)) return all;
    int x0 = s->w, x1 = -1, y0 = s->h, y1 = -1;
    for (int y = 0; y < s->h; ++y) {
        const auto* row = reinterpret_cast<const Uint32*>(static_cast<const Uint8*>(s->pixels) + y * s->pitch);
        int first = 0;
        while (first < s->w && (row[first] & alpha) == 0) ++first;
        if (first == s->w) continue;
        int last = s->w - 1;
        while ((row[last] & alpha) == 0) --last;
        x0 = std::min(x0, first);
        x1 = std::max(x1, last);
        y0 = std::min(y0, y);
        y1 = y;
    }
    return x1 < 0 ? PixelRect{} : PixelRect{x0, y0, x1 - x0 + 1, y1 - y0 + 1};
}

SDL_Surface* rasterise(const std::string& svg, int w, int h) {
    SDL_RWops* rw = SDL_RWFromConstMem(svg.data(), static_cast<int>(svg.size()));
    SDL_Surface* raw = IMG_LoadSizedSVG_RW(rw, w, h);
    SDL_RWclose(rw);
    SDL_Surface* argb = raw ? SDL_ConvertSurfaceFormat(raw, SDL_PIXELFORMAT_ARGB8888, 0) : nullptr;
    if (raw) SDL_FreeSurface(raw);
    return argb;
}

// The picture upright at exactly w x h. The rasteriser keeps the
// picture's proportions; one stretched unevenly (a pool squashed flat) is
// rasterised to fill the larger ratio and resampled to the size it is
// drawn at.
SDL_Surface* uprightRaster(const std::string& svg, const SvgSize& size, int w, int h) {
    const BakePlan plan = planBake(size, w, h);
    SDL_Surface* argb = rasterise(svg, plan.rasterWidth, plan.rasterHeight);
    if (!argb || !plan.stretch) return argb;
    SDL_Surface* exact = SDL_CreateRGBSurfaceWithFormat(0, w, h, 32, SDL_PIXELFORMAT_ARGB8888);
    if (exact && SDL_SoftStretchLinear(argb, nullptr, exact, nullptr) != 0) {
        SDL_FreeSurface(exact);
        exact = nullptr;
    }
    SDL_FreeSurface(argb);
    return exact;
}

// The picture rasterised a little larger than w x h, its proportions kept,
// and cut to w x h about its centre: a backdrop stretched over a window
// of another shape has no partly covered row or column along its edges,
// which would show as a line beside its mirror image.
SDL_Surface* coveringRaster(const std::string& svg, const SvgSize& size, int w, int h) {
    const float k = std::max(static_cast<float>(w + 2) / size.width, static_cast<float>(h + 2) / size.height);
    SDL_Surface* big = rasterise(svg, static_cast<int>(std::ceil(size.width * k)), static_cast<int>(std::ceil(size.height * k)));
    if (!big) return nullptr;
    SDL_Surface* cut = SDL_CreateRGBSurfaceWithFormat(0, w, h, 32, SDL_PIXELFORMAT_ARGB8888);
    SDL_Rect from{(big->w - w) / 2, (big->h - h) / 2, w, h};
    if (cut) {
        SDL_SetSurfaceBlendMode(big, SDL_BLENDMODE_NONE);
        SDL_BlitSurface(big, &from, cut, nullptr);
    }
    SDL_FreeSurface(big);
    return cut;
}

// Whether a tiny SVG is one opaque rectangle: a few pixels of it tell.
bool findSolid(const std::string& svg, const SvgSize& size, SDL_Color& fill) {
    constexpr std::size_t kLargestPlainFile = 512;
    constexpr int kProbe = 8;
    if (svg.size() > kLargestPlainFile) return false;
    SDL_Surface* probe = rasterise(svg, kProbe, kProbe);
    if (!probe) return false;
    // The rasteriser keeps the picture's proportions, and the pixels past
    // its last whole one are partly covered: only whole ones count.
    const float k = static_cast<float>(kProbe) / std::max(size.width, size.height);
    const int w = std::min(probe->w, static_cast<int>(std::floor(size.width * k + 1e-3f)));
    const int h = std::min(probe->h, static_cast<int>(std::floor(size.height * k + 1e-3f)));
    const Uint32 first = *static_cast<const Uint32*>(probe->pixels);
    bool same = (first >> 24) == 0xff && w >= 1 && h >= 1;
    for (int y = 0; y < h && same; ++y) {
        const auto* row = reinterpret_cast<const Uint32*>(static_cast<const Uint8*>(probe->pixels) + y * probe->pitch);
        for (int x = 0; x < w && same; ++x) same = row[x] == first;
    }
    SDL_FreeSurface(probe);
    fill = SDL_Color{static_cast<Uint8>(first >> 16), static_cast<Uint8>(first >> 8), static_cast<Uint8>(first), 0xff};
    return same;
}

bool opaque(const SDL_Surface* s) {
    for (int y = 0; y < s->h; ++y) {
        const auto* row = reinterpret_cast<const Uint32*>(static_cast<const Uint8*>(s->pixels) + y * s->pitch);
        for (int x = 0; x < s->w; ++x)
            if ((row[x] >> 24) != 0xff) return false;
    }
    return true;
}

}  // namespace

const SdlRenderer::Art& SdlRenderer::art(const std::string& name) {
    auto it = art_.find(name);
    if (it != art_.end()) return it->second;
    Art a;
    const std::string path = artDir_ + "/" + name + ".svg";
    std::ifstream in(path, std::ios::binary);
    std::ostringstream bytes;
    if (in) bytes << in.rdbuf();
    a.svg = bytes.str();
    const auto size = in ? parseSvgSize(a.svg) : std::nullopt;
    if (!size) {
        a.missing = true;
        a.svg.clear();
        // Once per name: a missing picture every frame would drown the log.
        log_.line(in ? "picture without a size: " + path : "missing picture: " + path);
    } else {
        a.size = *size;
        a.solid = findSolid(a.svg, a.size, a.fill);
    }
    return art_.emplace(name, std::move(a)).first->second;
}

const SdlRenderer::Made* SdlRenderer::picture(const std::string& name, const Art& a, int width, int height,
                                              int quarter) {
    const PictureKey key{name, width, height, quarter};
    if (auto it = pictures_.find(key); it != pictures_.end()) {
        it->second.lastUsed = frame_;
        return it->second.texture ? &it->second : nullptr;
    }
    if (listing_) {
        if (listing_ != &textsOnly_) listing_->emplace_back(key, &a);
        return nullptr;
    }
    SDL_Surface* surface = nullptr;
    const PictureKey upright{name, width, height, quarter == kCover ? kCover : 0};
    if (auto it = rastered_.find(upright); it != rastered_.end()) {
        surface = it->second;
        rastered_.erase(it);
    }
    if (quarter == kCover) {
        if (!surface) surface = coveringRaster(a.svg, a.size, width, height);
    } else {
        // Small pictures keep their upright raster: another angle is a turn
        // of it.
        const auto upKey = std::make_tuple(name, width, height);
        auto kept = uprights_.find(upKey);
        if (kept == uprights_.end()) {
            if (!surface) surface = uprightRaster(a.svg, a.size, width, height);
            const double screen = static_cast<double>(box_.width) * static_cast<double>(box_.height);
            if (surface && static_cast<double>(width) * height * kUprightShare <= screen) {
                kept = uprights_.emplace(upKey, Upright{surface, frame_}).first;
                surface = nullptr;
            }
        }
        if (kept != uprights_.end()) {
            kept->second.lastUsed = frame_;
            if (surface) SDL_FreeSurface(surface);
            surface = SDL_DuplicateSurface(kept->second.surface);
        }
        if (surface && quarter > 0) {
            SDL_Surface* turned = rotated(surface, static_cast<float>(quarter) / 4);
            SDL_FreeSurface(surface);
            surface = turned;
        }
    }
    if (!surface && !reported_[name]) {
        reported_[name] = true;
        log_.line("cannot rasterise picture " + name + ": " + SDL_GetError());
    }
    // A failure is kept too, so a broken file costs one attempt per size.
    return adopt(surface, pictures_, key);
}

const SdlRenderer::Made* SdlRenderer::text(const std::string& words, int px, int wrapPx, int rimPx) {
    const TextKey key{words, px, wrapPx, rimPx};
    if (auto it = texts_.find(key); it != texts_.end()) {
        it->second.lastUsed = frame_;
        return it->second.texture ? &it->second : nullptr;
    }
    if (listing_ && listing_ != &textsOnly_) return nullptr;
    if (fontSize_ != px) {
        TTF_SetFontSize(font_, px);
        fontSize_ = px;
    }
    if (rimPx > 0) TTF_SetFontOutline(font_, rimPx);
    // Drawn white and coloured by the copy, so a fading or recoloured
    // caption keeps its texture.
    SDL_Surface* surface =
        TTF_RenderUTF8_Blended_Wrapped(font_, words.c_str(), SDL_Color{255, 255, 255, 255}, static_cast<Uint32>(wrapPx));
    if (rimPx > 0) TTF_SetFontOutline(font_, 0);
    if (!surface && !reported_["text:" + words]) {
        reported_["text:" + words] = true;
        log_.line("cannot draw text \"" + words + "\": " + TTF_GetError());
    }
    return adopt(surface, texts_, key);
}

const SdlRenderer::Made* SdlRenderer::adopt(SDL_Surface* surface, std::map<PictureKey, Made>& cache, const PictureKey& key) {
    ++counts.picturesMade;
    Made m;
    m.id = nextId_++;
    m.lastUsed = frame_;
    if (surface) {
        m.width = surface->w;
        m.height = surface->h;
        m.ink = inkOf(surface);
        // A picture without transparency (a backdrop) is copied without
        // blending, in the screen's own format: a plain memory copy.
        m.opaque = surface->format->Amask != 0 && opaque(surface);
        if (m.opaque)
            if (SDL_Surface* solid = SDL_ConvertSurfaceFormat(surface, SDL_PIXELFORMAT_RGB888, 0)) {
                SDL_FreeSurface(surface);
                surface = solid;
            }
        m.texture = SDL_CreateTextureFromSurface(renderer_, surface);
        if (m.texture) SDL_SetTextureBlendMode(m.texture, SDL_BLENDMODE_BLEND);
        m.bytes = static_cast<std::size_t>(m.width) * static_cast<std::size_t>(m.height) * 4;
        cacheBytes_ += m.bytes;
        SDL_FreeSurface(surface);
    }
    Made& kept = cache[key] = m;
    return kept.texture ? &kept : nullptr;
}

void SdlRenderer::rasteriseTogether(Scene* scene, bool forCapture) {
    if (pool_.threads() == 0) return;
    std::vector<std::pair<PictureKey, const Art*>> wanted;
    listing_ = &wanted;
    collect(scene, forCapture);
    listing_ = nullptr;
    copies_.clear();
    std::erase_if(wanted, [](const auto& w) {
        return static_cast<long long>(std::get<1>(w.first)) * std::get<2>(w.first) < kLargePicture;
    });
    if (wanted.size() < 2) return;
    std::vector<SDL_Surface*> made(wanted.size(), nullptr);
    std::vector<std::function<void()>> tasks;
    for (std::size_t i = 0; i < wanted.size(); ++i) {
        // Each task reads its own picture's text and writes its own slot.
        const auto& [key, a] = wanted[i];
        const int w = std::get<1>(key), h = std::get<2>(key);
        const bool cover = std::get<3>(key) == kCover;
        tasks.emplace_back([&made, a = a, w, h, cover, i] {
            made[i] = cover ? coveringRaster(a->svg, a->size, w, h) : uprightRaster(a->svg, a->size, w, h);
        });
    }
    // Meanwhile the texts are made here: the font is not to be shared.
    pool_.runAll(tasks, [&] {
        listing_ = &textsOnly_;
        collect(scene, forCapture);
        listing_ = nullptr;
        copies_.clear();
    });
    for (std::size_t i = 0; i < wanted.size(); ++i) {
        auto key = wanted[i].first;
        if (std::get<3>(key) != kCover) std::get<3>(key) = 0;
        if (!made[i] || !rastered_.emplace(key, made[i]).second) SDL_FreeSurface(made[i]);
    }
}

void SdlRenderer::sweep() {
    // Screen-sized pictures of a closed screen go at once; past the budget,
    // those drawn longest ago, never this frame's.
    const std::size_t screen = static_cast<std::size_t>(box_.width * box_.height) * 4;
    auto drop = [this](std::map<PictureKey, Made>& cache, auto&& gone) {
        for (auto it = cache.begin(); it != cache.end();) {
            if (gone(it->second)) {
                if (it->second.texture) SDL_DestroyTexture(it->second.texture);
                cacheBytes_ -= it->second.bytes;
                it = cache.erase(it);
            } else {
                ++it;
            }
        }
    };
    auto closed = [&](const Made& m) { return m.bytes * 2 >= screen && frame_ - m.lastUsed > kScreenPictureFrames; };
    drop(pictures_, closed);
    drop(texts_, closed);
    for (std::uint64_t age = 600; cacheBytes_ > kCacheBytes && age > 0; age /= 2) {
        auto old = [&](const Made& m) { return m.lastUsed < frame_ && frame_ - m.lastUsed > age; };
        drop(pictures_, old);
        drop(texts_, old);
    }
    for (auto it = uprights_.begin(); it != uprights_.end();) {
        if (frame_ - it->second.lastUsed > 600) {
            SDL_FreeSurface(it->second.surface);
            it = uprights_.erase(it);
        } else {
            ++it;
        }
    }
}

void SdlRenderer::dropCaches() {
    for (auto* cache : {&pictures_, &texts_})
        for (auto& [key, m] : *cache)
            if (m.texture) SDL_DestroyTexture(m.texture);
    for (auto& [key, u] : uprights_) SDL_FreeSurface(u.surface);
    for (auto& [key, r] : rastered_) SDL_FreeSurface(r);
    rastered_.clear();
    pictures_.clear();
    texts_.clear();
    uprights_.clear();
    cacheBytes_ = 0;
    for (SDL_Texture* t : {canvas_, layer_})
        if (t) SDL_DestroyTexture(t);
    canvas_ = layer_ = nullptr;
    canvasW_ = canvasH_ = layerW_ = layerH_ = 0;
    layerCopies_.clear();
    invalidate();
}

}  // namespace tw
