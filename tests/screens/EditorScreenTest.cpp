// The level editor's screen: opened from the menu, a level built by taps
// on the board with the palette, its verdict arriving from the worker, the
// other click clearing a cell, undo, the draft kept for the next visit, and
// the back button home.

#include <gtest/gtest.h>

#include <chrono>
#include <thread>

#include "data/Constant.h"
#include "design/Drafts.h"
#include "screens/EditorScene.h"
#include "screens/EditorScript.h"
#include "screens/ScreensFixture.h"

namespace tw::testing {
namespace {

class EditorScreenTest : public ScreensFixture {
public:
    EditorScreenTest() {
        makeApp();
        registerEditorScene(*app);
    }

    EditorScript& script() { return *findComponent<EditorScript>(app->scene()->root()); }
    std::string text(const std::string& path) { return at(path).label->text; }

    /// Runs frames until the worker's verdict on the level as it stands is in.
    void awaitVerdict() {
        for (int k = 0; k < 20000 && !script().verdictNow(); ++k) {
            app->frame(kFrame);
            std::this_thread::sleep_for(std::chrono::microseconds(100));
        }
        ASSERT_TRUE(script().verdictNow()) << "no verdict";
    }
};

TEST_F(EditorScreenTest, BuildsALevelByTapsAndKeepsItsDraft) {
    store->setInt(SavedKeys::TERMS_ACCEPTED, 1);
    open("MenuScene");
    tap("menu/make");
    app->frame(kFrame);
    ASSERT_EQ(current(), "EditorScene");
    awaitVerdict();
    EXPECT_EQ(text("panel/verdict"), "There is no sprout to water: put one on the board");

    // Palette item 10 is the spring, 0 the straight, 11 the sprout.
    tap("palette/item10");
    for (int k = 0; k < 4; ++k) tap("editor/board/cell1");  // placed, then turned to face down
    tap("palette/item0");
    for (int c : {6, 11, 16, 21}) tap("editor/board/cell" + std::to_string(c));
    tap("palette/item11");
    tap("editor/board/cell26");
    EXPECT_EQ(text("panel/verdict"), "Checking...");
    awaitVerdict();
    EXPECT_EQ(text("panel/verdict").substr(0, 35), "The level is won before the first t");

    tap("palette/item0");
    tap("editor/board/cell6");  // the straight in hand on a straight turns it: two taps back
    awaitVerdict();
    EXPECT_EQ(text("panel/verdict"), "Can be won in 2 taps");
    EXPECT_EQ(script().verdictNow()->suggestedLimit, 5);
    tap("controls/suggest");
    EXPECT_EQ(script().editor().level().turn, 5);
    EXPECT_EQ(text("controls/limit/caption"), "5 moves");

    ASSERT_TRUE(app->secondaryTapPath("editor/board/cell6"));
    app->frame(kFrame);
    EXPECT_EQ(script().editor().level().cells[6].soilID, 0);
    tap("controls/undo");
    EXPECT_EQ(script().editor().level().cells[6].soilID, 2);

    // Every edit is in the store already; the next visit opens the same level.
    const design::LevelDoc made = script().editor().level();
    EXPECT_EQ(design::levelText(*design::Drafts(*store).load(script().draft())), design::levelText(made));
    tap("back");
    app->frame(kFrame);
    EXPECT_EQ(current(), "MenuScene");
    open("EditorScene");
    app->frame(kFrame);
    EXPECT_EQ(design::levelText(script().editor().level()), design::levelText(made));
}

}  // namespace
}  // namespace tw::testing
