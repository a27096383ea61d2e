#include "platform/sdl/SdlRendererParts.h"

#include <cstdio>
#include <fstream>
#include <limits>
#include <sstream>
#include <vector>

#include <SDL_image.h>

namespace tw {

using namespace renderer_parts;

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

SdlRenderer::~SdlRenderer() {
    finishJobs();
    stopAhead();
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

void SdlRenderer::drawPicture(const std::string& name, const Affine2& world, const Color& tint, float rests,
                              const Node* node) {
    if (pass_ == Pass::Texts || name.empty() || tint.a <= 0) return;
    const Art& a = art(name);
    if (a.missing) return;
    Placement p = decompose(world);
    const Pose pose = poseOf(a, p, rests);
    const float sx = pose.sx, sy = pose.sy;
    if (sx < 1e-3f || sy < 1e-3f) return;
    Vec3 c = box_.toPixel(p.x, p.y);
    // A picture drawn the same way as in the last frame (most of them: a
    // puzzle mostly stands still) is copied one to one from a texture baked
    // at that size and angle, which the software renderer does fastest.
    const int ew = pose.ew, eh = pose.eh;
    if (a.solid && std::fabs(p.angle) < 1e-3f) {
        // Placed as a baked copy of it would be.
        const SDL_FRect dst{std::round(c.x - static_cast<float>(ew) / 2), std::round(c.y - static_cast<float>(eh) / 2),
                            static_cast<float>(ew), static_cast<float>(eh)};
        const Color own{a.fill.r / 255.0f, a.fill.g / 255.0f, a.fill.b / 255.0f, 1};
        record(nullptr, dst, nullptr, multiply(own, tint), tint.a >= 1 ? SDL_BLENDMODE_NONE : SDL_BLENDMODE_BLEND);
        return;
    }
    if (ew >= 1 && eh >= 1 && static_cast<float>(ew) <= kMaxRasterSide && static_cast<float>(eh) <= kMaxRasterSide && p.scaleX > 0 && p.scaleY > 0) {
        const int quarter = pose.quarter;
        BakeKey key{name, ew, eh, quarter};
        // A frame being planned sees the pictures as the frame itself will.
        std::set<BakeKey>& seen = pass_ == Pass::Pictures ? planSeen_ : seenNow_;
        const bool still = node && standsStill(*node);
        if (node && pass_ == Pass::Draw) drawnNow_[node] = still;
        // A small picture that comes to rest, or appears standing still on
        // a screen already open (water reaching a tile shows its wet
        // picture), is drawn as it will stay from this frame on: turning or
        // scaling its raster for one frame costs several bakes.
        bool settles = false;
        if (still && !opened_ && keepsUpright(ew, eh)) {
            auto last = drawnBefore_.find(node);
            settles = last == drawnBefore_.end() || !last->second;
        }
        // A picture the worker has baked, or is baking, for the pose a tween
        // ends in is drawn from that bake as soon as it stands still there.
        const bool steady = settles || seenBefore_.count(key) != 0 || seen.count(key) != 0 ||
                            (still && ahead_ && ahead_->asked.count(key) != 0);
        seen.insert(key);
        // Shown for the first time and standing still: the next frame drawn
        // will bake it, so the worker starts on it now.
        if (!steady && pass_ == Pass::Draw && still && keepsUpright(ew, eh) && (opened_ || !drewBefore(name)) &&
            startAhead())
            queueAhead(key, a, aheadJobs_);
        if (steady) {
            const Baked* b = baked(name, a, ew, eh, quarter);
            if (pass_ != Pass::Draw) return;
            if (b && b->texture) {
                const float bw = static_cast<float>(b->width), bh = static_cast<float>(b->height);
                const SDL_FRect dst{std::round(c.x - bw / 2), std::round(c.y - bh / 2), bw, bh};
                record(b->texture, dst, nullptr, tint, b->opaque && tint.a >= 1 ? SDL_BLENDMODE_NONE : SDL_BLENDMODE_BLEND,
                       &b->ink);
                return;
            }
        }
    }
    const Raster* r = raster(name, a, pose.pw, pose.ph);
    if (!r || !r->texture) return;
    const float w = a.size.width * sx, h = a.size.height * sy;
    record(r->texture, SDL_FRect{c.x - w / 2, c.y - h / 2, w, h}, &p, tint, SDL_BLENDMODE_BLEND, &r->ink);
}

void SdlRenderer::drawLabel(const Label& label, const Affine2& world, float rests) {
    if (pass_ == Pass::Pictures) return;
    if (!font_ || label.text.empty() || label.color.a <= 0) return;
    Placement p = decompose(world);
    float sx = std::fabs(p.scaleX) * box_.scale;
    float sy = std::fabs(p.scaleY) * box_.scale;
    float k = std::max(sx, sy);
    float wanted = label.size * k;
    if (wanted < 1 || sx < 1e-3f || sy < 1e-3f) return;
    // Small text at its exact pixel size (hinting matters there); larger
    // text in the same buckets as pictures. Text that a tween scales is made
    // at the size it comes to rest at, and scaled from there meanwhile.
    const float made = rests > 0 ? label.size * rests * box_.scale : wanted;
    int px = made <= 32 ? static_cast<int>(std::ceil(made)) : static_cast<int>(std::lround(scaleBucket(made)));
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
    auto place = [&](Text& t, Vec3 at, const Color& tint) {
        const float w = static_cast<float>(t.width) * fit * sx / k, h = static_cast<float>(t.height) * fit * sy / k;
        const SDL_FRect dst{at.x - w / 2, at.y - h / 2, w, h};
        if (const Scaled* s = scaledText(t, dst, p)) {
            ++scaledTextCopies_;
            record(s->texture, SDL_FRect{dst.x, dst.y, static_cast<float>(s->ink.width), static_cast<float>(s->ink.height)},
                   nullptr, tint, SDL_BLENDMODE_BLEND, &s->ink);
        } else {
            record(t.texture, dst, &p, tint, SDL_BLENDMODE_BLEND, &t.ink);
        }
    };
    Text* letters = text(label.text, px, wrapPx, 0);
    if (!letters) return;
    // Shadow and rim under the letters.
    const TextOutline& o = label.outline;
    if (o.shadow != 0 && o.shadowColor.a > 0) {
        const Vec3 below = world.apply(0, -o.shadow);
        place(*letters, box_.toPixel(below.x, below.y), o.shadowColor);
    }
    if (rimPx > 0 && o.color.a > 0)
        if (Text* rim = text(label.text, px, wrapPx, rimPx)) place(*rim, c, o.color);
    place(*letters, c, label.color);
}

SdlRenderer::TextInk SdlRenderer::measureText(const Label& label) {
    if (!font_ || label.text.empty() || label.size < 1) return {};
    const int px = static_cast<int>(std::lround(label.size));
    const int wrapPx = label.wrapWidth > 0 ? std::max(1, static_cast<int>(std::lround(label.wrapWidth))) : 0;
    const Text* t = text(label.text, px, wrapPx, 0);
    if (!t) return {};
    const float k = label.size / static_cast<float>(px);
    const float cx = static_cast<float>(t->width) / 2, cy = static_cast<float>(t->height) / 2;
    const PixelRect& ink = t->ink.rect;
    return TextInk{(static_cast<float>(ink.x) - cx) * k, (static_cast<float>(ink.x + ink.w) - cx) * k,
                   (cy - static_cast<float>(ink.y)) * k, (cy - static_cast<float>(ink.y + ink.h)) * k};
}

SdlRenderer::Text* SdlRenderer::text(const std::string& words, int px, int wrapPx, int rimPx) {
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
            t.ink = inkOf(surface);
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

namespace {
// Whether SDL copies at this angle without turning: it takes the plain copy
// for whole turns.
bool upright(double angle) { return static_cast<double>(static_cast<int>(angle / 360)) == angle / 360; }
}  // namespace

const SdlRenderer::Scaled* SdlRenderer::scaledText(Text& t, const SDL_FRect& dst, const Placement& p) {
    // The software renderer draws a scaled copy by stretching the whole
    // text into a picture of the copy's size and copying that one to one;
    // made here once, the copy is that last step alone, and a clip cuts it
    // like any one-to-one copy. Turned and mirrored texts are left to the
    // renderer, and so is a size seen once (a caption growing in).
    const int w = static_cast<int>(dst.w), h = static_cast<int>(dst.h);
    if (!keepsPixels_ || pass_ != Pass::Draw || !t.texture || !upright(-static_cast<double>(p.angle)) ||
        p.scaleX < 0 || p.scaleY < 0 || w <= 0 || h <= 0 || (w == t.width && h == t.height))
        return nullptr;
    // Only a smooth stretch is made apart from the blend; a nearest one
    // blends as it samples, rounding otherwise than a one-to-one copy.
    SDL_ScaleMode mode = SDL_ScaleModeNearest;
    if (SDL_GetTextureScaleMode(t.texture, &mode) != 0 || mode == SDL_ScaleModeNearest) return nullptr;
    auto [it, fresh] = t.scaled.try_emplace(std::make_pair(w, h));
    Scaled& s = it->second;
    const std::uint64_t asked = s.lastAsked;
    s.lastAsked = frame_;
    if (fresh) {
        // Sizes seen once and gone again are forgotten.
        std::erase_if(t.scaled, [this](const auto& e) { return !e.second.texture && e.second.lastAsked + 1 < frame_; });
        return nullptr;
    }
    if (s.texture) return &s;
    if (asked + 1 < frame_) return nullptr;
    Uint32 format = SDL_PIXELFORMAT_ARGB8888;
    SDL_QueryTexture(t.texture, &format, nullptr, nullptr, nullptr);
    SDL_Texture* made = SDL_CreateTexture(renderer_, format, SDL_TEXTUREACCESS_TARGET, w, h);
    if (!made) return nullptr;
    SDL_Texture* target = SDL_GetRenderTarget(renderer_);
    // Stretched as the renderer stretches it: unblended, uncoloured, to a
    // size the renderer cuts from the same float sizes.
    SDL_SetTextureBlendMode(t.texture, SDL_BLENDMODE_NONE);
    SDL_SetTextureColorMod(t.texture, 255, 255, 255);
    SDL_SetTextureAlphaMod(t.texture, 255);
    const SDL_FRect whole{0, 0, dst.w, dst.h};
    const bool ok = SDL_SetRenderTarget(renderer_, made) == 0 && SDL_RenderCopyF(renderer_, t.texture, nullptr, &whole) == 0;
    SDL_SetRenderTarget(renderer_, target);
    SDL_SetTextureBlendMode(t.texture, SDL_BLENDMODE_BLEND);
    if (!ok) {
        SDL_DestroyTexture(made);
        return nullptr;
    }
    SDL_SetTextureBlendMode(made, SDL_BLENDMODE_BLEND);
    s.texture = made;
    // The stretch reaches a pixel past the text's own ink at most.
    s.ink.width = w;
    s.ink.height = h;
    s.ink.rect = PixelRect{0, 0, w, h};
    if (t.ink.width > 0 && !t.ink.rect.empty()) {
        const double fx = static_cast<double>(w) / t.ink.width, fy = static_cast<double>(h) / t.ink.height;
        const int x0 = static_cast<int>(std::floor(t.ink.rect.x * fx)) - 1, y0 = static_cast<int>(std::floor(t.ink.rect.y * fy)) - 1;
        const int x1 = static_cast<int>(std::ceil((t.ink.rect.x + t.ink.rect.w) * fx)) + 1;
        const int y1 = static_cast<int>(std::ceil((t.ink.rect.y + t.ink.rect.h) * fy)) + 1;
        s.ink.rect = PixelRect{x0, y0, x1 - x0, y1 - y0}.clippedTo(PixelRect{0, 0, w, h});
    }
    const std::size_t bytes = static_cast<std::size_t>(w) * static_cast<std::size_t>(h) * 4;
    t.bytes += bytes;
    cacheBytes_ += bytes;
    return &s;
}

void SdlRenderer::record(SDL_Texture* texture, const SDL_FRect& dst, const Placement* turn, const Color& tint,
                         SDL_BlendMode blend, const Ink* ink) {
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
    // The software renderer turns or mirrors a copy whole into a picture of
    // its own and copies that one to one, so a clip cuts it as it cuts a
    // plain copy; only a copy it scales upright is sampled from where the
    // clip starts. Other renderers are taken at their plain copies alone.
    int tw = 0, th = 0;
    if (ink && ink->width > 0) {
        tw = ink->width;
        th = ink->height;
    } else if (texture) {
        SDL_QueryTexture(texture, nullptr, nullptr, &tw, &th);
    }
    const bool scaledUpright = op.flip == SDL_FLIP_NONE && upright(op.angle) &&
                               (static_cast<int>(op.dst.w) != tw || static_cast<int>(op.dst.h) != th);
    op.clipSafe = op.plain || !texture || (keepsPixels_ && !scaledUpright);
    op.r = channel(tint.r);
    op.g = channel(tint.g);
    op.b = channel(tint.b);
    op.a = channel(tint.a);
    op.blend = blend;
    // Only where the texture has ink: a tile's transparent corners and a
    // text's line space neither need redrawing when they change nor pull
    // a neighbour's redraw into their own rectangle.
    op.extent = turnedBounds(op.dst.x + op.dst.w / 2, op.dst.y + op.dst.h / 2, op.dst.w, op.dst.h, op.angle, kCopyMargin);
    op.bounds = ink && ink->width > 0
                    ? inkBounds(op.dst.x, op.dst.y, op.dst.w, op.dst.h, ink->width, ink->height, ink->rect, op.angle,
                                (op.flip & SDL_FLIP_HORIZONTAL) != 0, (op.flip & SDL_FLIP_VERTICAL) != 0, kCopyMargin)
                          .clippedTo(op.extent)
                    : op.extent;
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

// Whether the copy is an upright picture, or a filled rectangle (a shade),
// that covers the whole area but for less than `slack` pixels along any edge.
template <class Op>
bool coversWhole(const Op& op, const SDL_Rect& area, float slack) {
    return op.angle == 0 && op.flip == SDL_FLIP_NONE &&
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
    op.inner = op.texture != nullptr;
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
    op.bounds = op.extent = turnedBounds(op.dst.x + op.dst.w / 2, op.dst.y + op.dst.h / 2, op.dst.w, op.dst.h, 0, kCopyMargin);
}

}  // namespace

void SdlRenderer::fillBars(const SDL_Rect& area, int outW, int outH) {
    // Every screen starts with its backdrop over the whole logical area; on
    // a window of another shape (most phones are taller than the logical
    // screen) it runs on to the window's edges, and so does a shade laid
    // over the whole screen behind a dialog: no bars show.
    auto wholeScreen = [&area](const DrawOp& op) { return coversWhole(op, area, 0); };
    const SDL_Rect bars[4] = {
        {0, 0, outW, area.y},
        {0, area.y + area.h, outW, outH - area.y - area.h},
        {0, area.y, area.x, area.h},
        {area.x + area.w, area.y, outW - area.x - area.w, area.h},
    };
    // Only the bars: the area is painted over in any case, and clearing the
    // whole window first would touch every pixel twice.
    if (ops_.empty() || !wholeScreen(ops_.front()) || ops_.front().blend != SDL_BLENDMODE_NONE) {
        SDL_SetRenderDrawColor(renderer_, kBarColor.r, kBarColor.g, kBarColor.b, kBarColor.a);
        for (const SDL_Rect& bar : bars)
            if (bar.w > 0 && bar.h > 0) SDL_RenderFillRect(renderer_, &bar);
    }
    if (area.x <= 0 && area.y <= 0 && area.x + area.w >= outW && area.y + area.h >= outH) return;
    for (const DrawOp& op : ops_) {
        if (!wholeScreen(op)) continue;
        if (!op.texture) {
            // A shade is one colour: it runs on over the bars as it is.
            SDL_SetRenderDrawBlendMode(renderer_, op.blend);
            SDL_SetRenderDrawColor(renderer_, op.r, op.g, op.b, op.a);
            for (const SDL_Rect& bar : bars)
                if (bar.w > 0 && bar.h > 0) SDL_RenderFillRect(renderer_, &bar);
            SDL_SetRenderDrawBlendMode(renderer_, SDL_BLENDMODE_NONE);
            continue;
        }
        int tw = 0, th = 0;
        if (SDL_QueryTexture(op.texture, nullptr, nullptr, &tw, &th) != 0) continue;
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
    // A copy that a clip would sample differently from one drawn whole (a
    // picture scaled upright, see record()) is redrawn whole.
    for (bool grew = true; grew && !dirty.whole();) {
        grew = false;
        for (const DrawOp& op : ops_)
            if (!op.clipSafe && dirty.takeWholly(op.bounds, op.extent)) grew = true;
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
        if (!n.texture && !n.sprite && !n.button && !n.label) return;
        const float rests = restingTweenedScale(n);
        if (n.texture) drawPicture(n.texture->name, world, n.texture->tint, rests);
        Color buttonTint;
        if (n.button) buttonTint = &n == pressed_ ? n.button->pressedColor : n.button->defaultColor;
        if (n.sprite) drawPicture(n.sprite->name, world, multiply(n.sprite->tint, buttonTint), rests, &n);
        else if (n.button && !n.button->normalSprite.empty())
            drawPicture(n.button->normalSprite, world, buttonTint, rests, &n);
        if (n.label) drawLabel(*n.label, world, rests);
    });
}

void SdlRenderer::draw(Scene* scene, bool forCapture) {
    ++frame_;
    seenBefore_ = std::move(seenNow_);
    seenNow_.clear();
    std::swap(drawnBefore_, drawnNow_);
    drawnNow_.clear();
    box_ = letterbox();
    int outW = 0, outH = 0;
    SDL_GetRendererOutputSize(renderer_, &outW, &outH);
    SDL_Rect area{static_cast<int>(box_.x), static_cast<int>(box_.y), static_cast<int>(std::lround(box_.width)),
                  static_cast<int>(std::lround(box_.height))};
    takeAhead();
    opened_ = scene != lastDrawn_;
    lastDrawn_ = scene;
    if (opened_) {
        ++screens_;
        dropWarm();
    }
    plan(scene, forCapture);
    collect(scene, forCapture);
    finishJobs();
    if (tweening_ && !forCapture) bakeAhead(scene);
    if (!forCapture) warmAhead(scene);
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
    changedWhole_ = dirty.whole();
    changed_.clear();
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
            const SDL_Rect clip{r.x, r.y, r.w, r.h};
            changed_.push_back(clip);
            if (drawOverUnder(r)) continue;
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
