#include "ui/ToastMessage.h"

#include <algorithm>

#include "platform/SceneManager.h"
#include "ui/UIScaleAnimation.h"
#include "ui/Widgets.h"

namespace tw {

namespace {
// The frame's art is 480 x 90; drawn 1.45 times as wide it spans the
// screen but for a margin, and the text wraps well inside that.
constexpr float kFrameArtHeight = 90;
constexpr float kFrameScaleX = 1.45f, kMinFrameScaleY = 1.2f;
constexpr float kTextSize = 30, kWrapWidth = 600;
// Room above and below the text inside the frame's rim.
constexpr float kFramePadding = 44;
// The line count is an estimate from an average glyph; the font's wider
// glyphs and whole-word breaks fill lines sooner, so the frame is sized as
// if the lines were this much shorter, and a long message stays inside it.
constexpr float kWrapEstimate = 0.9f;
}  // namespace

ToastMessage& addToast(Node& parent, Vec3 at) {
    Node& toastNode = parent.addChild("toast");
    toastNode.position = at;
    Node& frame = addSprite(toastNode, "frame", "toast", {});
    frame.scale = {kFrameScaleX, kMinFrameScaleY, 1};
    toastNode.addComponent<UIScaleAnimation>();
    ToastMessage& toast = toastNode.addComponent<ToastMessage>();
    toast.frame = &frame;
    toast.msg = &addLabel(toastNode, "msg", "", {}, kTextSize, kPanelText);
    toast.msg->label->wrapWidth = kWrapWidth;
    toastNode.setShown(false);
    return toast;
}

UIScaleAnimation* ToastMessage::animation() const { return node().getComponent<UIScaleAnimation>(); }

void ToastMessage::show(const std::string& text) {
    // A message to the player, never part of a shared picture of the screen.
    node().inCaptures = false;
    if (msg) {
        if (!msg->label) msg->label = Label{};
        msg->label->text = text;
        if (frame) {
            const float needed =
                preferredTextHeight(*msg->label, msg->label->wrapWidth * kWrapEstimate) + kFramePadding;
            frame->scale.y = std::max(kMinFrameScaleY, needed / kFrameArtHeight);
        }
    }
    if (UIScaleAnimation* a = animation()) a->open();
    else node().setShown(true);
    Scheduler& timers = scene().scheduler();
    timers.cancel("closeToast");
    timers.schedule("closeToast", kShowSeconds, [this] { closeToast(); });
}

void ToastMessage::closeToast() {
    if (UIScaleAnimation* a = animation()) a->close();
    else node().setShown(false);
}

}  // namespace tw
