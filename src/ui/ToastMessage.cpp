#include "ui/ToastMessage.h"

#include "platform/SceneManager.h"
#include "ui/UIScaleAnimation.h"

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

}  // namespace tw
