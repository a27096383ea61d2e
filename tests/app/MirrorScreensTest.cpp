// Every screen of the game and its dialogs as the web page's mirror shows
// them to a screen reader: each button a tap reaches has words of its own
// (its text, or the name given to a picture), so none is read out by its
// node's name. Headless, on the shipped levels, started as the front-ends
// start the game.

#include <gtest/gtest.h>

#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "app/Scenes.h"
#include "board/PlayState.h"
#include "data/Constant.h"
#include "data/SectionState.h"
#include "design/PlayRequest.h"
#include "platform/App.h"
#include "play/MirrorFeed.h"
#include "support/TempDir.h"
#include "ui/ScreenMirror.h"

namespace tw {
namespace {

namespace fs = std::filesystem;
constexpr float kFrame = 1.0f / 60.0f;

class MirrorScreensTest : public ::testing::Test {
protected:
    MirrorScreensTest() {
        PlayRequest::playSection();
        LinkStart::waitsForTerms = false;
        SectionState::sectionID = 0;
        SectionState::checkLevelOnlineTime = 0;
        Services sv;
        sv.files = std::make_unique<DiskFiles>(temp.str(), fs::path(TARNWELL_LEVELS).parent_path().string());
        sv.store = std::make_unique<MemoryStore>();
        sv.log = std::make_unique<MemoryLog>();
        app = std::make_unique<App>(std::move(sv));
        registerGameScenes(*app);
        app->openScene(startScene(*app));
        frames(3);
    }
    ~MirrorScreensTest() override { app.reset(); }

    void frames(int n) {
        for (int i = 0; i < n; ++i) app->frame(kFrame);
    }
    void open(const std::string& scene) {
        app->openScene(scene);
        frames(60);
    }
    void tap(const std::string& path, int after = 60) {
        ASSERT_TRUE(app->tapPath(path)) << "no node " << path;
        frames(after);
    }
    /// Every button of the screen as shown has words of its own, and the
    /// screen shows at least `least` buttons; `where` names it in a failure.
    void allNamed(const std::string& where, std::size_t least = 1) {
        feed.look(*app);
        const MirrorView& view = feed.view();
        EXPECT_GE(view.buttons.size(), least) << where;
        for (const MirrorButton& b : view.buttons) {
            const Node* n = app->scene()->root().findPath(b.path);
            ASSERT_NE(n, nullptr) << where << ": " << b.path;
            EXPECT_NE(buttonWords(*n), "") << where << ": " << b.path << " is read as \"" << b.label << "\"";
        }
        for (const MirrorCell& c : view.cells) EXPECT_EQ(c.label.rfind("Row ", 0), 0u) << where << ": " << c.label;
    }

    testing_support::TempDir temp{"mirror-screens"};
    std::unique_ptr<App> app;
    MirrorFeed feed;
};

TEST_F(MirrorScreensTest, EveryButtonOfEveryScreenAndDialogHasWords) {
    ASSERT_EQ(app->scene()->name(), "MenuScene");
    allNamed("the terms");
    tap("terms/accept");
    allNamed("the menu", 6);
    for (const char* scene :
         {"IntroScene", "SectionScene", "DailyScene", "MoreScene", "StatsScene", "EditorScene", "SettingsScene"}) {
        open(scene);
        allNamed(scene);
    }

    // Level 1-1: its pause dialog, then its win (one tap on cell 13).
    SectionState::sectionID = 1;
    PlayState::selectedLevel = 0;
    open("PlayScene");
    allNamed("the play screen", 6);
    EXPECT_FALSE(feed.view().cells.empty());
    tap("hud/pause");
    allNamed("the pause dialog", 3);
    tap("dialogs/pause/resume");
    tap("board/cell13", 120);
    allNamed("the completion dialog", 3);
    EXPECT_TRUE(feed.view().cells.empty());

    // The level select, and the panel of the level just won.
    open("LevelScene");
    allNamed("the level select", 3);
    tap("grid/level1");
    allNamed("the won level's panel", 2);
}

}  // namespace
}  // namespace tw
