#include "platform/sdl/SdlRenderer.h"

#include <algorithm>
#include <cmath>
#include <fstream>
#include <functional>
#include <limits>
#include <unordered_map>

#include <SDL_image.h>

namespace tw {

namespace {

// Letterbox bars and the empty play area: dark earth, the play area a shade
// lighter so the edge of the logical screen shows while art is missing.
constexpr SDL_Color kBarColor{0x24, 0x1c, 0x15, 0xff};
constexpr SDL_Color kAreaColor{0x33, 0x28, 0x1f, 0xff};
// The largest side a picture is made at; beyond it, it is stretched.
constexpr int kMaxSide = 4096;
// Spinning parts are drawn from frames made every this many quarter
// degrees: 6 degrees, a frame's turn of a part spinning once a second.
constexpr int kSpinStep = 24;
// How far past its rectangle a copy may colour pixels: the filter's reach
// and the renderer's rounding of turned and scaled copies.
constexpr int kCopyMargin = 2;

Uint8 channel(float v) { return static_cast<Uint8>(std::lround(std::clamp(v, 0.0f, 1.0f) * 255.0f)); }
Color multiply(const Color& x, const Color& y) { return Color{x.r * y.r, x.g * y.g, x.b * y.b, x.a * y.a}; }

// Whether a tween scales or turns the node or one it hangs from: its
// picture is then drawn from the one made at rest, scaled and turned.
bool poseMoves(const Node& node) {
    for (const Node* n = &node; n; n = n->parent())
        for (const Tween& t : n->tweens)
            if (t.property != Tween::Property::Position) return true;
    return false;
}

bool spins(const Node& node) {
    for (const Node* n = &node; n; n = n->parent())
        if (n->spin && n->spin->enabled) return true;
    return false;
}

bool leftOutOfCaptures(const Node& n) {
    for (const Node* p = &n; p; p = p->parent())
        if (!p->inCaptures) return true;
    return false;
}

// Whether a copy lies over the whole area but for less than `slack` pixels
// along any edge (a backdrop, a shade).
bool coversWhole(const SDL_FRect& d, double angle, const SDL_Rect& area, float slack) {
    return angle == 0 && d.x <= static_cast<float>(area.x) + slack && d.y <= static_cast<float>(area.y) + slack &&
           d.x + d.w >= static_cast<float>(area.x + area.w) - slack &&
           d.y + d.h >= static_cast<float>(area.y + area.h) - slack;
}

void issue(SDL_Renderer* renderer_, const DrawCopy& c) {
    if (!c.texture) {
        SDL_SetRenderDrawBlendMode(renderer_, c.blend);
        SDL_SetRenderDrawColor(renderer_, c.tint.r, c.tint.g, c.tint.b, c.tint.a);
        SDL_RenderFillRectF(renderer_, &c.dst);
        return;
    }
    // Colour and blending are set per copy: one texture may be drawn in
    // several tints.
    SDL_SetTextureColorMod(c.texture, c.tint.r, c.tint.g, c.tint.b);
    SDL_SetTextureAlphaMod(c.texture, c.tint.a);
    SDL_SetTextureBlendMode(c.texture, c.blend);
    if (c.angle == 0 && c.flip == 0) SDL_RenderCopyF(renderer_, c.texture, nullptr, &c.dst);
    else SDL_RenderCopyExF(renderer_, c.texture, nullptr, &c.dst, c.angle, nullptr, static_cast<SDL_RendererFlip>(c.flip));
}

// Fills the window around the area: every screen starts with its backdrop
// over the whole logical area; on a window of another shape it runs on to
// the window's edges in mirror images, and so does a shade laid over the
// whole screen behind a dialog: no bars show.
void fillBars(SDL_Renderer* renderer_, const std::vector<DrawCopy>& copies_, const SDL_Rect& area, int outW, int outH) {
    const SDL_Rect bars[4] = {
        {0, 0, outW, area.y},
        {0, area.y + area.h, outW, outH - area.y - area.h},
        {0, area.y, area.x, area.h},
        {area.x + area.w, area.y, outW - area.x - area.w, area.h},
    };
    SDL_SetRenderDrawBlendMode(renderer_, SDL_BLENDMODE_NONE);
    SDL_SetRenderDrawColor(renderer_, kBarColor.r, kBarColor.g, kBarColor.b, kBarColor.a);
    for (const SDL_Rect& bar : bars)
        if (bar.w > 0 && bar.h > 0) SDL_RenderFillRect(renderer_, &bar);
    for (const DrawCopy& c : copies_) {
        if (!coversWhole(c.dst, c.angle, area, 0)) continue;
        if (!c.texture) {
            SDL_SetRenderDrawBlendMode(renderer_, c.blend);
            SDL_SetRenderDrawColor(renderer_, c.tint.r, c.tint.g, c.tint.b, c.tint.a);
            for (const SDL_Rect& bar : bars)
                if (bar.w > 0 && bar.h > 0) SDL_RenderFillRect(renderer_, &bar);
            continue;
        }
        int tw = 0, th = 0;
        if (SDL_QueryTexture(c.texture, nullptr, nullptr, &tw, &th) != 0) continue;
        Letterbox picture;
        picture.x = c.dst.x;
        picture.y = c.dst.y;
        picture.width = c.dst.w;
        picture.height = c.dst.h;
        SDL_SetTextureColorMod(c.texture, c.tint.r, c.tint.g, c.tint.b);
        SDL_SetTextureAlphaMod(c.texture, c.tint.a);
        SDL_SetTextureBlendMode(c.texture, c.blend);
        for (const MirrorPiece& p : mirrorAround(picture, outW, outH)) {
            const SDL_Rect src{static_cast<int>(std::lround(p.srcX * static_cast<float>(tw))),
                               static_cast<int>(std::lround(p.srcY * static_cast<float>(th))),
                               std::max(1, static_cast<int>(std::lround(p.srcW * static_cast<float>(tw)))),
                               std::max(1, static_cast<int>(std::lround(p.srcH * static_cast<float>(th))))};
            // On whole pixels: a renderer that drops a fraction of a pixel
            // would otherwise leave the window's last row or column bare.
            const float x0 = std::round(p.dstX), y0 = std::round(p.dstY);
            const SDL_FRect dst{x0, y0, std::round(p.dstX + p.dstW) - x0, std::round(p.dstY + p.dstH) - y0};
            const int flip = (p.flipX ? SDL_FLIP_HORIZONTAL : 0) | (p.flipY ? SDL_FLIP_VERTICAL : 0);
            SDL_RenderCopyExF(renderer_, c.texture, &src, &dst, 0, nullptr, static_cast<SDL_RendererFlip>(flip));
        }
    }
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

SdlRenderer::~SdlRenderer() {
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
    for (const std::string& path : candidates)
        if (std::ifstream(path, std::ios::binary)) return path;
    return {};
}

Letterbox SdlRenderer::letterbox() const {
    int w = 0, h = 0;
    SDL_GetRendererOutputSize(renderer_, &w, &h);
    return tw::letterbox(w, h, safe_);
}

bool DrawCopy::sameLook(const DrawCopy& o) const {
    return id == o.id && dst.x == o.dst.x && dst.y == o.dst.y && dst.w == o.dst.w && dst.h == o.dst.h &&
           angle == o.angle && flip == o.flip && tint.r == o.tint.r && tint.g == o.tint.g && tint.b == o.tint.b &&
           tint.a == o.tint.a && blend == o.blend;
}

void SdlRenderer::collect(Scene* scene, bool forCapture) {
    copies_.clear();
    if (!scene) return;
    visitDrawn(scene->root(), [&](Node& n, const Affine2& world) {
        if (forCapture && leftOutOfCaptures(n)) return;
        if (n.texture) addPicture(n.texture->name, world, n.texture->tint, n);
        Color buttonTint;
        if (n.button) buttonTint = &n == pressed_ ? n.button->pressedColor : n.button->defaultColor;
        if (n.sprite) addPicture(n.sprite->name, world, multiply(n.sprite->tint, buttonTint), n);
        else if (n.button && !n.button->normalSprite.empty()) addPicture(n.button->normalSprite, world, buttonTint, n);
        if (n.label) addLabel(*n.label, world, n);
    });
}

void SdlRenderer::addPicture(const std::string& name, const Affine2& world, const Color& tint, const Node& node) {
    if (name.empty() || tint.a <= 0) return;
    const Art& a = art(name);
    if (a.missing) return;
    const Placement p = decompose(world);
    const float sx = std::fabs(p.scaleX) * box_.scale, sy = std::fabs(p.scaleY) * box_.scale;
    const int ew = static_cast<int>(std::lround(a.size.width * sx)), eh = static_cast<int>(std::lround(a.size.height * sy));
    if (ew < 1 || eh < 1) return;
    const Vec3 c = box_.toPixel(p.x, p.y);
    const float w = a.size.width * sx, h = a.size.height * sy;
    const SDL_FRect exact{c.x - w / 2, c.y - h / 2, w, h};
    const int flip = (p.scaleX < 0 ? SDL_FLIP_HORIZONTAL : 0) | (p.scaleY < 0 ? SDL_FLIP_VERTICAL : 0);
    if (a.solid && std::fabs(p.angle) < 1e-3f) {
        const SDL_FRect dst{std::round(exact.x), std::round(exact.y), static_cast<float>(ew), static_cast<float>(eh)};
        const Color own{a.fill.r / 255.0f, a.fill.g / 255.0f, a.fill.b / 255.0f, 1};
        add(node, nullptr, dst, 0, 0, multiply(own, tint));
        return;
    }
    if (poseMoves(node)) {
        // Made once at the size the tweens leave it at, scaled from there.
        const float rests = restingTweenedScale(node) * box_.scale;
        const float k = rests > 0 ? rests : std::max(sx, sy);
        const int rw = std::clamp(static_cast<int>(std::lround(a.size.width * k)), 1, kMaxSide);
        const int rh = std::clamp(static_cast<int>(std::lround(a.size.height * k)), 1, kMaxSide);
        if (const Made* m = picture(name, a, rw, rh, 0)) add(node, m, exact, -p.angle, flip, tint);
        return;
    }
    int quarter = static_cast<int>(std::lround(p.angle * 4)) % 1440;
    if (spins(node)) quarter = (quarter + kSpinStep / 2) / kSpinStep * kSpinStep % 1440;
    if (quarter < 0) quarter += 1440;
    // A picture over the whole area (a backdrop) is made at the area's own
    // whole-pixel size: no line of the area's colour shows along an edge.
    const SDL_Rect area{static_cast<int>(box_.x), static_cast<int>(box_.y), static_cast<int>(std::lround(box_.width)),
                        static_cast<int>(std::lround(box_.height))};
    if (quarter == 0 && flip == 0 && coversWhole(exact, 0, area, 1) && !coversWhole(exact, 0, area, -1)) {
        if (const Made* m = picture(name, a, area.w, area.h, kCover))
            add(node, m, SDL_FRect{static_cast<float>(area.x), static_cast<float>(area.y), static_cast<float>(area.w),
                                   static_cast<float>(area.h)},
                0, 0, tint);
        return;
    }
    if (ew > kMaxSide || eh > kMaxSide) {
        if (const Made* m = picture(name, a, std::min(ew, kMaxSide), std::min(eh, kMaxSide), 0))
            add(node, m, exact, -p.angle, flip, tint);
        return;
    }
    const Made* m = picture(name, a, ew, eh, quarter);
    if (!m) return;
    const float bw = static_cast<float>(m->width), bh = static_cast<float>(m->height);
    add(node, m, SDL_FRect{std::round(c.x - bw / 2), std::round(c.y - bh / 2), bw, bh}, 0, flip, tint);
}

void SdlRenderer::addLabel(const Label& label, const Affine2& world, const Node& node) {
    if (!font_ || label.text.empty() || label.color.a <= 0) return;
    const Placement p = decompose(world);
    const float sx = std::fabs(p.scaleX) * box_.scale, sy = std::fabs(p.scaleY) * box_.scale;
    const float k = std::max(sx, sy), wanted = label.size * k;
    if (wanted < 1 || sx < 1e-3f || sy < 1e-3f) return;
    // Text at rest is made at the pixel size it is drawn at and copied one
    // to one; text a tween scales is made at the size it comes to rest at.
    const bool moving = poseMoves(node) || p.angle != 0;
    const float rests = moving ? restingTweenedScale(node) * box_.scale : 0;
    const int px = std::clamp(static_cast<int>(std::lround(rests > 0 ? label.size * rests : wanted)), 1, 512);
    const auto inFont = [&](float v) { return std::max(1, static_cast<int>(std::lround(v * static_cast<float>(px) / label.size))); };
    const int wrapPx = label.wrapWidth > 0 ? inFont(label.wrapWidth) : 0;
    // At least one pixel of rim, so a thin rim does not vanish on a small screen.
    const int rimPx = label.outline.width > 0 ? inFont(label.outline.width) : 0;
    const float fit = wanted / static_cast<float>(px);
    auto place = [&](const Made& t, Vec3 at, const Color& tint) {
        if (!moving) {
            const float w = static_cast<float>(t.width), h = static_cast<float>(t.height);
            add(node, &t, SDL_FRect{std::round(at.x - w / 2), std::round(at.y - h / 2), w, h}, 0, 0, tint);
            return;
        }
        const float w = static_cast<float>(t.width) * fit * sx / k, h = static_cast<float>(t.height) * fit * sy / k;
        add(node, &t, SDL_FRect{at.x - w / 2, at.y - h / 2, w, h}, -p.angle, 0, tint);
    };
    const Made* letters = text(label.text, px, wrapPx, 0);
    if (!letters) return;
    // Shadow and rim under the letters.
    const TextOutline& o = label.outline;
    const Vec3 c = box_.toPixel(p.x, p.y);
    if (o.shadow != 0 && o.shadowColor.a > 0) {
        const Vec3 below = world.apply(0, -o.shadow);
        place(*letters, box_.toPixel(below.x, below.y), o.shadowColor);
    }
    if (rimPx > 0 && o.color.a > 0)
        if (const Made* rim = text(label.text, px, wrapPx, rimPx)) place(*rim, c, o.color);
    place(*letters, c, label.color);
}

void SdlRenderer::add(const Node& node, const Made* m, SDL_FRect dst, double angle, int flip, const Color& tint) {
    DrawCopy c;
    c.node = &node;
    c.id = m ? m->id : 0;
    c.texture = m ? m->texture : nullptr;
    c.angle = angle;
    c.flip = flip;
    c.tint = SDL_Color{channel(tint.r), channel(tint.g), channel(tint.b), channel(tint.a)};
    const bool turned = angle != 0 || flip != 0;
    if (turned) {
        // Taking the scale back out of a turned transform leaves a few
        // millionths of a pixel of noise that depends on the angle, and the
        // renderer cuts a copy's size to whole pixels: held to 1/256 of a
        // pixel, a 64-pixel fan is never drawn 63 wide.
        auto steady = [](float v) { return std::round(v * 256.0f) / 256.0f; };
        dst = SDL_FRect{steady(dst.x), steady(dst.y), steady(dst.w), steady(dst.h)};
    }
    c.dst = dst;
    const bool scaled = m && (static_cast<int>(dst.w) != m->width || static_cast<int>(dst.h) != m->height);
    // The software renderer turns or mirrors a copy whole before it cuts
    // it; only a copy it scales upright is sampled from where a clip starts.
    c.plain = !m || (!turned && !scaled) || (keepsPixels_ && turned);
    c.blend = m && m->opaque && c.tint.a == 255 ? SDL_BLENDMODE_NONE
              : !m && c.tint.a == 255           ? SDL_BLENDMODE_NONE
                                                : SDL_BLENDMODE_BLEND;
    c.extent = turnedBounds(dst.x + dst.w / 2, dst.y + dst.h / 2, dst.w, dst.h, angle, kCopyMargin);
    // Only where the picture has ink: a tile's transparent corners and a
    // text's line space need no redrawing when they change.
    c.bounds = m ? inkBounds(dst.x, dst.y, dst.w, dst.h, m->width, m->height, m->ink, angle,
                             (flip & SDL_FLIP_HORIZONTAL) != 0, (flip & SDL_FLIP_VERTICAL) != 0, kCopyMargin)
                       .clippedTo(c.extent)
                 : c.extent;
    copies_.push_back(c);
}

DirtyRects SdlRenderer::changes(const PixelRect& area) {
    DirtyRects dirty(area);
    int outW = 0, outH = 0;
    SDL_GetRendererOutputSize(renderer_, &outW, &outH);
    if (drawn_.empty() || outW != drawnW_ || outH != drawnH_) {
        dirty.addWhole();
        return dirty;
    }
    const SDL_Rect box{area.x, area.y, area.w, area.h};
    auto changed = [&](const DrawCopy& c) {
        // A backdrop or shade that comes or goes changes its reach over the
        // bars as well.
        if (coversWhole(c.dst, c.angle, box, 0)) dirty.addWhole();
        dirty.add(c.bounds);
    };
    // Most frames draw the same nodes in the same order as the last.
    bool aligned = copies_.size() == drawn_.size();
    for (std::size_t i = 0; aligned && i < copies_.size(); ++i) aligned = copies_[i].node == drawn_[i].node;
    if (aligned) {
        for (std::size_t i = 0; i < copies_.size(); ++i)
            if (!copies_[i].sameLook(drawn_[i])) {
                changed(copies_[i]);
                changed(drawn_[i]);
            }
    } else if (!matchNodes(changed)) {
        dirty.addWhole();
        return dirty;
    }
    // A copy a clip would sample otherwise than drawn whole is drawn whole.
    for (bool grew = true; grew && !dirty.whole();) {
        grew = false;
        for (const DrawCopy& c : copies_)
            if (!c.plain && dirty.takeWholly(c.bounds, c.extent)) grew = true;
    }
    return dirty;
}

bool SdlRenderer::matchNodes(const std::function<void(const DrawCopy&)>& changed) {
    // Each node's copies against the ones it had: a node whose copies are
    // the same, in the same order among the others, changed nothing.
    std::unordered_map<const Node*, std::size_t> before;
    for (std::size_t i = drawn_.size(); i-- > 0;) before[drawn_[i].node] = i;
    std::vector<char> kept(drawn_.size(), 0);
    std::size_t lastKept = 0;
    bool first = true;
    for (std::size_t i = 0; i < copies_.size();) {
        std::size_t end = i;
        while (end < copies_.size() && copies_[end].node == copies_[i].node) ++end;
        auto it = before.find(copies_[i].node);
        bool same = it != before.end();
        for (std::size_t k = 0; same && k < end - i; ++k) {
            const std::size_t j = it->second + k;
            same = j < drawn_.size() && drawn_[j].node == copies_[i].node && drawn_[j].sameLook(copies_[i + k]);
        }
        if (same && !first && it->second < lastKept) return false;  // what lies on top changed
        if (same) {
            first = false;
            lastKept = it->second;
            std::fill(kept.begin() + static_cast<long>(it->second), kept.begin() + static_cast<long>(it->second + end - i), 1);
        } else {
            for (std::size_t k = i; k < end; ++k) changed(copies_[k]);
        }
        i = end;
    }
    for (std::size_t j = 0; j < drawn_.size(); ++j)
        if (!kept[j]) changed(drawn_[j]);
    return true;
}

void SdlRenderer::drawPart(const PixelRect* clip, std::size_t from) {
    const SDL_Rect area{static_cast<int>(box_.x), static_cast<int>(box_.y), static_cast<int>(std::lround(box_.width)),
                        static_cast<int>(std::lround(box_.height))};
    const PixelRect part = clip ? clip->clippedTo(PixelRect{area.x, area.y, area.w, area.h})
                                : PixelRect{area.x, area.y, area.w, area.h};
    const SDL_Rect r{part.x, part.y, part.w, part.h};
    // Whatever hangs over the edge of the logical screen stays off the bars.
    SDL_RenderSetClipRect(renderer_, &r);
    if (from > 0) {
        // The still copies below, as the layer holds them.
        SDL_RenderCopy(renderer_, layer_, &r, &r);
    } else if (copies_.empty() || copies_.front().blend != SDL_BLENDMODE_NONE || copies_.front().angle != 0 ||
               !coversWhole(copies_.front().dst, 0, r, 0)) {
        // The area's own colour shows only where no opaque backdrop covers it.
        SDL_SetRenderDrawBlendMode(renderer_, SDL_BLENDMODE_NONE);
        SDL_SetRenderDrawColor(renderer_, kAreaColor.r, kAreaColor.g, kAreaColor.b, kAreaColor.a);
        SDL_RenderFillRect(renderer_, &r);
    }
    for (std::size_t i = from; i < copies_.size(); ++i)
        if (copies_[i].bounds.overlaps(part)) issue(renderer_, copies_[i]);
    SDL_RenderSetClipRect(renderer_, nullptr);
}

std::size_t SdlRenderer::layered(int outW, int outH) {
    // The copies at the bottom that stand as they stood last frame, while
    // others above them change (a board under a dialog growing in).
    std::size_t still = 0;
    while (still < copies_.size() && still < drawn_.size() && copies_[still].sameLook(drawn_[still])) ++still;
    std::size_t held = layerCopies_.size();
    for (std::size_t i = 0; i < held; ++i)
        if (i >= copies_.size() || !copies_[i].sameLook(layerCopies_[i])) held = 0;
    // Worth holding once they have stood two frames, with something above.
    const bool grow = still > held && still == stillBefore_ && still >= 2 && still < copies_.size();
    stillBefore_ = still;
    if (!grow) {
        if (held == 0) layerCopies_.clear();
        return held;
    }
    if (!layer_ || layerW_ != outW || layerH_ != outH) {
        if (layer_) SDL_DestroyTexture(layer_);
        layer_ = SDL_CreateTexture(renderer_, SDL_PIXELFORMAT_RGB888, SDL_TEXTUREACCESS_TARGET, outW, outH);
        layerW_ = outW;
        layerH_ = outH;
        if (!layer_) return 0;
    }
    SDL_Texture* target = SDL_GetRenderTarget(renderer_);
    if (SDL_SetRenderTarget(renderer_, layer_) != 0) return 0;
    // Drawn whole, as a whole frame draws them.
    const std::vector<DrawCopy> above(copies_.begin() + static_cast<long>(still), copies_.end());
    copies_.resize(still);
    drawPart(nullptr, 0);
    layerCopies_ = copies_;
    copies_.insert(copies_.end(), above.begin(), above.end());
    SDL_SetRenderTarget(renderer_, target);
    return still;
}

void SdlRenderer::draw(Scene* scene, bool forCapture) {
    ++frame_;
    box_ = letterbox();
    int outW = 0, outH = 0;
    SDL_GetRendererOutputSize(renderer_, &outW, &outH);
    const SDL_Rect area{static_cast<int>(box_.x), static_cast<int>(box_.y), static_cast<int>(std::lround(box_.width)),
                        static_cast<int>(std::lround(box_.height))};
    if (scene != lastScene_) rasteriseTogether(scene, forCapture);
    lastScene_ = scene;
    collect(scene, forCapture);
    for (auto& [key, surface] : rastered_) SDL_FreeSurface(surface);  // listed, then not drawn after all
    rastered_.clear();
    if (!keepsPixels_ && (!canvas_ || canvasW_ != outW || canvasH_ != outH)) {
        // Renderers that lose the window's pixels at a present draw into a
        // texture of their own, copied out whole.
        if (canvas_) SDL_DestroyTexture(canvas_);
        canvas_ = SDL_CreateTexture(renderer_, SDL_PIXELFORMAT_RGB888, SDL_TEXTUREACCESS_TARGET, outW, outH);
        canvasW_ = outW;
        canvasH_ = outH;
        drawn_.clear();
    }
    if (canvas_) SDL_SetRenderTarget(renderer_, canvas_);
    SDL_BlendMode drawBlend = SDL_BLENDMODE_BLEND;
    SDL_GetRenderDrawBlendMode(renderer_, &drawBlend);
    // A capture differs from the screen: it is drawn whole, and so is the
    // frame after it.
    DirtyRects dirty = forCapture ? DirtyRects(PixelRect{}) : changes(PixelRect{area.x, area.y, area.w, area.h});
    if (forCapture) dirty.addWhole();
    whole_ = dirty.whole();
    changed_.clear();
    if (whole_ || !dirty.rects().empty()) prepared_ = false;
    const std::size_t from = forCapture || (!whole_ && dirty.rects().empty()) ? 0 : layered(outW, outH);
    if (whole_) {
        fillBars(renderer_, copies_, area, outW, outH);
        drawPart(nullptr, from);
    } else {
        for (const PixelRect& r : dirty.rects()) {
            changed_.push_back(SDL_Rect{r.x, r.y, r.w, r.h});
            drawPart(&r, from);
        }
    }
    if (canvas_) {
        SDL_SetRenderTarget(renderer_, nullptr);
        SDL_RenderCopy(renderer_, canvas_, nullptr, nullptr);
    }
    SDL_SetRenderDrawBlendMode(renderer_, drawBlend);
    if (forCapture) {
        drawn_.clear();
    } else {
        std::swap(copies_, drawn_);
        drawnW_ = outW;
        drawnH_ = outH;
    }
    sweep();
}

bool SdlRenderer::prepare(Scene* scene, double seconds) {
    if (!scene || prepared_) return false;
    box_ = letterbox();
    const double tick = static_cast<double>(SDL_GetPerformanceFrequency());
    const std::uint64_t deadline = SDL_GetPerformanceCounter() + static_cast<std::uint64_t>(seconds * tick);
    bool left = false, madeOne = false;
    const std::size_t drawn = copies_.size();
    // `hidden` below a hidden node; a shrunk popup (scale 0) is taken at its
    // own size, and what moves has no pose yet: it is made at rest as it moves.
    std::function<void(Node&, const Affine2&, bool)> walk = [&](Node& node, const Affine2& parent, bool hidden) {
        if (!node.tweens.empty()) return;
        const bool shrunk = !node.isShown() && node.scale.x == 0 && node.scale.y == 0;
        hidden = hidden || !node.isShown();
        const Affine2 world = parent * (shrunk ? placed(node.position, Vec3{1, 1, 1}, node.rotation) : localTransform(node));
        const std::string* name = node.sprite ? &node.sprite->name
                                  : node.button && !node.button->normalSprite.empty() ? &node.button->normalSprite
                                                                                      : nullptr;
        if (name && name->empty()) name = nullptr;  // a sprite not given its picture yet
        if (hidden && (name || node.label)) {
            const Placement p = decompose(world);
            const Art* a = name ? &art(*name) : nullptr;
            const double pixels = a && !a->missing ? a->size.width * a->size.height * std::fabs(p.scaleX * p.scaleY) *
                                                         box_.scale * box_.scale
                                                   : 0;
            // One made before, at whatever size, is most likely this one.
            const auto seen = name ? pictures_.lower_bound(PictureKey{*name, std::numeric_limits<int>::min(), 0, 0})
                                   : pictures_.end();
            const bool made = seen != pictures_.end() && std::get<0>(seen->first) == *name;
            const auto now = SDL_GetPerformanceCounter();
            const double spare = static_cast<double>(deadline > now ? deadline - now : 0) / tick;
            // Each call makes one at least, however long it may take: the
            // screen stands still, and a slow machine still gets there.
            if (!made && madeOne && pixels * secondsPerPixel_ > spare) {
                left = true;
            } else {
                const std::uint64_t before = counts.picturesMade;
                if (name) addPicture(*name, world, Color{}, node);
                if (node.label) addLabel(*node.label, world, node);
                // Large pictures tell what a pixel costs; small ones mostly
                // what reading their file does.
                const double took = static_cast<double>(SDL_GetPerformanceCounter() - now) / tick;
                if (!made && pixels > 20000 && took > 0) secondsPerPixel_ = (secondsPerPixel_ + took / pixels) / 2;
                madeOne = madeOne || counts.picturesMade > before;
            }
        }
        for (auto& child : node.children()) walk(*child, world, hidden);
    };
    Node& root = scene->root();
    walk(root, root.parent() ? worldTransform(*root.parent()) : Affine2{}, false);
    copies_.resize(drawn);
    prepared_ = !left;
    return left;
}

SdlRenderer::TextInk SdlRenderer::measureText(const Label& label) {
    if (!font_ || label.text.empty() || label.size < 1) return {};
    const int px = static_cast<int>(std::lround(label.size));
    const int wrapPx = label.wrapWidth > 0 ? std::max(1, static_cast<int>(std::lround(label.wrapWidth))) : 0;
    const Made* t = text(label.text, px, wrapPx, 0);
    if (!t) return {};
    const float k = label.size / static_cast<float>(px);
    const float cx = static_cast<float>(t->width) / 2, cy = static_cast<float>(t->height) / 2;
    const PixelRect& ink = t->ink;
    return TextInk{(static_cast<float>(ink.x) - cx) * k, (static_cast<float>(ink.x + ink.w) - cx) * k,
                   (cy - static_cast<float>(ink.y)) * k, (cy - static_cast<float>(ink.y + ink.h)) * k};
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
