// The main menu, section select and level select driven through a headless
// app by taps on their nodes, frame by frame.

#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <utility>
#include <vector>

#include "data/Constant.h"
#include "platform/Store.h"
#include "screens/LevelScript.h"
#include "screens/ScreensLayout.h"
#include "screens/SectionScript.h"
#include "screens/TermsController.h"
#include "ScreensFixture.h"

namespace tw::testing {
namespace {

class MenusTest : public ScreensFixture {
protected:
    MenusTest() { makeApp(); }

    bool locked(int level) {
        Node* b = node("grid/level" + std::to_string(level));
        EXPECT_NE(b, nullptr);
        if (!b) return false;
        bool lockShown = b->find("disable")->isShown();
        EXPECT_EQ(lockShown, !b->button->hitBox) << "level " << level << ": lock and hit box disagree";
        return lockShown;
    }
    std::string background() { return node("background")->texture->name; }
};

// Every way between the screens, one fresh run per row.
TEST_F(MenusTest, NavigationTable) {
    struct Row {
        const char* what;
        std::function<void(Store&)> setup;
        const char* from;
        const char* tapPath;
        double wait;  // play time after the tap, for transitions
        const char* opens;
        std::function<void(MenusTest&)> check;
    };
    auto sectionIs = [](int n) {
        return [n](MenusTest& t) {
            EXPECT_EQ(LevelScript::sectionID, n);
            EXPECT_EQ(t.store->getInt("sectionID", 0), n);
        };
    };
    auto buy2 = [](Store& s) { s.setInt("buy_section_2", 1); };
    auto none = [](Store&) {};
    const std::vector<Row> rows = {
        {"play before the intro was seen", none, "MenuScene", "menu/play", 0, "IntroScene", {}},
        {"play after the intro", [](Store& s) { s.setInt("intro", 1); }, "MenuScene", "menu/play", 0, "LevelScene",
         {}},
        {"sections", none, "MenuScene", "menu/sections", 0, "SectionScene", {}},
        {"demo takes the saved section", [](Store& s) { s.setInt("sectionID", 3); }, "MenuScene", "menu/demo", 0,
         "PlayScene", [](MenusTest&) { EXPECT_EQ(LevelScript::sectionID, 3); }},
        {"section 1", none, "SectionScene", "list/content/section1", 0, "LevelScene", sectionIs(1)},
        {"section 2 unlocked", buy2, "SectionScene", "list/content/section2", 0, "LevelScene", sectionIs(2)},
        {"section 2 locked stays", none, "SectionScene", "list/content/section2", 0, "SectionScene",
         [](MenusTest& t) { EXPECT_EQ(t.store->getInt("sectionID", 0), 0); }},
        {"section 3", none, "SectionScene", "list/content/section3", 0, "LevelScene", sectionIs(3)},
        {"section 4", none, "SectionScene", "list/content/section4", 0, "LevelScene", sectionIs(4)},
        {"section select home", none, "SectionScene", "home", 0, "MenuScene", {}},
        {"play a level",
         [](Store& s) {
             s.setInt("sectionID", 2);
             s.setInt("level2_2", 1);
         },
         "LevelScene", "grid/level3", 0, "PlayScene",
         [](MenusTest&) {
             EXPECT_EQ(PlayState::selectedLevel, 2);
             EXPECT_EQ(LevelScript::sectionID, 2);
         }},
        {"level select back", none, "LevelScene", "back", 0, "SectionScene", {}},
        {"level select home", none, "LevelScene", "home", 0, "MenuScene", {}},
        {"next section", [](Store& s) { s.setInt("sectionID", 2); }, "LevelScene", "next", 0.6, "LevelScene",
         [](MenusTest& t) {
             sectionIsCheck(t, 3);
             EXPECT_EQ(t.background(), "bg-section-3");
         }},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.what);
        makeApp();
        row.setup(*store);
        open(row.from);
        tap(row.tapPath);
        app->advance(row.wait);
        EXPECT_EQ(current(), row.opens);
        if (row.check) row.check(*this);
    }
}
