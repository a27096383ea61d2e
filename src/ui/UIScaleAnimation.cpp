#include "ui/UIScaleAnimation.h"

#include <algorithm>

#include "platform/App.h"

namespace tw {

namespace {
// The part of its full dimness a popup's shade shows on its first frame.
constexpr float kShadeStart = 0.4f;
}  // namespace

UIScaleAnimation::UIScaleAnimation() : animationCurve(popCurve()) {}

Curve UIScaleAnimation::popCurve() { return Curve{{{0, 0, 0, 1}, {0.7f, 1.2f, 1, 1}, {1, 1, 1, 0}}}; }

void UIScaleAnimation::dropScaleTweens() {
    std::erase_if(targetNode().tweens, [](const Tween& t) { return t.property == Tween::Property::Scale; });
}

void UIScaleAnimation::init() {
    if (busy_) return;
    busy_ = true;
    Node& t = targetNode();
    // A pop-in restarted while one runs starts again from nothing.
    dropScaleTweens();
    // With less motion the popup is simply there, shade and all.
    Scene* screen = node().scene();
    if (screen && screen->app().reducedMotion()) {
        t.scale = scaleTo;
        if (shade) {
            if (shade->texture && shadeAlpha_ >= 0) shade->texture->tint.a = shadeAlpha_;
            shadeTime_ = shadeFadeSeconds;
            shade->setShown(true);
        }
        t.setShown(true);
        busy_ = false;
        return;
    }
    t.scale = Vec3{0, 0, 0};
    Tween grow;
    grow.property = Tween::Property::Scale;
    grow.from = t.scale;
    grow.to = scaleTo;
    grow.delay = startDelay;
    grow.duration = duration;
    grow.curve = animationCurve;
    t.tweens.push_back(std::move(grow));
    if (shade && shade->texture) {
        if (shadeAlpha_ < 0) shadeAlpha_ = shade->texture->tint.a;
        // Dim enough at once that the first frame already shows the screen
        // is covered, then deepen.
        shadeTime_ = shadeFadeSeconds * kShadeStart;
        shade->texture->tint.a = shadeAlpha_ * kShadeStart;
        shade->setShown(true);
    }
    t.setShown(true);
    busy_ = false;
}

void UIScaleAnimation::update(float dt) {
    if (!shade || !shade->texture || shadeAlpha_ < 0 || shadeTime_ >= shadeFadeSeconds) return;
    shadeTime_ += dt;
    const float k = shadeFadeSeconds > 0 ? std::min(1.0f, shadeTime_ / shadeFadeSeconds) : 1.0f;
    shade->texture->tint.a = shadeAlpha_ * k;
}

void UIScaleAnimation::setDisable() {
    if (busy_) return;
    busy_ = true;
    Node& t = targetNode();
    dropScaleTweens();
    t.scale = Vec3{0, 0, 0};
    t.setShown(false);
    if (shade) shade->setShown(false);
    busy_ = false;
}

}  // namespace tw
