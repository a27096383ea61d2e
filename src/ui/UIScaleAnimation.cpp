#include "ui/UIScaleAnimation.h"

#include <algorithm>

namespace tw {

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
    t.scale = Vec3{0, 0, 0};
    Tween grow;
    grow.property = Tween::Property::Scale;
    grow.from = t.scale;
    grow.to = scaleTo;
    grow.delay = startDelay;
    grow.duration = duration;
    grow.curve = animationCurve;
    t.tweens.push_back(std::move(grow));
    t.setShown(true);
    busy_ = false;
}

void UIScaleAnimation::setDisable() {
    if (busy_) return;
    busy_ = true;
    Node& t = targetNode();
    dropScaleTweens();
    t.scale = Vec3{0, 0, 0};
    t.setShown(false);
    busy_ = false;
}

}  // namespace tw
