// The text components on the main menu and the section select, fed by the
// pointer and the screen size through a headless app.

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "ui/Widgets.h"
#include "screens/TermsController.h"
#include "screens/TextComponents.h"
#include "ScreensFixture.h"

namespace tw::testing {
namespace {

class TextComponentsTest : public ScreensFixture {
public:
    TextComponentsTest() { makeApp(); }
};

// A tenth of the longer side high, two heights down in portrait and one and
// a half in landscape; laid out one frame after the height changed.
TEST_F(TextComponentsTest, TextScalerFollowsTheScreen) {
    makeApp(nullptr, nullptr, 1080, 1920);
    open("MenuScene");
    Node& title = at("menu/header/title");
    const LayoutRect& rect = *title.getComponent<LayoutRect>();
    const float startHeight = rect.height, startY = title.position.y;
    app->frame(kFrame);
    EXPECT_FLOAT_EQ(rect.height, startHeight);  // the first frame only looks
    EXPECT_FLOAT_EQ(title.position.y, startY);
    app->frame(kFrame);
    EXPECT_FLOAT_EQ(rect.height, 192);
    EXPECT_FLOAT_EQ(title.position.y, -384);
    EXPECT_FLOAT_EQ(rect.width, 620);

    screen->resize(1920, 1080);
    app->frame(kFrame);
    EXPECT_FLOAT_EQ(title.position.y, -384);
    app->frame(kFrame);
    EXPECT_FLOAT_EQ(rect.height, 192);
    EXPECT_FLOAT_EQ(title.position.y, -288);
}

// Only a press on the link opens its address; a press on plain text, a
// release or a frame without a press opens nothing.
TEST_F(TextComponentsTest, OnlyALinkOpensAnAddress) {
    open("MenuScene");
    Node& link = at("terms/scroll/content/text/link");
    const Vec3 onLink = worldPosition(link);
    const Vec3 onText = worldPosition(at("terms/scroll/content/text"));
    ASSERT_EQ(linkIndexAt(at("terms/scroll/content/text"), onText.x, onText.y), -1);

    struct Case {
        const char* what;
        Vec3 at;
        bool press;
        std::vector<std::string> opened;
    };
    const std::vector<Case> cases = {
        {"plain text", onText, true, {}},
        {"release on the link", onLink, false, {}},
        {"the link", onLink, true, {TermsController::kDefaultTermsPage}},
        {"beside the link", {onLink.x + 260, onLink.y, 0}, true, {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        browser->opened.clear();
        log->lines.clear();
        if (c.press) app->pointerPressed(c.at.x, c.at.y);
        else app->pointerReleased(c.at.x, c.at.y);
        app->frame(kFrame);
        app->frame(kFrame);  // the press belonged to the frame before
        EXPECT_EQ(browser->opened, c.opened);
        if (c.press) {
            EXPECT_TRUE(log->contains(c.opened.empty() ? "Clicked on -1" : "Clicked on 0"));
        }
    }
    EXPECT_EQ(findComponent<TestOpenLink>(app->scene()->root())->url, TermsController::kDefaultTermsPage);
}

// The scroll content takes the text's measure at the screen's width less
// 130 on the first frame, and the measure less 300 after a height change.
TEST_F(TextComponentsTest, TestScrollSizesTheTermsContent) {
    open("MenuScene");
    Node& text = at("terms/scroll/content/text");
    const LayoutRect& content = *at("terms/scroll/content").getComponent<LayoutRect>();
    app->frame(kFrame);
    EXPECT_FLOAT_EQ(content.height, preferredTextHeight(*text.label, 720 - 130));
    screen->resize(720, 1000);
    app->frame(kFrame);
    app->frame(kFrame);
    EXPECT_FLOAT_EQ(content.height, preferredTextHeight(*text.label, text.getComponent<LayoutRect>()->width) - 300);
}

// The list's diagnostic reports where the list's content sits on a release.
TEST_F(TextComponentsTest, CenterOnObjectLogsOnRelease) {
    open("SectionScene");
    app->pointerPressed(10, 10);
    app->frame(kFrame);
    EXPECT_FALSE(log->contains("pos ("));
    app->pointerReleased(10, 10);
    app->frame(kFrame);
    EXPECT_TRUE(log->contains("pos (0.0, -40.0, 0.0)"));
}

}  // namespace
}  // namespace tw::testing
