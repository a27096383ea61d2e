// The pop-in of popups and the self-closing toast, driven through an App.

#include <gtest/gtest.h>

#include "platform/App.h"
#include "ui/Widgets.h"
#include "ui/ToastMessage.h"
#include "ui/UIScaleAnimation.h"

namespace tw {
namespace {

// Drives popup and toast animations frame by frame through an App and checks scale, visibility and
// pending tweens after chosen times. The fixture registers a scene builder that fills the anim and
// toast pointers, then opens the scene, so both are set before a test body runs. Both nodes start
// hidden, so each test triggers the pop-in itself. Time passes only through app.frame and
// app.advance, which keeps the timings repeatable.
class PopupTest : public ::testing::Test {
protected:
    PopupTest() : app(Services{}) {
        app.scenes().registerScene("Popups", [this](Scene& s) {
            Node& popup = s.root().addChild("popup");
            anim = &popup.addComponent<UIScaleAnimation>();
            popup.setShown(false);

            Node& toastNode = s.root().addChild("toast");
            toastNode.addComponent<UIScaleAnimation>();
            toast = &toastNode.addComponent<ToastMessage>();
            toast->msg = &toastNode.addChild("msg");
            toastNode.setShown(false);
        });
        app.openScene("Popups");
    }
    Node& popup() { return *app.scene()->root().find("popup"); }
    Node& toastNode() { return *app.scene()->root().find("toast"); }

    App app;
    UIScaleAnimation* anim = nullptr;
    ToastMessage* toast = nullptr;
};

TEST_F(PopupTest, PopInWaitsGrowsPastFullSizeAndSettles) {
    anim->open();
    ASSERT_TRUE(popup().isShown());
    app.frame(0.2f);  // still waiting
    EXPECT_FLOAT_EQ(popup().scale.x, 0.0f);
    // The wait takes 0.2 s and the growth 0.3 s, so 0.21 s more is 0.21 / 0.3 = 70 %, and the last
    // 0.09 s ends it at 0.5 s.
    app.frame(0.21f);  // 70 % of the growth: the overshoot
    EXPECT_NEAR(popup().scale.x, 1.2f, 1e-4);
    EXPECT_NEAR(popup().scale.y, 1.2f, 1e-4);
    app.frame(0.09f);
    EXPECT_FLOAT_EQ(popup().scale.x, 1.0f);
    EXPECT_TRUE(popup().tweens.empty());

    anim->close();
    EXPECT_FALSE(popup().isShown());
    EXPECT_FLOAT_EQ(popup().scale.x, 0.0f);
}

TEST_F(PopupTest, CurvePeaksJustAboveItsMiddleKeyAndDipsBelowOneNearTheEnd) {
    const Curve c = UIScaleAnimation::popCurve();
    float peak = 0, low = 2;
    // Integer steps sample 0.700 to 1.000 without adding up float error; the dip is sought only
    // above 0.9, past the peak.
    for (int i = 700; i <= 1000; ++i) {
        const float v = c.evaluate(static_cast<float>(i) / 1000.0f);
        peak = std::max(peak, v);
        if (i > 900) low = std::min(low, v);
    }
    EXPECT_GT(peak, 1.2f);
    EXPECT_LT(peak, 1.25f);
    EXPECT_LT(low, 1.0f);
    EXPECT_FLOAT_EQ(c.evaluate(1.0f), 1.0f);
}

TEST_F(PopupTest, ShowingThePopupDirectlyPopsItInOnce) {
    popup().setShown(true);
    EXPECT_FLOAT_EQ(popup().scale.x, 0.0f);
    // Exactly one tween shows that a single setShown does not start the pop-in twice.
    EXPECT_EQ(popup().tweens.size(), 1u);
    app.advance(0.5, 0.05f);
    EXPECT_NEAR(popup().scale.x, 1.0f, 1e-5);
    popup().setShown(false);
    EXPECT_FLOAT_EQ(popup().scale.x, 0.0f);
}

TEST_F(PopupTest, SecondToastReplacesTheFirstAndStaysThreeSecondsFromItsOwnCall) {
    toast->show("first");
    app.advance(2.0);
    EXPECT_TRUE(toastNode().isShown());
    toast->show("second");
    EXPECT_EQ(toast->msg->label->text, "second");
    EXPECT_FLOAT_EQ(toastNode().scale.x, 0.0f);  // the pop-in starts again
    // This ends 4.9 s after the first call but 2.9 s after the second; a surviving first timer
    // would have closed the toast 1 s in. The next 0.2 s crosses the second call's limit at 3.1 s.
    app.advance(2.9);
    EXPECT_TRUE(toastNode().isShown());  // the first call's 3 s are long over
    app.advance(0.2);
    EXPECT_FALSE(toastNode().isShown());
    EXPECT_FALSE(app.scene()->scheduler().isScheduled("closeToast"));
}

// Every toast is dark text on its cream frame, and the frame holds the
// message's lines however many the message wraps to.
TEST(ToastLook, TextIsDarkAndTheFrameHoldsItsLines) {
    App app{Services{}};
    ToastMessage* made = nullptr;
    app.scenes().registerScene("Toast", [&made](Scene& s) { made = &addToast(s.root(), {0, -520, 0}); });
    app.openScene("Toast");
    // One short text, one that wraps at spaces, and one 400-letter word with no space to break at.
    const std::vector<std::string> texts = {
        "Complete level 1-15 to unlock",
        "Saved the picture to /home/player/Pictures/tarnwell-share.png and copied the text to the clipboard",
        std::string(400, 'w'),
    };
    for (const std::string& text : texts) {
        SCOPED_TRACE(text);
        made->show(text);
        const Label& label = *made->msg->label;
        EXPECT_LT(label.color.r + label.color.g + label.color.b, 1.5f);
        ASSERT_GT(label.wrapWidth, 0);
        // The frame measures 480 by 90 at scale 1, so a y scale of 2 would give 180 units for the
        // lines.
        const float frameW = 480 * made->frame->scale.x, frameH = 90 * made->frame->scale.y;
        EXPECT_LT(label.wrapWidth, frameW);
        EXPECT_GE(frameH, preferredTextHeight(label, label.wrapWidth));
    }
}

}  // namespace
}  // namespace tw
