// The main menu, section select and level select driven through a headless
// app by taps on their nodes, frame by frame.

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <fstream>
#include <functional>
#include <string>
#include <utility>
#include <vector>

#include "board/PlayState.h"
#include "data/Constant.h"
#include "data/PlayRecord.h"
#include "design/PlayRequest.h"
#include "platform/Store.h"
#include "platform/Transform.h"
#include "screens/LevelScript.h"
#include "ui/Widgets.h"
#include "screens/SectionScript.h"
#include "screens/TermsController.h"
#include "ScreensFixture.h"

namespace tw::testing {
namespace {

class MenusTest : public ScreensFixture {
public:
    MenusTest() { makeApp(); }

    bool locked(int level) {
        Node* b = node("grid/level" + std::to_string(level));
        EXPECT_NE(b, nullptr);
        if (!b) return false;
        bool lockShown = b->find("disable")->isShown();
        EXPECT_EQ(lockShown, !b->button->hitBox) << "level " << level << ": lock and hit box disagree";
        return lockShown;
    }
    std::string background() { return at("background").texture->name; }
    /// Lets the opening cover of the level select slide away: the screen
    /// takes no taps until then.
    void settle() { app->advance(0.5); }
    /// What the front-end's hit test finds at (x, y).
    Node* under(float x, float y) { return findTapTarget(app->scene()->root(), x, y); }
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
        {"daily", none, "MenuScene", "menu/daily", 0, "DailyScene", {}},
        {"more puzzles", none, "MenuScene", "menu/more", 0, "MoreScene", {}},
        {"statistics", none, "MenuScene", "menu/stats", 0, "StatsScene", {}},
        {"daily back", none, "DailyScene", "back", 0, "MenuScene", {}},
        {"more puzzles back", none, "MoreScene", "back", 0, "MenuScene", {}},
        {"statistics back", none, "StatsScene", "back", 0, "MenuScene", {}},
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
         [sectionIs](MenusTest& t) {
             sectionIs(3)(t);
             EXPECT_EQ(t.background(), "bg-section-3");
         }},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.what);
        makeApp();
        row.setup(*store);
        open(row.from);
        settle();
        tap(row.tapPath);
        app->advance(row.wait);
        EXPECT_EQ(current(), row.opens);
        if (row.check) row.check(*this);
    }
}

// A fresh install: section 1, only level 1 open, section 2 grey and
// refusing with a toast that a second press keeps up 3 s longer.
TEST_F(MenusTest, FreshInstall) {
    open("LevelScene");
    EXPECT_EQ(LevelScript::sectionID, 1);
    EXPECT_EQ(background(), "bg-section-1");
    EXPECT_FALSE(locked(1));
    for (int level = 2; level <= 30; ++level) EXPECT_TRUE(locked(level)) << level;
    settle();
    // A locked button trades its number for the padlock and is darker, so
    // it differs from an open one by more than a corner.
    EXPECT_TRUE(at("grid/level1/number").isShown());
    EXPECT_FALSE(at("grid/level2/number").isShown());
    EXPECT_LT(at("grid/level2").sprite->tint.r, at("grid/level1").sprite->tint.r);
    // The catalogue of the section is loaded with the screen.
    EXPECT_EQ(MapHandler::loadedSection, 1);
    ASSERT_EQ(MapHandler::jsonMapList.size(), 30u);
    EXPECT_TRUE(MapHandler::jsonMapList[0].usable());
    tap("grid/level2");
    EXPECT_EQ(current(), "LevelScene");
    EXPECT_EQ(store->getInt("buy_section_2", -1), -1);

    open("SectionScene");
    const Button& card2 = *at("list/content/section2").button;
    EXPECT_EQ(card2.defaultColor, SectionScript::kLockedColor);
    EXPECT_EQ(card2.pressedColor, SectionScript::kLockedColor);
    EXPECT_EQ(at("list/content/section3").button->defaultColor, Color{});
    Node& toast = at("toast");
    EXPECT_FALSE(toast.isShown());
    tap("list/content/section2");
    EXPECT_EQ(current(), "SectionScene");
    EXPECT_TRUE(toast.isShown());
    EXPECT_EQ(at("toast/msg").label->text, "Complete level 1-15 to unlock");
    app->advance(2.0);
    tap("list/content/section2");
    app->advance(2.9);
    EXPECT_TRUE(toast.isShown());  // 4.9 s after the first press
    app->advance(0.2);
    EXPECT_FALSE(toast.isShown());
    EXPECT_EQ(current(), "SectionScene");
}

// Section 2 opens with level 16 once level 15 of section 1 is won, and
// from no other level or section.
TEST_F(MenusTest, SectionTwoUnlocksWithLevelFifteen) {
    struct Case {
        int section, won;
        bool unlocks;
    };
    const std::vector<Case> cases = {{1, 15, true}, {1, 14, false}, {1, 16, false}, {3, 15, false}, {4, 15, false}};
    for (const Case& c : cases) {
        SCOPED_TRACE("section " + std::to_string(c.section) + " level " + std::to_string(c.won));
        makeApp();
        store->setInt("sectionID", c.section);
        store->setInt(SavedKeys::levelKey(c.section, c.won), 1);
        const int flushesBefore = memory->flushes;
        open("LevelScene");
        EXPECT_FALSE(locked(c.won + 1));
        EXPECT_TRUE(locked(c.won + 2));
        EXPECT_EQ(store->getInt("buy_section_2", 0), c.unlocks ? 1 : 0);
        if (c.unlocks) {
            EXPECT_GT(memory->flushes, flushesBefore);
        }

        open("SectionScene");
        EXPECT_EQ(at("list/content/section2").button->defaultColor == SectionScript::kLockedColor, !c.unlocks);
        tap("list/content/section2");
        EXPECT_EQ(current(), c.unlocks ? "LevelScene" : "SectionScene");
    }
}

// The next-section button skips a locked section 2, stops at section 4, and
// stores the new section only when its transition has ended.
TEST_F(MenusTest, NextSection) {
    struct Case {
        int from, buy2, presses, to;  // to 0: nothing happens
    };
    const std::vector<Case> cases = {
        {1, 0, 1, 3}, {1, 1, 1, 2}, {2, 0, 1, 3}, {3, 0, 1, 4}, {4, 0, 1, 0},
        {1, 0, 2, 3},  // a second press during the transition skips nothing
    };
    for (const Case& c : cases) {
        SCOPED_TRACE("from " + std::to_string(c.from) + " presses " + std::to_string(c.presses));
        makeApp();
        store->setInt("sectionID", c.from);
        store->setInt("buy_section_2", c.buy2);
        open("LevelScene");
        settle();
        Scene* before = app->scene();
        for (int i = 0; i < c.presses; ++i) tap("next");
        // The button is there only where a section follows.
        EXPECT_EQ(at("next").isShown(), c.to != 0);
        if (c.to == 0) {
            EXPECT_FALSE(at("changeScene").isShown());
            app->advance(1.0);
            EXPECT_EQ(app->scene(), before);
            EXPECT_EQ(LevelScript::sectionID, c.from);
            EXPECT_EQ(store->getInt("sectionID", 0), c.from);
            continue;
        }
        EXPECT_TRUE(at("changeScene").isShown());
        EXPECT_EQ(LevelScript::sectionID, c.to);
        EXPECT_EQ(store->getInt("sectionID", 0), c.from);
        app->advance(0.6);
        EXPECT_EQ(store->getInt("sectionID", 0), c.to);
        EXPECT_EQ(background(), "bg-section-" + std::to_string(c.to));
        EXPECT_EQ(MapHandler::loadedSection, c.to);
    }
}

// Quick play goes on with the first open level not yet won of the stored
// section, the last level once all are won.
TEST_F(MenusTest, QuickPlayPicksUpTheNextLevel) {
    struct Case {
        const char* what;
        int section;
        std::vector<int> won;  // levels 1..30 won in that section
        int plays;             // level index 0..29
    };
    std::vector<int> all;
    for (int n = 1; n <= 30; ++n) all.push_back(n);
    const std::vector<Case> cases = {
        {"nothing won", 1, {}, 0},
        {"the first three won", 3, {1, 2, 3}, 3},
        {"a gap: level 3 won, 2 not", 2, {1, 3}, 1},
        {"all won", 4, all, 29},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        makeApp();
        store->setInt("sectionID", c.section);
        // Wins in another section change nothing here.
        store->setInt(SavedKeys::levelKey(c.section == 1 ? 2 : 1, 1), 1);
        for (int n : c.won) store->setInt(SavedKeys::levelKey(c.section, n), 1);
        // A section chosen earlier in this run gives way to the stored one.
        LevelScript::sectionID = c.section == 1 ? 2 : 1;
        open("MenuScene");
        tap("menu/demo");
        EXPECT_EQ(current(), "PlayScene");
        EXPECT_EQ(LevelScript::sectionID, c.section);
        EXPECT_EQ(PlayState::selectedLevel, c.plays);
    }
}

// Progress at a glance after wins in two sections: won levels carry the
// badge (open and locked ones do not), each open card counts its wins, and
// the locked section 2 card says what unlocks it.
TEST_F(MenusTest, BadgesAndCountsShowProgress) {
    for (int n : {1, 2, 3}) store->setInt(SavedKeys::levelKey(1, n), 1);
    store->setInt(SavedKeys::levelKey(3, 1), 1);
    store->setInt("sectionID", 1);
    open("LevelScene");
    struct Button {
        int level;
        bool won, locked;
    };
    for (const Button& b : std::vector<Button>{{1, true, false}, {3, true, false}, {4, false, false},
                                               {5, false, true}, {30, false, true}}) {
        SCOPED_TRACE("level " + std::to_string(b.level));
        EXPECT_EQ(at("grid/level" + std::to_string(b.level) + "/won").isShown(), b.won);
        EXPECT_EQ(locked(b.level), b.locked);
    }

    open("SectionScene");
    auto won = [this](int s) { return &at("list/content/section" + std::to_string(s) + "/progress/won"); };
    EXPECT_EQ(won(1)->label->text, "3 / 30");
    EXPECT_EQ(won(3)->label->text, "1 / 30");
    EXPECT_EQ(won(4)->label->text, "0 / 30");
    EXPECT_FALSE(at("list/content/section2/progress").isShown());
    EXPECT_TRUE(at("list/content/section2/rule").isShown());
    EXPECT_EQ(at("list/content/section2/rule/text").label->text, "Complete level 1-15 to unlock");

    store->setInt("buy_section_2", 1);
    store->setInt(SavedKeys::levelKey(2, 30), 1);
    open("SectionScene");
    EXPECT_FALSE(at("list/content/section2/rule").isShown());
    EXPECT_EQ(won(2)->label->text, "1 / 30");
}

// The menu offers to quit only where the game can end itself (the
// desktop, not a web page), and its button asks for the end at once.
TEST_F(MenusTest, QuitOnlyWhereTheGameCanEnd) {
    open("MenuScene");
    EXPECT_EQ(node("menu/quit"), nullptr);
    app->quit();
    EXPECT_FALSE(app->quitRequested());

    makeApp();
    app->allowQuit();
    store->setInt("terms_accepted", 1);
    open("MenuScene");
    ASSERT_NE(node("menu/quit"), nullptr);
    tap("menu/quit");
    EXPECT_TRUE(app->quitRequested());
    EXPECT_EQ(current(), "MenuScene");
}

// While the level select slides to the next section, a press on a level
// button (open in this section, locked in the next) reaches nothing.
// A won level opens its panel first: the best win beside its star, and the
// ways on (play it, or watch its fewest way); it closes again (the back
// key's way). A level not yet won plays at once.
TEST_F(MenusTest, AWonLevelShowsItsBestWinAndTheFewestWay) {
    store->setInt("sectionID", 1);
    store->setInt(SavedKeys::levelKey(1, 1), 1);
    store->setInt(SavedKeys::starKey(1, 1), 1);
    recordLevelWin(*store, 1, 1, 3, 2, 1798804800);  // 2027-01-01, noon UTC, morning in New York
    store->setInt(SavedKeys::levelKey(1, 2), 1);
    for (const char* way : {"levelPanel/play", "levelPanel/fewest"}) {
        SCOPED_TRACE(way);
        open("LevelScene");
        settle();
        tap("grid/level1");
        EXPECT_EQ(current(), "LevelScene");
        ASSERT_TRUE(at("levelPanel").isShown());
        EXPECT_EQ(at("levelPanel/title").label->text, "Level 1 - 1");
        EXPECT_EQ(at("levelPanel/best").label->text, "best 3 \u00b7 fewest 2");
        EXPECT_EQ(at("levelPanel/when").label->text, "on 2027-01-01");
        EXPECT_TRUE(at("levelPanel/star").isShown());
        EXPECT_TRUE(findComponent<LevelScript>(app->scene()->root())->closeLevelPanel());
        EXPECT_FALSE(at("levelPanel").isShown());
        EXPECT_EQ(current(), "LevelScene");
        // A level won before the record began has no best to show.
        tap("grid/level2");
        EXPECT_EQ(at("levelPanel/best").label->text, "Won");
        EXPECT_EQ(at("levelPanel/when").label->text, "");
        EXPECT_FALSE(at("levelPanel/star").isShown());
        tap(way);
        EXPECT_EQ(current(), "PlayScene");
        EXPECT_EQ(PlayState::selectedLevel, 1);
        EXPECT_EQ(PlayRequest::current.showFewest, std::string(way) == "levelPanel/fewest");
    }
    PlayRequest::playSection();
    open("LevelScene");
    settle();
    tap("grid/level3");
    EXPECT_EQ(current(), "PlayScene");
    EXPECT_FALSE(PlayRequest::current.showFewest);
}

TEST_F(MenusTest, NoPressDuringTheSectionChange) {
    store->setInt("level1_1", 1);
    open("LevelScene");
    settle();
    tap("next");
    tap("grid/level2");
    tap("home");
    app->advance(0.6);
    EXPECT_EQ(current(), "LevelScene");
    EXPECT_EQ(LevelScript::sectionID, 3);
    EXPECT_TRUE(locked(2));
    settle();
    tap("home");
    EXPECT_EQ(current(), "MenuScene");
}

// Gives the numbers it is told to and records what it was asked.
class ScriptedRandom final : public Random {
public:
    int range(int lo, int hi) override {
        asked.emplace_back(lo, hi);
        return lo + static_cast<int>(asked.size() - 1) % (hi - lo);
    }
    std::vector<std::pair<int, int>> asked;
};

// Each button's look is drawn from the five templates through the random
// service; numbers and locks do not depend on it.
TEST_F(MenusTest, ButtonLooksComeFromTheRandomService) {
    auto rnd = std::make_unique<ScriptedRandom>();
    ScriptedRandom* scripted = rnd.get();
    makeApp(nullptr, std::move(rnd));
    store->setInt("level1_1", 1);
    open("LevelScene");
    ASSERT_EQ(scripted->asked.size(), 30u);
    for (int a = 0; a < 30; ++a) {
        EXPECT_EQ(scripted->asked[a], std::make_pair(0, 5));
        Node* b = &at("grid/level" + std::to_string(a + 1));
        EXPECT_EQ(b->sprite->name, "level-button-" + std::to_string(a % 5 + 1));
        EXPECT_EQ(b->find("number")->label->text, std::to_string(a + 1));
    }
    EXPECT_FALSE(locked(2));
    EXPECT_TRUE(locked(3));
    // The showing cover goes away by itself.
    EXPECT_TRUE(at("showScene").isShown());
    app->advance(0.6);
    EXPECT_FALSE(at("showScene").isShown());
}

// The list centres the stored section's own card 0.2 s after opening.
TEST_F(MenusTest, SectionListCentresTheLastSection) {
    const std::vector<std::pair<int, int>> cases = {{1, 1}, {2, 2}, {3, 3}, {4, 4}, {7, 4}};
    for (auto [stored, card] : cases) {
        SCOPED_TRACE("sectionID " + std::to_string(stored));
        makeApp();
        store->setInt("sectionID", stored);
        open("SectionScene");
        Node& content = at("list/content");
        app->advance(0.15);
        EXPECT_FLOAT_EQ(content.position.x, 0);
        app->advance(1.0);
        EXPECT_FLOAT_EQ(content.position.x, -at("list/content/section" + std::to_string(card)).position.x);
    }
}

// The section list under a finger: drags, flings, the wheel and the arrow
// keys, and which presses still open a card. Each case starts with the
// list settled on the stored section's card.
TEST_F(MenusTest, SectionListScrolls) {
    constexpr float kListY = -40;  // the list's centre line
    struct Gesture {
        float dx;        // pointer travel from the centre, logical units
        float seconds;   // how long the finger takes
    };
    struct Case {
        const char* what;
        int stored;
        std::function<void(MenusTest&)> act;
        int centred;         // card centred afterwards
        const char* opens;   // screen shown afterwards
    };
    // Presses the centred card, moves in even steps and lets go over
    // whatever card is under the finger then.
    auto drag = [](Gesture g) {
        return [g](MenusTest& t) {
            const int frames = std::max(1, static_cast<int>(g.seconds / kFrame));
            t.app->pointerPressed(0, kListY, t.under(0, kListY));
            t.app->frame(kFrame);
            for (int i = 1; i <= frames; ++i) {
                t.app->pointerMoved(g.dx * static_cast<float>(i) / static_cast<float>(frames), kListY);
                t.app->frame(kFrame);
            }
            t.app->pointerReleased(g.dx, kListY, t.under(g.dx, kListY));
            t.app->frame(kFrame);
        };
    };
    auto key = [](Key k, int times) {
        return [k, times](MenusTest& t) {
            for (int i = 0; i < times; ++i) {
                t.app->keyPressed(k);
                t.app->frame(kFrame);
            }
        };
    };
    auto wheel = [](float steps, float x, float y) {
        return [=](MenusTest& t) {
            t.app->pointerMoved(x, y);
            t.app->pointerWheel(steps);
            t.app->frame(kFrame);
        };
    };
    const std::vector<Case> cases = {
        {"slow drag from card 2 to card 1", 2, drag({300, 0.6f}), 1, "SectionScene"},
        {"slow drag short of half a card stays", 2, drag({-200, 0.6f}), 2, "SectionScene"},
        {"fling goes one card on", 1, drag({-80, 0.05f}), 2, "SectionScene"},
        {"fling back", 3, drag({80, 0.05f}), 2, "SectionScene"},
        {"fling past the last card stops there", 4, drag({-80, 0.05f}), 4, "SectionScene"},
        // A whole card's drag ends with the same card under the finger: it
        // was a drag all the same.
        {"drag that starts on a card opens nothing", 3, drag({480, 0.6f}), 2, "SectionScene"},
        {"a press that moves a little opens the card", 3, drag({6, 0.1f}), 3, "LevelScene"},
        {"right arrow twice", 1, key(Key::Right, 2), 3, "SectionScene"},
        {"left arrow at the first card", 1, key(Key::Left, 1), 1, "SectionScene"},
        {"wheel down over the list", 2, wheel(1, 0, kListY), 3, "SectionScene"},
        {"wheel up over the list", 2, wheel(-2, 0, kListY), 1, "SectionScene"},
        {"wheel away from the list", 2, wheel(1, 0, 560), 2, "SectionScene"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        makeApp();
        store->setInt("sectionID", c.stored);
        store->setInt("buy_section_2", 1);
        open("SectionScene");
        app->advance(1.0);
        c.act(*this);
        app->advance(1.0);
        EXPECT_EQ(current(), c.opens);
        if (current() != "SectionScene") {
            EXPECT_EQ(LevelScript::sectionID, c.centred);
            continue;
        }
        EXPECT_FLOAT_EQ(at("list/content").position.x,
                        -at("list/content/section" + std::to_string(c.centred)).position.x);
    }
}

// Opening applies the stored sound (anything but 0 is on); the section
// select's toggle treats only exactly 1 as on.
TEST_F(MenusTest, SoundSetting) {
    struct Case {
        int stored;  // -1: absent
        float openVolume;
        int storedAfterPress;
        const char* spriteAfterPress;
    };
    const std::vector<Case> cases = {
        {-1, 1, 0, "button-sound-2"}, {1, 1, 0, "button-sound-2"},
        {0, 0, 1, "buuton-sound-1"},  {2, 1, 1, "buuton-sound-1"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE("soundOn " + std::to_string(c.stored));
        makeApp();
        if (c.stored >= 0) store->setInt("soundOn", c.stored);
        open("MenuScene");
        EXPECT_FLOAT_EQ(audio->volume, c.openVolume);

        audio->volume = 0.5f;
        open("SectionScene");
        EXPECT_FLOAT_EQ(audio->volume, c.openVolume);
        EXPECT_EQ(at("sound").sprite->name, c.openVolume > 0 ? "buuton-sound-1" : "button-sound-2");
        const int flushes = memory->flushes;
        tap("sound");
        EXPECT_EQ(store->getInt("soundOn", -1), c.storedAfterPress);
        EXPECT_FLOAT_EQ(audio->volume, c.storedAfterPress == 1 ? 1.0f : 0.0f);
        EXPECT_EQ(at("sound").sprite->name, c.spriteAfterPress);
        EXPECT_EQ(at("sound").button->normalSprite, c.spriteAfterPress);
        EXPECT_EQ(memory->flushes, flushes);
    }
}

// Accepting removes the panel at once; the acceptance is durable once the
// app has gone to the background, and the panel stays away after a restart.
TEST_F(MenusTest, TermsAcceptanceSurvivesARestart) {
    const std::string dbPath = (root / "data" / "store.db").string();
    MemoryLog storeLog;
    makeApp(std::make_unique<SqliteStore>(dbPath, storeLog));
    open("MenuScene");
    ASSERT_NE(node("terms"), nullptr);
    EXPECT_TRUE(at("terms").isShown());
    tap("terms/accept");
    EXPECT_EQ(node("terms"), nullptr);
    EXPECT_TRUE(log->contains("Accepted Terms 1"));

    // Another reader of the file sees only what was made durable.
    EXPECT_EQ(SqliteStore(dbPath, storeLog).getInt("terms_accepted", 0), 0);
    app->onBackground();
    EXPECT_EQ(SqliteStore(dbPath, storeLog).getInt("terms_accepted", 0), 1);

    makeApp(std::make_unique<SqliteStore>(dbPath, storeLog));
    open("MenuScene");
    EXPECT_EQ(node("terms"), nullptr);
    tap("menu/sections");
    EXPECT_EQ(current(), "SectionScene");
}

// A store that cannot keep anything, or that found the saved progress
// damaged and started afresh, is said once, on the first main menu of the
// run; a store that works says nothing.
TEST_F(MenusTest, StoreThatCannotSaveOrStartedAfreshIsToldOnceOnTheMainMenu) {
    MemoryLog storeLog;
    const fs::path db = root / "data" / "store.db";
    const std::string setAside = "Your saved progress was damaged and has been set aside; a new one was started";
    std::ofstream(root / "data" / "blocker") << "a file where the folder should be";
    struct Case {
        const char* name;
        fs::path place;
        std::function<void()> make;
        std::string said;  // "" for nothing
    };
    const std::vector<Case> cases = {
        {"store saves", db, [] {}, ""},
        {"store cannot save", root / "data" / "blocker" / "store.db", [] {}, "Progress can't be saved here"},
        {"random bytes", db, [&] { std::ofstream(db, std::ios::binary) << std::string(5000, '\x5a'); },
         setAside},
        {"truncated", db,
         [&] {
             {
                 SqliteStore full(db.string(), storeLog);
                 for (int n = 0; n < 2000; ++n) full.setString("key" + std::to_string(n), std::string(80, 'v'));
             }
             fs::resize_file(db, 8192);
         },
         setAside},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        app.reset();  // the last case's store goes before its files
        for (const auto& entry : fs::directory_iterator(root / "data"))
            if (entry.path().filename().string().rfind("store.db", 0) == 0) fs::remove_all(entry.path());
        c.make();
        makeApp(std::make_unique<SqliteStore>(c.place.string(), storeLog));
        open("MenuScene");
        ASSERT_NE(node("toast"), nullptr);
        EXPECT_EQ(node("toast")->isShown(), !c.said.empty());
        EXPECT_EQ(node("toast/msg")->label->text, c.said);
        app->advance(4.0);
        EXPECT_FALSE(node("toast")->isShown());

        tap("menu/sections");
        tap("home");
        ASSERT_EQ(current(), "MenuScene");
        EXPECT_FALSE(node("toast")->isShown());
    }
}

// Until accepted, the panel is back on every opening of the menu.
TEST_F(MenusTest, TermsPanelStaysUntilAccepted) {
    open("MenuScene");
    app->advance(0.5);
    open("MenuScene");
    ASSERT_NE(node("terms"), nullptr);
    // Accepted elsewhere (another copy of the menu, a restored backup): the
    // panel goes in the next frame.
    store->setInt(TermsController().field, 1);
    app->frame(kFrame);
    EXPECT_EQ(node("terms"), nullptr);
}

}  // namespace
}  // namespace tw::testing
