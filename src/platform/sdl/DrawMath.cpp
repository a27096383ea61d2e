#include "platform/sdl/DrawMath.h"

#include <algorithm>
#include <cctype>
#include <cmath>
#include <cstdlib>
#include <string>
#include <vector>

namespace tw {

namespace {

// FNV-1a, 64 bits: fast, and plenty for telling two frames apart.
class Fingerprint {
public:
    void bytes(const void* data, std::size_t size) {
        const auto* p = static_cast<const unsigned char*>(data);
        for (std::size_t i = 0; i < size; ++i) {
            h_ ^= p[i];
            h_ *= 0x100000001b3ull;
        }
    }
    void number(float v) { bytes(&v, sizeof v); }
    void tag(char c) { bytes(&c, 1); }
    void text(const std::string& t) {
        std::uint64_t n = t.size();
        bytes(&n, sizeof n);
        bytes(t.data(), t.size());
    }
    void color(const Color& c) {
        number(c.r);
        number(c.g);
        number(c.b);
        number(c.a);
    }
    std::uint64_t value() const { return h_; }

private:
    std::uint64_t h_ = 0xcbf29ce484222325ull;
};

void hashDrawn(const Node& n, Fingerprint& f) {
    if (!n.isShown()) return;
    // Open and close marks keep the tree's shape in the fingerprint: a node
    // moved to another parent draws differently.
    f.tag('(');
    f.number(n.position.x);
    f.number(n.position.y);
    f.number(n.scale.x);
    f.number(n.scale.y);
    f.number(n.rotation);
    if (n.sprite) {
        f.tag('s');
        f.text(n.sprite->name);
        f.color(n.sprite->tint);
    }
    if (n.texture) {
        f.tag('t');
        f.text(n.texture->name);
        f.color(n.texture->tint);
    }
    if (n.label) {
        f.tag('l');
        f.text(n.label->text);
        f.number(n.label->size);
        f.number(n.label->wrapWidth);
        f.color(n.label->color);
        f.number(n.label->outline.width);
        f.color(n.label->outline.color);
        f.number(n.label->outline.shadow);
        f.color(n.label->outline.shadowColor);
    }
    if (n.button) {
        f.tag('b');
        f.text(n.button->normalSprite);
        f.color(n.button->defaultColor);
        f.color(n.button->pressedColor);
    }
    for (const auto& child : n.children()) hashDrawn(*child, f);
    f.tag(')');
}

}  // namespace

std::uint64_t drawnTreeHash(Node& root) {
    Fingerprint f;
    if (root.isDrawn()) hashDrawn(root, f);
    return f.value();
}

Vec3 Letterbox::toPixel(float lx, float ly) const {
    return Vec3{x + (lx + kScreenWidth / 2) * scale, y + (kScreenHeight / 2 - ly) * scale, 0};
}

Vec3 Letterbox::toLogical(float px, float py) const {
    float s = scale > 0 ? scale : 1;
    return Vec3{(px - x) / s - kScreenWidth / 2, kScreenHeight / 2 - (py - y) / s, 0};
}

Letterbox letterbox(int pixelWidth, int pixelHeight) {
    Letterbox box;
    float w = static_cast<float>(pixelWidth > 0 ? pixelWidth : 1);
    float h = static_cast<float>(pixelHeight > 0 ? pixelHeight : 1);
    box.scale = std::fmin(w / kScreenWidth, h / kScreenHeight);
    box.width = kScreenWidth * box.scale;
    box.height = kScreenHeight * box.scale;
    // Whole pixels for the corner, so the bars stay crisp on both sides.
    box.x = std::floor((w - box.width) / 2);
    box.y = std::floor((h - box.height) / 2);
    return box;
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

float scaleBucket(float scale) {
    if (!(scale > 0) || !std::isfinite(scale)) return 0;
    constexpr float kStepsPerOctave = 8;
    float steps = std::ceil(std::log2(scale) * kStepsPerOctave - 1e-4f);
    return std::exp2(steps / kStepsPerOctave);
}

}  // namespace tw
