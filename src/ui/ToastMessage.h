#pragma once
// A short message that pops in and closes by itself after three seconds.
// A new message restarts both the pop-in and the three seconds.

#include <string>

#include "platform/Node.h"

namespace tw {

class UIScaleAnimation;

class ToastMessage : public Component {
public:
    /// Seconds a message stays up after the latest show().
    static constexpr double kShowSeconds = 3.0;

    /// The node whose label shows the message.
    Node* msg = nullptr;

    /// Shows `text`, popping the toast in, and closes it three seconds later.
    void show(const std::string& text);
    /// Hides the toast at once.
    void closeToast();

private:
    UIScaleAnimation* animation() const;
};

}  // namespace tw
