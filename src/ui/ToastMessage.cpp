#include "ui/ToastMessage.h"

#include "platform/SceneManager.h"
#include "ui/UIScaleAnimation.h"
#include "ui/Widgets.h"

namespace tw {

UIScaleAnimation* ToastMessage::animation() const { return node().getComponent<UIScaleAnimation>(); }

void ToastMessage::show(const std::string& text) {
    // A message to the player, never part of a shared picture of the screen.
    node().inCaptures = false;
    if (msg) {
        if (!msg->label) msg->label = Label{};
        msg->label->text = text;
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

ToastMessage& addToast(Node& parent, float y) {
    Node& toastNode = addSprite(parent, "toast", "toast", {0, y, 0});
    toastNode.addComponent<UIScaleAnimation>();
    ToastMessage& toast = toastNode.addComponent<ToastMessage>();
    // Small enough that the longest message fits the toast's 480 pixels;
    // dark, as white could hardly be read on the toast's cream.
    toast.msg = &addLabel(toastNode, "msg", "", {}, 31, Color{0.27f, 0.19f, 0.12f, 1});
    toastNode.setShown(false);
    return toast;
}

}  // namespace tw
