// The intro story driven frame by frame through a headless App. Frames are
// 0.05 s long, so a 0.2 s step is 4 frames and an 8 s page is 160.

#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <utility>
#include <vector>

#include "data/Constant.h"
#include "platform/App.h"
#include "screens/IntroControl.h"
#include "screens/IntroScene.h"
#include "ui/UIScaleAnimation.h"

namespace tw {
namespace {

constexpr float kDt = 0.05f;

// Tells the test when the node it sits on becomes drawn.
struct ShownProbe : Component {
    std::function<void()> onShown;
    void onEnable() override { onShown(); }
};

class IntroTest : public ::testing::Test {
protected:
    IntroTest() {
        registerIntroScene(app);
        app.scenes().registerScene("LevelScene", [this](Scene&) { ++levelScenesBuilt; });
        app.openScene("IntroScene");
        intro = findComponent<IntroControl>(app.scene()->root());
        // Counts activations of the closing transition; the counter outlives the screen.
        ShownProbe& probe = intro->changeScene->addComponent<ShownProbe>();
        probe.onShown = [this] {
            ++activations;
            activatedAt = static_cast<int>(app.frameCount());
        };
    }

    static Services withStore(MemoryStore*& out) {
        Services s;
        auto m = std::make_unique<MemoryStore>();
        out = m.get();
        s.store = std::move(m);
        return s;
    }

    void runTo(int frame) {
        while (static_cast<int>(app.frameCount()) < frame) app.frame(kDt);
    }
    int frameNow() const { return static_cast<int>(app.frameCount()); }

    Node& otext() const { return intro->otext->node(); }
    /// The one page shown, or -1 when none or several are.
    int shownPage() const {
        int shown = -1;
        for (std::size_t i = 0; i < intro->textArray.size(); ++i) {
            if (!intro->textArray[i]->isShown()) continue;
            if (shown != -1) return -1;
            shown = static_cast<int>(i);
        }
        return shown;
    }
    int shownEffects() const {
        int n = 0;
        for (Node* e : intro->hieuungArray) n += e->isShown() ? 1 : 0;
        return n;
    }
    bool timer(const char* name) { return app.scene()->scheduler().isScheduled(name); }
    /// Runs frames until the level select has been built; the frame it opened in.
    int runToLevelScene(int limit) {
        while (levelScenesBuilt == 0 && frameNow() < limit) {
            EXPECT_EQ(store->getInt(Constant::INTRO_SCENE_PLAYED, 0), 0) << "frame " << frameNow();
            EXPECT_EQ(store->flushes, 0) << "frame " << frameNow();
            app.frame(kDt);
        }
        return frameNow();
    }

    MemoryStore* store = nullptr;
    App app{withStore(store)};
    IntroControl* intro = nullptr;  // dangles once the level select has opened
    int levelScenesBuilt = 0;
    int activations = 0;
    int activatedAt = -1;
};

TEST_F(IntroTest, OpensOnPageZeroAndLoopsBothSmokesEveryFourFrames) {
    EXPECT_EQ(intro->khoinho->sprite->name, "khoi1");
    EXPECT_EQ(intro->khoito->sprite->name, "khoito1");
    EXPECT_TRUE(otext().isShown());
    EXPECT_EQ(shownPage(), 0);
    ASSERT_EQ(intro->hieuungArray.size(), 8u);
    EXPECT_EQ(shownEffects(), 0);
    EXPECT_FALSE(intro->changeScene->isShown());
    EXPECT_EQ(intro->nhanvat->position, intro->nhanvatTweens[0].from);
    // The moves follow on from each other.
    EXPECT_EQ(intro->nhanvatTweens[1].from, intro->nhanvatTweens[0].to);
    EXPECT_EQ(intro->nhanvatTweens[2].from, intro->nhanvatTweens[1].to);

    std::vector<std::pair<int, std::string>> small, big;
    while (frameNow() < 28) {
        const std::string s = intro->khoinho->sprite->name, b = intro->khoito->sprite->name;
        app.frame(kDt);
        if (intro->khoinho->sprite->name != s) small.emplace_back(frameNow(), intro->khoinho->sprite->name);
        if (intro->khoito->sprite->name != b) big.emplace_back(frameNow(), intro->khoito->sprite->name);
    }
    const std::vector<std::pair<int, std::string>> wantSmall = {
        {4, "khoi2"}, {8, "khoi3"}, {12, "khoi1"}, {16, "khoi2"}, {20, "khoi3"}, {24, "khoi1"}, {28, "khoi2"}};
    const std::vector<std::pair<int, std::string>> wantBig = {
        {4, "khoito2"}, {8, "khoito1"}, {12, "khoito2"}, {16, "khoito1"},
        {20, "khoito2"}, {24, "khoito1"}, {28, "khoito2"}};
    EXPECT_EQ(small, wantSmall);
    EXPECT_EQ(big, wantBig);
}

// The whole story with nothing but frames: pages, the two moves, the burst,
// the water and one hand-over to the level select.
TEST_F(IntroTest, StoryRunsByItselfToTheLevelSelect) {
    int floatAt = -1;
    auto floatUp = intro->nhanvatTweens[1].onEnd;
    intro->nhanvatTweens[1].onEnd = [&, floatUp] {
        floatAt = frameNow();
        floatUp();
    };

    struct Page {
        int frame;
        int page;  // -1: the frame is closed
        int textCount;
    };
    const std::vector<Page> pages = {
        {159, 0, 1}, {160, 1, 2}, {319, 1, 2}, {320, 2, 3}, {479, 2, 3}, {480, -1, 3},
    };
    for (const Page& p : pages) {
        runTo(p.frame);
        SCOPED_TRACE("frame " + std::to_string(p.frame));
        EXPECT_EQ(otext().isShown(), p.page >= 0);
        if (p.page >= 0) {
            EXPECT_EQ(shownPage(), p.page);
        }
        EXPECT_EQ(intro->textCount, p.textCount);
    }
    // The third page step sends the character on its first move and waits.
    ASSERT_EQ(intro->nhanvat->tweens.size(), 1u);
    EXPECT_EQ(intro->nhanvat->tweens[0].to, intro->nhanvatTweens[0].to);
    EXPECT_FALSE(timer("NextText"));

    // The walk-in takes 2.5 s; its end brings the frame back with the last page.
    while (!otext().isShown() && frameNow() < 600) app.frame(kDt);
    const int lastPageAt = frameNow();
    EXPECT_NEAR(lastPageAt, 480 + 49, 1);
    EXPECT_EQ(shownPage(), 3);
    EXPECT_EQ(intro->textCount, 4);
    EXPECT_EQ(intro->nhanvat->position, intro->nhanvatTweens[0].to);

    runTo(lastPageAt + 159);
    EXPECT_TRUE(otext().isShown());
    runTo(lastPageAt + 160);
    EXPECT_FALSE(otext().isShown());
    ASSERT_EQ(intro->nhanvat->tweens.size(), 1u);
    EXPECT_EQ(intro->nhanvat->tweens[0].to, intro->nhanvatTweens[1].to);

    const int openedAt = runToLevelScene(2000);
    ASSERT_NE(floatAt, -1);
    EXPECT_NEAR(floatAt, lastPageAt + 160 + 39, 1);  // 2 s to the spring
    EXPECT_EQ(activations, 1);
    EXPECT_EQ(activatedAt, floatAt + 112);
    EXPECT_NEAR(openedAt, activatedAt + 11, 1);  // the cover's 0.6 s drop
    EXPECT_EQ(levelScenesBuilt, 1);
    EXPECT_EQ(app.scene()->name(), "LevelScene");
    EXPECT_EQ(store->getInt(Constant::INTRO_SCENE_PLAYED, 0), 1);
    EXPECT_EQ(store->flushes, 1);
}

// From FloatNhanVat() at frame 0: effect frames at 4..32 that pile up until
// the holder goes at 36, water frames every 4 frames from 40 to 68, the
// transition at 112.
TEST_F(IntroTest, EffectBurstAndWaterKeepTheirPaceAfterFloatNhanVat) {
    intro->FloatNhanVat();
    ASSERT_EQ(intro->nhanvat->tweens.size(), 1u);
    EXPECT_EQ(intro->nhanvat->tweens[0].to, intro->nhanvatTweens[2].to);

    for (int f = 1; f <= 100; ++f) {
        runTo(f);
        SCOPED_TRACE("frame " + std::to_string(f));
        EXPECT_EQ(intro->hieuung->isShown(), f < 36);
        EXPECT_EQ(shownEffects(), f < 32 ? f / 4 : 8);
        const int wantCount = f < 40 ? 1 : f <= 68 ? (f - 40) / 4 + 2 : 9;
        ASSERT_EQ(intro->waterCount, wantCount);
        if (wantCount > 1) {
            EXPECT_EQ(intro->water->sprite->name, "n" + std::to_string(wantCount - 1));
        }
        EXPECT_EQ(timer("AnimHieuUng"), f < 36);
        EXPECT_EQ(timer("AnimWater"), f >= 36 && f < 72);
        EXPECT_EQ(timer("ChangeScene"), f >= 72);
    }
    runTo(111);
    EXPECT_EQ(activations, 0);
    runTo(112);
    EXPECT_EQ(activations, 1);
    EXPECT_TRUE(intro->changeScene->isShown());
    runToLevelScene(200);
    EXPECT_EQ(activations, 1);
    EXPECT_EQ(levelScenesBuilt, 1);
    EXPECT_EQ(store->flushes, 1);
}

TEST_F(IntroTest, WithoutShowLastTextTheStoryStopsAfterTheWalkIn) {
    intro->nhanvatTweens[0].onEnd = nullptr;
    runTo(1200);  // a minute
    EXPECT_FALSE(otext().isShown());
    EXPECT_EQ(intro->textCount, 3);
    EXPECT_EQ(intro->nhanvat->position, intro->nhanvatTweens[0].to);
    EXPECT_TRUE(intro->nhanvat->tweens.empty());
    EXPECT_FALSE(timer("NextText"));
    EXPECT_EQ(intro->hieuUngCount, 0);
    EXPECT_EQ(intro->waterCount, 1);
    EXPECT_EQ(activations, 0);
    EXPECT_EQ(levelScenesBuilt, 0);
    EXPECT_EQ(store->flushes, 0);
    // The valley still smokes.
    const std::string before = intro->khoinho->sprite->name;
    runTo(1204);
    EXPECT_NE(intro->khoinho->sprite->name, before);
}

// Either page step cancels the one pending before it planned the next.
TEST_F(IntroTest, EachPageStepReplacesThePendingOne) {
    runTo(20);
    intro->NextText();  // early: page 1, next step at frame 180 instead of 160
    runTo(160);
    EXPECT_EQ(shownPage(), 1);
    EXPECT_EQ(intro->textCount, 2);
    intro->showLastText();  // page 2, next step at frame 320 instead of 180
    runTo(180);
    EXPECT_EQ(shownPage(), 2);
    EXPECT_EQ(intro->textCount, 3);
    runTo(319);
    EXPECT_TRUE(otext().isShown());
    EXPECT_TRUE(intro->nhanvat->tweens.empty());
    runTo(320);
    EXPECT_FALSE(otext().isShown());
    EXPECT_EQ(intro->nhanvat->tweens.size(), 1u);
}

// Skipping ends the story as its own end does: "intro" stored and flushed
// once and the level select opened, whenever the player asks, also when
// the story's own end follows in the same run. Taps anywhere skip on the
// second one after the first page has popped in.
TEST_F(IntroTest, SkipStoresTheIntroOnceAndOpensTheLevelSelect) {
    struct Case {
        const char* what;
        float at;                  // seconds of story before the player acts
        std::vector<const char*> taps;  // paths tapped, in one frame
        bool skips;
        bool storyEndsToo = false;  // the closing cover lands in the same frame
    };
    const std::vector<Case> cases = {
        {"skip button at 1 s", 1, {"skip"}, true},
        {"skip button at 30 s", 30, {"skip"}, true},
        {"two taps anywhere at 1 s", 1, {"anywhere", "anywhere"}, true},
        {"one tap anywhere", 1, {"anywhere"}, false},
        {"taps before the first page is up", 0.1f, {"anywhere", "anywhere"}, false},
        {"skip as the story ends", 30, {"skip"}, true, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        MemoryStore* mem = nullptr;
        App fresh{withStore(mem)};
        registerIntroScene(fresh);
        int built = 0;
        fresh.scenes().registerScene("LevelScene", [&built](Scene&) { ++built; });
        fresh.openScene("IntroScene");
        fresh.advance(c.at, kDt);
        for (const char* path : c.taps) ASSERT_TRUE(fresh.tapPath(path));
        if (c.storyEndsToo) findComponent<IntroControl>(fresh.scene()->root())->toLevelScene();
        fresh.frame(kDt);
        const bool skipped = fresh.scene()->name() == "LevelScene";
        EXPECT_EQ(skipped, c.skips);
        EXPECT_EQ(mem->getInt(Constant::INTRO_SCENE_PLAYED, 0), c.skips ? 1 : 0);
        EXPECT_EQ(mem->flushes, c.skips ? 1 : 0);
        EXPECT_EQ(built, c.skips ? 1 : 0);
    }
}

// With less motion nothing slides or grows: the character is where each
// move ends, the frame and the cover are simply there, and the story still
// plays to the level select.
TEST(IntroWithLessMotion, PlaysToItsEndWithNothingSlidingOrGrowing) {
    App app{Services{}};
    app.setReducedMotion(true);
    registerIntroScene(app);
    int levelScenes = 0;
    app.scenes().registerScene("LevelScene", [&levelScenes](Scene&) { ++levelScenes; });
    app.openScene("IntroScene");
    int tweened = 0;
    for (int frame = 0; frame < 2000 && levelScenes == 0; ++frame) {
        app.frame(kDt);
        if (!app.scene() || app.scene()->name() != "IntroScene") break;
        app.scene()->root().visit([&](Node& n) {
            for (const Tween& t : n.tweens) {
                ++tweened;
                EXPECT_EQ(t.duration, 0) << n.path() << " at frame " << frame;
            }
        });
    }
    EXPECT_EQ(levelScenes, 1);
    EXPECT_GT(tweened, 0) << "the moves still run, each in no time";
}

}  // namespace
}  // namespace tw
