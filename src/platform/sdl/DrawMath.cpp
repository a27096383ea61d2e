#include "platform/sdl/DrawMath.h"

#include <algorithm>
#include <cctype>
#include <cmath>
#include <cstdlib>
#include <string>
#include <vector>

namespace tw {

Vec3 Letterbox::toPixel(float lx, float ly) const {
    return Vec3{x + (lx + kScreenWidth / 2) * scale, y + (kScreenHeight / 2 - ly) * scale, 0};
}

Vec3 Letterbox::toLogical(float px, float py) const {
    float s = scale > 0 ? scale : 1;
    return Vec3{(px - x) / s - kScreenWidth / 2, kScreenHeight / 2 - (py - y) / s, 0};
}

Letterbox letterbox(int pixelWidth, int pixelHeight, const Insets& safe) {
    Letterbox box;
    // Insets that leave nothing are a browser's passing state: ignored.
    float w = static_cast<float>(pixelWidth > 0 ? pixelWidth : 1) - safe.left - safe.right;
    float h = static_cast<float>(pixelHeight > 0 ? pixelHeight : 1) - safe.top - safe.bottom;
    const bool inset = w >= 1 && h >= 1;
    if (!inset) {
        w = static_cast<float>(pixelWidth > 0 ? pixelWidth : 1);
        h = static_cast<float>(pixelHeight > 0 ? pixelHeight : 1);
    }
    box.scale = std::fmin(w / kScreenWidth, h / kScreenHeight);
    box.width = kScreenWidth * box.scale;
    box.height = kScreenHeight * box.scale;
    // Whole pixels for the corner, so the edges stay crisp on both sides.
    box.x = std::floor((w - box.width) / 2) + (inset ? safe.left : 0);
    box.y = std::floor((h - box.height) / 2) + (inset ? safe.top : 0);
    return box;
}

std::vector<MirrorPiece> mirrorAround(const Letterbox& box, int outW, int outH) {
    std::vector<MirrorPiece> pieces;
    if (box.width < 1 || box.height < 1) return pieces;
    const float ow = static_cast<float>(outW), oh = static_cast<float>(outH);
    // Tile (i, j) is the picture moved by i widths and j heights, mirrored
    // across x when i is odd and across y when j is odd.
    const int i0 = static_cast<int>(std::floor(-box.x / box.width));
    const int i1 = static_cast<int>(std::ceil((ow - box.x) / box.width)) - 1;
    const int j0 = static_cast<int>(std::floor(-box.y / box.height));
    const int j1 = static_cast<int>(std::ceil((oh - box.y) / box.height)) - 1;
    for (int j = j0; j <= j1; ++j) {
        for (int i = i0; i <= i1; ++i) {
            if (i == 0 && j == 0) continue;
            const float tx = box.x + static_cast<float>(i) * box.width;
            const float ty = box.y + static_cast<float>(j) * box.height;
            const float x0 = std::fmax(tx, 0.0f), x1 = std::fmin(tx + box.width, ow);
            const float y0 = std::fmax(ty, 0.0f), y1 = std::fmin(ty + box.height, oh);
            if (x1 - x0 < 0.5f || y1 - y0 < 0.5f) continue;
            MirrorPiece p;
            p.dstX = x0;
            p.dstY = y0;
            p.dstW = x1 - x0;
            p.dstH = y1 - y0;
            p.flipX = (i % 2) != 0;
            p.flipY = (j % 2) != 0;
            // The tile's own fractions, turned back into the picture's where
            // the tile is a mirror image.
            const float u0 = (x0 - tx) / box.width, u1 = (x1 - tx) / box.width;
            const float v0 = (y0 - ty) / box.height, v1 = (y1 - ty) / box.height;
            p.srcX = p.flipX ? 1 - u1 : u0;
            p.srcY = p.flipY ? 1 - v1 : v0;
            p.srcW = u1 - u0;
            p.srcH = v1 - v0;
            pieces.push_back(p);
        }
    }
    return pieces;
}

namespace {

// The <svg ...> start tag, or empty when the text has none.
std::string_view svgStartTag(std::string_view text) {
    size_t at = 0;
    while ((at = text.find("<svg", at)) != std::string_view::npos) {
        size_t after = at + 4;
        if (after < text.size() && (std::isspace(static_cast<unsigned char>(text[after])) || text[after] == '>')) {
            size_t end = text.find('>', after);
            if (end == std::string_view::npos) return {};
            return text.substr(at, end + 1 - at);
        }
        at = after;
    }
    return {};
}

// The value of attribute `name` in a start tag. Attributes are read one by
// one so that "stroke-width" never passes for "width".
std::optional<std::string> attribute(std::string_view tag, std::string_view name) {
    size_t i = 4;  // past "<svg"
    auto space = [&](size_t k) { return k < tag.size() && std::isspace(static_cast<unsigned char>(tag[k])); };
    while (i < tag.size()) {
        while (space(i)) ++i;
        size_t nameStart = i;
        while (i < tag.size() && tag[i] != '=' && tag[i] != '>' && tag[i] != '/' && !space(i)) ++i;
        std::string_view attr = tag.substr(nameStart, i - nameStart);
        while (space(i)) ++i;
        if (i >= tag.size() || tag[i] != '=') {
            if (attr.empty()) ++i;  // a '/' or '>' on its own
            continue;
        }
        ++i;
        while (space(i)) ++i;
        if (i >= tag.size() || (tag[i] != '"' && tag[i] != '\'')) return std::nullopt;
        char quote = tag[i++];
        size_t valueEnd = tag.find(quote, i);
        if (valueEnd == std::string_view::npos) return std::nullopt;
        if (attr == name) return std::string(tag.substr(i, valueEnd - i));
        i = valueEnd + 1;
    }
    return std::nullopt;
}

// A length in user units: a plain number or one in px. Other units and
// percentages say nothing about the picture's own size.
std::optional<float> length(const std::string& text) {
    const char* begin = text.c_str();
    char* end = nullptr;
    float v = std::strtof(begin, &end);
    if (end == begin || !std::isfinite(v) || v <= 0) return std::nullopt;
    std::string_view rest(end);
    while (!rest.empty() && std::isspace(static_cast<unsigned char>(rest.front()))) rest.remove_prefix(1);
    while (!rest.empty() && std::isspace(static_cast<unsigned char>(rest.back()))) rest.remove_suffix(1);
    if (!rest.empty() && rest != "px") return std::nullopt;
    return v;
}

}  // namespace

std::optional<SvgSize> parseSvgSize(std::string_view svg) {
    std::string_view tag = svgStartTag(svg);
    if (tag.empty()) return std::nullopt;
    auto w = attribute(tag, "width");
    auto h = attribute(tag, "height");
    std::optional<float> wv = w ? length(*w) : std::nullopt;
    std::optional<float> hv = h ? length(*h) : std::nullopt;
    if (wv && hv) return SvgSize{*wv, *hv};
    if (auto box = attribute(tag, "viewBox")) {
        // "minX minY width height", separated by spaces and/or commas.
        std::string s = *box;
        for (char& ch : s)
            if (ch == ',') ch = ' ';
        float v[4];
        const char* p = s.c_str();
        for (float& x : v) {
            char* end = nullptr;
            x = std::strtof(p, &end);
            if (end == p) return std::nullopt;
            p = end;
        }
        if (v[2] > 0 && v[3] > 0 && std::isfinite(v[2]) && std::isfinite(v[3])) return SvgSize{v[2], v[3]};
    }
    return std::nullopt;
}

SvgSize rasterisedSize(const SvgSize& svg, int width, int height) {
    if (!(svg.width > 0) || !(svg.height > 0) || width <= 0 || height <= 0) return SvgSize{};
    const float k = std::fmin(static_cast<float>(width) / svg.width, static_cast<float>(height) / svg.height);
    return SvgSize{std::ceil(svg.width * k), std::ceil(svg.height * k)};
}

BakePlan planBake(const SvgSize& svg, int width, int height) {
    BakePlan plan{width, height, false};
    const SvgSize got = rasterisedSize(svg, width, height);
    // A pixel of rounding either way is the rasteriser's own and drawn as
    // it comes; anything more means the proportions were not kept.
    if (std::fabs(got.width - static_cast<float>(width)) <= 1 && std::fabs(got.height - static_cast<float>(height)) <= 1)
        return plan;
    const float k = std::fmax(static_cast<float>(width) / svg.width, static_cast<float>(height) / svg.height);
    plan.rasterWidth = std::max(1, static_cast<int>(std::lround(svg.width * k)));
    plan.rasterHeight = std::max(1, static_cast<int>(std::lround(svg.height * k)));
    plan.stretch = true;
    return plan;
}

float restingTweenedScale(const Node& node) {
    float world = 1;
    bool tweened = false;
    for (const Node* n = &node; n; n = n->parent()) {
        Vec3 rest = n->scale;
        // The last step of each, as restingTransform takes it.
        for (const Tween& t : n->tweens) {
            if (t.property != Tween::Property::Scale) continue;
            tweened = true;
            const float k = t.curve.evaluate(1.0f);
            rest = Vec3{t.from.x + (t.to.x - t.from.x) * k, t.from.y + (t.to.y - t.from.y) * k, rest.z};
        }
        world *= std::max(std::fabs(rest.x), std::fabs(rest.y));
    }
    return tweened ? world : 0;
}

}  // namespace tw
