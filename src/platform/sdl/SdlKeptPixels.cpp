#include "platform/sdl/SdlRendererParts.h"

#include <vector>

namespace tw {

using namespace renderer_parts;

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
    // (see DrawOp::clipSafe; the backdrop's layer too); others above must
    // lie wholly inside, as a changed part's do. Then the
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
        if (!op.clipSafe && !(i == 0 && layered_)) return false;
        mix(key, keys_[i]);
    }
    std::uint64_t look = key ^ 0x9e3779b97f4a7c15ull;  // apart from the still copies' own key
    for (std::size_t i = split; i < ops_.size(); ++i) {
        const DrawOp& op = ops_[i];
        if (!op.bounds.overlaps(c)) continue;
        if (!op.clipSafe && !c.contains(op.extent)) return false;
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

}  // namespace tw
