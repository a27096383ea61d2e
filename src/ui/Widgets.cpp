#include "ui/Widgets.h"

#include <algorithm>
#include <cmath>

#include "platform/App.h"
#include "platform/SceneManager.h"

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

Node& addOnGreen(Node& parent, const std::string& name, const std::string& text, Vec3 at, float size) {
    Node& label = addLabel(parent, name, text, at, size, kOnGreen);
    label.label->outline = kOnGreenOutline;
    return label;
}

// The button has no action: its screen-sized hit box is there to catch taps. When this node serves
// as a UIScaleAnimation's shade, the tint's alpha of 0.5 is the full dimness read at the first
// opening.
Node& addShade(Node& parent, std::string_view texture) {
    Node& shade = parent.addChild("shade");
    shade.texture = Texture{std::string(texture), Color{0, 0, 0, 0.5f}};
    shade.button = Button{};
    shade.button->width = kScreenWidth;
    shade.button->height = kScreenHeight;
    return shade;
}

// At size 30 and width 600 a glyph is 15 wide and a line holds 40, so 50 characters take 2 lines
// and 75 units of height.
float preferredTextHeight(const Label& label, float width) {
    if (label.text.empty() || label.size <= 0) return 0;
    const float glyph = label.size * 0.5f;
    // Raising the width to at least one glyph keeps this at 1 or more, so the division below is
    // never by zero.
    const float perLine = std::max(1.0f, std::floor(std::max(width, glyph) / glyph));
    // Explicit line breaks start new lines; each paragraph wraps on its own.
    float lines = 0;
    std::size_t start = 0;
    for (;;) {
        std::size_t end = label.text.find('\n', start);
        std::size_t len = (end == std::string::npos ? label.text.size() : end) - start;
        // An empty paragraph still takes a line: "a", a blank line and "b" count as 3.
        lines += std::max(1.0f, std::ceil(static_cast<float>(len) / perLine));
        if (end == std::string::npos) break;
        start = end + 1;
    }
    return lines * label.size * 1.25f;
}

// Seven children in 5 columns of 130 x 130 make 2 rows: the first lands at (-260, 65), the sixth
// at (-260, -65). A short last row stays left-aligned under the others.
void GridLayout::layout() {
    const auto& items = node().children();
    if (items.empty() || columns <= 0) return;
    const int count = static_cast<int>(items.size());
    const int rows = (count + columns - 1) / columns;
    // With fewer children than columns, the single row is centred on the children there are.
    const int used = std::min(count, columns);
    const float left = -cellWidth * static_cast<float>(used - 1) / 2;
    const float top = cellHeight * static_cast<float>(rows - 1) / 2;
    for (int i = 0; i < count; ++i) {
        Node& item = *items[i];
        item.position.x = left + cellWidth * static_cast<float>(i % columns);
        item.position.y = top - cellHeight * static_cast<float>(i / columns);
    }
}

int ScrollView::itemCount() const { return content ? static_cast<int>(content->children().size()) : 0; }

// On a tie the earlier item wins; an empty list gives 0, so callers check the count first.
int ScrollView::nearestItem() const {
    int best = 0;
    float bestDistance = 0;
    for (int i = 0; i < itemCount(); ++i) {
        // Where the item sits from the view's centre.
        const float d = std::fabs(content->position.x + content->children()[i]->position.x * content->scale.x);
        if (i == 0 || d < bestDistance) {
            best = i;
            bestDistance = d;
        }
    }
    return best;
}

bool ScrollView::contains(float x, float y) const {
    const Vec3 at = worldPosition(node());
    const Vec3 s = worldScale(node());
    return std::fabs(x - at.x) <= width * std::fabs(s.x) / 2 && std::fabs(y - at.y) <= height * std::fabs(s.y) / 2;
}

void ScrollView::centerOn(const Node& item) {
    if (!content) return;
    for (int i = 0; i < itemCount(); ++i)
        if (content->children()[i].get() == &item) current_ = i;
    // The view's centre is its own origin; the content's origin sits at its
    // position, so the item ends centred when the content is moved by the
    // item's offset the other way.
    Vec3 target = content->position;
    target.x = -item.position.x * content->scale.x;
    std::erase_if(content->tweens, [](const Tween& t) { return t.property == Tween::Property::Position; });
    // With less motion the list jumps to the item.
    Scene* screen = node().scene();
    if (centringSeconds <= 0 || (screen && screen->app().reducedMotion())) {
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

void ScrollView::step(int items) {
    const int n = itemCount();
    if (n == 0) return;
    // A step of 0 centres the current item again, which is how a released drag settles.
    centerOn(*content->children()[std::clamp(current_ + items, 0, n - 1)]);
}

void ScrollView::update(float dt) {
    if (!content || itemCount() == 0) return;
    App& app = scene().app();
    const Pointer& p = app.pointer();
    if (p.pressed && contains(p.pressX, p.pressY)) {
        held_ = true;
        dragging_ = false;
        grabContentX_ = content->position.x;
        lastX_ = p.pressX;
        velocity_ = 0;
        grabbedItem_ = nearestItem();
    }
    if (held_) {
        // The pointer's travel in the content's parent, the view.
        const float viewScale = std::fabs(worldScale(node()).x);
        // Measured from the press rather than summed per frame; in a view scaled by 0.5, 10 units
        // of pointer travel move the content 20.
        const float moved = (p.x - p.pressX) / (viewScale > 0 ? viewScale : 1);
        if (!dragging_ && std::fabs(moved) > kDragUnits) {
            dragging_ = true;
            app.claimPointer();
            // The list now follows the finger, not a slide of its own.
            std::erase_if(content->tweens, [](const Tween& t) { return t.property == Tween::Property::Position; });
        }
        // At a steady 1000 units a second the smoothed speed reads 500, then 750, so it passes the
        // fling threshold on the second frame.
        if (dragging_) {
            content->position.x = grabContentX_ + moved;
            // Smoothed, so one uneven frame does not decide a fling; the
            // release comes where the last move left the finger and says
            // nothing of its speed.
            if (dt > 0 && p.down) velocity_ = 0.5f * velocity_ + 0.5f * (p.x - lastX_) / dt / (viewScale > 0 ? viewScale : 1);
        }
        lastX_ = p.x;
        if (!p.down) {
            held_ = false;
            if (dragging_) {
                // Moving left has negative speed and brings up the following item: released at
                // -900 with item 2 still nearest, the list goes to 3. The clamp below holds a
                // fling at either end.
                int target = nearestItem();
                // A quick flick that did not carry the list past half an
                // item still means "the next one".
                if (std::fabs(velocity_) > kFlingSpeed && target == grabbedItem_)
                    target = grabbedItem_ + (velocity_ < 0 ? 1 : -1);
                current_ = std::clamp(target, 0, itemCount() - 1);
                step(0);
            }
            dragging_ = false;
        }
    }
    if (p.wheel != 0 && contains(p.x, p.y)) step(p.wheel > 0 ? 1 : -1);
    if (app.wasPressed(Key::Left)) step(-1);
    if (app.wasPressed(Key::Right)) step(1);
}

void Transition::play() {
    if (!running_) scene().beginTransition();
    running_ = true;
    Node& n = node();
    n.setShown(true);
    Tween t = tween;
    t.elapsed = 0;
    t.done = false;
    // With less motion the screen cuts to where the slide would end.
    if (scene().app().reducedMotion()) t.delay = t.duration = 0;
    std::function<void()> then = tween.onEnd;
    t.onEnd = [this, then] {
        if (running_) scene().endTransition();
        running_ = false;
        if (then) then();
    };
    n.tweens.push_back(std::move(t));
}

}  // namespace tw
