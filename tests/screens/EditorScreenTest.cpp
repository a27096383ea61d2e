// The level editor's screen: opened from the menu, a level built by taps
// on the board with the palette, its verdict arriving from the worker, the
// other click clearing a cell, undo, the draft kept for the next visit, and
// the back button home.

#include <gtest/gtest.h>

#include <chrono>
#include <thread>

#include "data/Constant.h"
#include "design/Drafts.h"
#include "design/LevelCode.h"
#include "platform/Share.h"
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

// Play opens only a level that can be won, as the maker's own kind of
// puzzle; Share waits for the maker's win and sends words and the link.
TEST_F(EditorScreenTest, PlaysAWinnableLevelAndSharesItOnceWon) {
    open("EditorScene");
    app->frame(kFrame);
    awaitVerdict();
    tap("controls/play");
    EXPECT_EQ(current(), "EditorScene");
    EXPECT_EQ(text("panel/verdict").substr(0, 22), "Make it winnable first");

    tap("palette/item10");
    for (int k = 0; k < 4; ++k) tap("editor/board/cell1");
    tap("palette/item0");
    tap("editor/board/cell6");
    tap("editor/board/cell6");
    tap("palette/item11");
    tap("editor/board/cell11");
    awaitVerdict();
    ASSERT_TRUE(script().verdictNow()->solvable) << text("panel/verdict");
    EXPECT_FALSE(at("controls/share").isShown());
    const int draft = script().draft();
    const design::LevelDoc made = script().editor().level();
    tap("controls/play");
    app->frame(kFrame);
    EXPECT_EQ(current(), "PlayScene");
    EXPECT_EQ(PlayRequest::current.kind, PuzzleKind::Made);
    EXPECT_EQ(PlayRequest::current.draft, draft);
    EXPECT_EQ(design::levelText(PlayRequest::current.level), design::levelText(made));

    // The play screen's win marks the draft; back in the editor, Share shows.
    design::Drafts(*store).markWon(draft);
    open("EditorScene");
    app->frame(kFrame);
    ASSERT_TRUE(at("controls/share").isShown());
    tap("controls/share");
    auto& shares = static_cast<RecordingShare&>(app->share()).requests;
    ASSERT_EQ(shares.size(), 1u);
    EXPECT_EQ(shares[0].path, "");
    EXPECT_EQ(shares[0].text, EditorScript::shareText(made));
    EXPECT_NE(shares[0].text.find(design::encodeLevel(made)), std::string::npos);

    // An edit unwins it: the level shared must be the level won.
    tap("editor/board/cell6");
    EXPECT_FALSE(at("controls/share").isShown());
}

}  // namespace
}  // namespace tw::testing
