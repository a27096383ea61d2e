#pragma once
// The pop-in every popup uses: invisible for a moment, then it grows past
// its full size and settles. Closing is instant, so a popup never lingers
// after the player dismissed it.

#include "platform/Node.h"

namespace tw {

class UIScaleAnimation : public Component {
public:
    UIScaleAnimation();

    /// The popup it scales, shows and hides; its own node when left null.
    Node* target = nullptr;
    float duration = 0.3f;    // seconds of growth
    float startDelay = 0.2f;  // seconds before the growth starts
    Vec3 scaleTo{1, 1, 1};
    Curve animationCurve;
    /// A backdrop that dims the screen behind the popup, outside the
    /// popup's own tree so that it is never scaled: it covers the screen
    /// from the first frame, fading in to its texture's alpha, and goes with
    /// the popup.
    Node* shade = nullptr;
    float shadeFadeSeconds = 0.25f;

    /// The curve of the pop-in: 0 at the start, 1.2 at 70 %, settling at 1.
    static Curve popCurve();

    /// Pops the popup in.
    void open() { init(); }
    /// Hides the popup at once.
    void close() { setDisable(); }

    /// Shrinks the target to nothing, starts the scale tween and shows it.
    void init();
    /// Shrinks the target to nothing and hides it.
    void setDisable();

    /// A popup that is simply shown pops in as well.
    void onEnable() override { init(); }
    /// Hiding is always instant.
    void onDisable() override { setDisable(); }
    /// Fades the shade in.
    void update(float dt) override;

private:
    Node& targetNode() const { return target ? *target : node(); }
    void dropScaleTweens();
    // init() shows the target, which tells this component it became drawn;
    // that must not start a second pop-in.
    bool busy_ = false;
    float shadeAlpha_ = -1;  // the shade's full alpha, read when it first opens
    float shadeTime_ = 0;
};

}  // namespace tw
