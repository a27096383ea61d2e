#include "ui/Widgets.h"

#include <algorithm>
#include <cmath>

namespace tw {

Node& addSprite(Node& parent, const std::string& name, std::string_view sprite, Vec3 at) {
    Node& n = parent.addChild(name);
    n.position = at;
    n.sprite = Sprite{std::string(sprite), {}};
    return n;
}

Node& addLabel(Node& parent, const std::string& name, const std::string& text, Vec3 at, float size, Color color) {
    Node& n = parent.addChild(name);
    n.position = at;
    n.label = Label{text, size, color};
    return n;
}

Node& addButton(Node& parent, const std::string& name, std::string_view sprite, Vec3 at,
                std::function<void()> onClick, float width, float height) {
    Node& n = addSprite(parent, name, sprite, at);
    n.button = Button{};
    n.button->onClick = std::move(onClick);
    n.button->normalSprite = std::string(sprite);
    n.button->width = width;
    n.button->height = height;
    return n;
}

Node& addBackground(Node& parent, const std::string& name, std::string_view texture) {
    Node& n = parent.addChild(name);
    n.texture = Texture{std::string(texture), {}};
    return n;
}

Node& addShade(Node& parent, std::string_view texture) {
    Node& shade = parent.addChild("shade");
    shade.texture = Texture{std::string(texture), Color{0, 0, 0, 0.5f}};
    shade.button = Button{};
    shade.button->width = kScreenWidth;
    shade.button->height = kScreenHeight;
    return shade;
}

float preferredTextHeight(const Label& label, float width) {
    if (label.text.empty() || label.size <= 0) return 0;
    const float glyph = label.size * 0.5f;
    const float perLine = std::max(1.0f, std::floor(std::max(width, glyph) / glyph));
    // Explicit line breaks start new lines; each paragraph wraps on its own.
    float lines = 0;
    std::size_t start = 0;
    for (;;) {
        std::size_t end = label.text.find('\n', start);
        std::size_t len = (end == std::string::npos ? label.text.size() : end) - start;
        lines += std::max(1.0f, std::ceil(static_cast<float>(len) / perLine));
        if (end == std::string::npos) break;
        start = end + 1;
    }
    return lines * label.size * 1.25f;
}

void GridLayout::layout() {
    const auto& items = node().children();
    if (items.empty() || columns <= 0) return;
    const int count = static_cast<int>(items.size());
    const int rows = (count + columns - 1) / columns;
    const int used = std::min(count, columns);
    const float left = -cellWidth * static_cast<float>(used - 1) / 2;
    const float top = cellHeight * static_cast<float>(rows - 1) / 2;
    for (int i = 0; i < count; ++i) {
        Node& item = *items[i];
        item.position.x = left + cellWidth * static_cast<float>(i % columns);
        item.position.y = top - cellHeight * static_cast<float>(i / columns);
    }
}

void ScrollView::centerOn(const Node& item) {
    if (!content) return;
    // The view's centre is its own origin; the content's origin sits at its
    // position, so the item ends centred when the content is moved by the
    // item's offset the other way.
    Vec3 target = content->position;
    target.x = -item.position.x * content->scale.x;
    std::erase_if(content->tweens, [](const Tween& t) { return t.property == Tween::Property::Position; });
    if (centringSeconds <= 0) {
        content->position = target;
        return;
    }
    Tween slide;
    slide.property = Tween::Property::Position;
    slide.from = content->position;
    slide.to = target;
    slide.duration = centringSeconds;
    // Eases out: quick at first, settling gently on the item.
    slide.curve = Curve{{{0, 0, 0, 2}, {1, 1, 0, 0}}};
    content->tweens.push_back(std::move(slide));
}

void Transition::play() {
    running_ = true;
    Node& n = node();
    n.setShown(true);
    Tween t = tween;
    t.elapsed = 0;
    t.done = false;
    std::function<void()> then = tween.onEnd;
    t.onEnd = [this, then] {
        running_ = false;
        if (then) then();
    };
    n.tweens.push_back(std::move(t));
}

}  // namespace tw
