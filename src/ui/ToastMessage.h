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
    /// The picture behind the message, stretched to the message's lines;
    /// null keeps whatever the layout gave.
    Node* frame = nullptr;

    /// Shows `text`, popping the toast in, and closes it three seconds later.
    void show(const std::string& text);
    /// Hides the toast at once.
    void closeToast();

private:
    UIScaleAnimation* animation() const;
};

/// Adds a toast named "toast" at `at`, hidden: a cream frame ("frame") and
/// the message ("msg") in dark text that wraps inside it, the frame growing
/// with the lines. Every screen's toast is made here, so they all read alike.
ToastMessage& addToast(Node& parent, Vec3 at);

}  // namespace tw
