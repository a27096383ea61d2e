// The engine's timing and visibility rules, driven headlessly through an App
// with a fixed frame time.

#include <functional>
#include <limits>
#include <vector>

#include <gtest/gtest.h>

#include "platform/App.h"
#include "platform/FrameSteps.h"

namespace tw {
namespace {

// Plays an App frame by frame with a fixed frame time and checks its timers, routines, taps,
// screen switches, visibility, tweens and idle time. The fixture opens scene A, a panel with a
// button in it; tests attach counters or callbacks, run frames, then read the counts. A tap or
// loadScene is only a request that a later frame carries out, so a frame must run before its
// effect is checked. The curve, the paced loop's frame steps and the log are tested without an
// App.
constexpr float kFrame = 1.0f / 60.0f;

// Counts through pointers to the test's own ints, so the numbers can still be read after the node
// holding the component has been removed.
struct Counter : Component {
    int* updates;
    int* enables;
    int* disables;
    Counter(int* u, int* e, int* d) : updates(u), enables(e), disables(d) {}
    void update(float) override { ++*updates; }
    void onEnable() override { ++*enables; }
    void onDisable() override { ++*disables; }
};

// Returning true from step ends the routine: with until at 3, the third step is the last.
struct Ticker : Routine {
    int* steps;
    int until;
    Ticker(int* s, int u) : steps(s), until(u) {}
    bool step() override { return ++*steps >= until; }
};

class EngineTest : public ::testing::Test {
protected:
    // The scenes are registered before A is opened. Unlike loadScene, openScene switches at once,
    // so a test can use app.scene() before any frame has run.
    EngineTest() : app(Services{}) {
        app.scenes().registerScene("A", [](Scene& s) {
            s.root().addChild("panel").addChild("button").button = Button{};
        });
        app.scenes().registerScene("B", [](Scene&) {});
        app.openScene("A");
    }
    App app;
};

TEST_F(EngineTest, DelayedCallRunsOnceWhenItsTimeHasPassed) {
    int runs = 0;
    app.scene()->scheduler().schedule("checkGameOverRotate", 0.1, [&] { ++runs; });
    // Five frames make about 0.083 s, still short of the 0.1 s delay.
    for (int f = 0; f < 5; ++f) app.frame(kFrame);
    EXPECT_EQ(runs, 0);
    app.frame(kFrame);  // six sixtieths have passed
    EXPECT_EQ(runs, 1);
    app.advance(1.0, kFrame);
    EXPECT_EQ(runs, 1);
    EXPECT_FALSE(app.scene()->scheduler().isScheduled("checkGameOverRotate"));
}

TEST_F(EngineTest, RepeatingCallKeepsItsFirstDelayAndPeriodOnFrameTime) {
    std::vector<std::uint64_t> frames;
    app.scene()->scheduler().scheduleRepeating("decreaseTime", 1.0, 1.0, [&] { frames.push_back(app.frameCount()); });
    app.advance(3.0, kFrame);
    // Sixty sixtieths make a second: the calls land on frames 60, 120, 180.
    EXPECT_EQ(frames, (std::vector<std::uint64_t>{60, 120, 180}));
}

TEST_F(EngineTest, CancelByNameRemovesEveryCallOfThatNameOnly) {
    int a = 0, b = 0;
    auto& sched = app.scene()->scheduler();
    // Left alone, these two would bring a to 3 within the two seconds: the repeating call at 1 s
    // and 2 s, the single one at 0.5 s.
    sched.scheduleRepeating("decreaseTime", 1, 1, [&] { ++a; });
    sched.schedule("decreaseTime", 0.5, [&] { ++a; });
    sched.schedule("closeToast", 0.5, [&] { ++b; });
    sched.cancel("decreaseTime");
    app.advance(2.0, kFrame);
    EXPECT_EQ(a, 0);
    EXPECT_EQ(b, 1);
}

TEST_F(EngineTest, ACallMayCancelItselfAndScheduleAnother) {
    int ticks = 0;
    auto& sched = app.scene()->scheduler();
    // The call removes its own entry while the scheduler is running it. Without the cancel it
    // would run five times in the five seconds.
    sched.scheduleRepeating("decreaseTime", 1, 1, [&] {
        if (++ticks == 2) sched.cancel("decreaseTime");
    });
    app.advance(5.0, kFrame);
    EXPECT_EQ(ticks, 2);

    // A call scheduled with no delay from inside a call waits for the next frame.
    std::uint64_t outer = 0, inner = 0;
    sched.schedule("outer", 0, [&] {
        outer = app.frameCount();
        sched.schedule("inner", 0, [&] { inner = app.frameCount(); });
    });
    app.advance(3 * kFrame, kFrame);
    EXPECT_EQ(inner, outer + 1);
}

TEST_F(EngineTest, TimersAndRoutinesEndWithTheirScreen) {
    int calls = 0, steps = 0;
    app.scene()->scheduler().schedule("later", 1.0, [&] { ++calls; });
    app.scene()->routines().start(std::make_unique<Ticker>(&steps, 1000));
    app.advance(0.5, kFrame);
    int stepsBefore = steps;
    EXPECT_GT(stepsBefore, 0);
    // This only asks for the switch. The next frame still steps the routine once on A, and the two
    // seconds after it would take in the 1 s timer if that had outlived its screen.
    app.loadScene("B");
    app.frame(kFrame);
    app.advance(2.0, kFrame);
    EXPECT_EQ(calls, 0);
    EXPECT_EQ(steps, stepsBefore + 1);  // the switching frame still ran on A
    EXPECT_EQ(app.scene()->name(), "B");
}

TEST_F(EngineTest, RoutineStepsOncePerFrameUntilFinished) {
    int steps = 0;
    app.scene()->routines().start(std::make_unique<Ticker>(&steps, 3));
    for (int i = 0; i < 10; ++i) app.frame(kFrame);
    EXPECT_EQ(steps, 3);
    EXPECT_EQ(app.scene()->routines().count(), 0u);
}

TEST_F(EngineTest, ScreenSwitchIsAppliedAtTheEndOfTheFrame) {
    int updates = 0, en = 0, dis = 0;
    app.scene()->root().addComponent<Counter>(&updates, &en, &dis);
    app.scene()->root().find("panel")->find("button")->button->onClick = [&] { app.loadScene("B"); };
    // The result says only that the node was found. The click waits for the next frame, which is
    // why the scene is still A right after it.
    ASSERT_TRUE(app.tapPath("panel/button"));
    EXPECT_EQ(app.scene()->name(), "A");
    app.frame(kFrame);
    EXPECT_EQ(updates, 1);  // the rest of that frame still ran on A
    EXPECT_EQ(app.scene()->name(), "B");
}

TEST_F(EngineTest, ShownReadsTheOwnFlagAndDrawnLooksUp) {
    Node& panel = *app.scene()->root().find("panel");
    Node& button = *panel.find("button");
    panel.setShown(false);
    // Hiding the panel leaves the button's own flag alone, so showing the panel again is enough to
    // bring the button back.
    EXPECT_TRUE(button.isShown());
    EXPECT_FALSE(button.isDrawn());
    panel.setShown(true);
    EXPECT_TRUE(button.isDrawn());
}

TEST_F(EngineTest, ComponentsHearWhenTheirNodeStartsAndStopsBeingDrawn) {
    int updates = 0, en = 0, dis = 0;
    Node& panel = *app.scene()->root().find("panel");
    Node& holder = panel.addChild("holder");
    // Adding a component to a node that is already drawn does not call onEnable: en is still 0
    // further down, until a hidden holder is shown.
    holder.addComponent<Counter>(&updates, &en, &dis);
    panel.setShown(false);
    EXPECT_EQ(dis, 1);
    holder.setShown(false);  // already not drawn: nothing to tell
    EXPECT_EQ(dis, 1);
    panel.setShown(true);
    EXPECT_EQ(en, 0);  // holder itself is still hidden
    holder.setShown(true);
    EXPECT_EQ(en, 1);
    app.frame(kFrame);
    EXPECT_EQ(updates, 1);
    holder.setShown(false);
    app.frame(kFrame);
    EXPECT_EQ(updates, 1);  // hidden components get no update
}

TEST_F(EngineTest, TapsReachOnlyDrawnButtonsWithTheirHitBoxOn) {
    int clicks = 0;
    Node& panel = *app.scene()->root().find("panel");
    Node& button = *panel.find("button");
    button.button->onClick = [&] { ++clicks; };
    struct Case { bool panelShown; bool hitBox; int expected; };
    // One case with everything on, then each condition switched off alone, so that a failure
    // points at the rule that broke.
    for (Case c : {Case{true, true, 1}, Case{false, true, 0}, Case{true, false, 0}}) {
        clicks = 0;
        panel.setShown(c.panelShown);
        button.button->hitBox = c.hitBox;
        app.tap(button);
        app.frame(kFrame);
        EXPECT_EQ(clicks, c.expected) << c.panelShown << c.hitBox;
    }
    EXPECT_FALSE(app.tapPath("panel/nothing"));
}

TEST_F(EngineTest, RemovedNodesStayValidUntilTheFrameEnds) {
    // Removes a sibling in the middle of the update pass. The remover is added first, so it acts
    // before the victim's turn; from then on find returns null, hence the test before removeChild.
    struct Remover : Component {
        void update(float) override {
            Node& p = *node().parent();
            if (Node* victim = p.find("victim")) p.removeChild(*victim);
        }
    };
    int updates = 0, en = 0, dis = 0;
    Node& root = app.scene()->root();
    root.addChild("remover").addComponent<Remover>();
    root.addChild("victim").addComponent<Counter>(&updates, &en, &dis);
    app.frame(kFrame);
    EXPECT_EQ(root.find("victim"), nullptr);
    EXPECT_EQ(updates, 0);  // removed before its turn: no update
    EXPECT_EQ(dis, 1);
}

TEST(CurveTest, HermiteSegmentsThroughTheKeys) {
    Curve c{{{0, 0, 0, 1}, {0.7f, 1.2f, 1, 1}, {1, 1, 1, 0}}};
    EXPECT_FLOAT_EQ(c.evaluate(0), 0);
    EXPECT_FLOAT_EQ(c.evaluate(0.7f), 1.2f);
    EXPECT_FLOAT_EQ(c.evaluate(1), 1);
    // Time 2 lies past the last key, where the curve holds that key's value.
    EXPECT_FLOAT_EQ(c.evaluate(2), 1);
    EXPECT_FLOAT_EQ(Curve::linear().evaluate(0.25f), 0.25f);
}

TEST_F(EngineTest, TweenRunsAfterItsDelayAndCallsItsEndOnce) {
    Node& panel = *app.scene()->root().find("panel");
    int ends = 0;
    Tween t;
    t.property = Tween::Property::Position;
    t.from = {0, 0, 0};
    t.to = {100, 0, 0};
    t.delay = 0.5f;
    t.duration = 1.0f;
    t.onEnd = [&] { ++ends; };
    panel.tweens.push_back(t);
    // Steps of 0.125 s are exact in binary, so times add up without rounding. The first 0.5 s is
    // all delay, the next is half of the duration and gives x = 50, and the last second runs 0.5 s
    // past the end without moving x or calling onEnd again.
    app.advance(0.5, 0.125f);
    EXPECT_FLOAT_EQ(panel.position.x, 0);
    app.advance(0.5, 0.125f);
    EXPECT_FLOAT_EQ(panel.position.x, 50);
    app.advance(1.0, 0.125f);
    EXPECT_FLOAT_EQ(panel.position.x, 100);
    EXPECT_EQ(ends, 1);
    EXPECT_TRUE(panel.tweens.empty());
}

TEST_F(EngineTest, IdleLastsUntilTheNextTimerFallsDue) {
    Scheduler& timers = app.scene()->scheduler();
    // With no timer pending and nothing moving there is nothing to wake for, so the idle time is
    // infinite.
    EXPECT_EQ(app.idleFor(), std::numeric_limits<double>::infinity());
    timers.scheduleRepeating("decreaseTime", 1.0, 1.0, [] {});
    timers.schedule("hideToast", 3.0, [] {});
    app.advance(0.25, 0.125f);
    EXPECT_NEAR(app.idleFor(), 0.75, 1e-6);
    app.advance(1.0, 0.125f);  // the repeating call ran at 1 s; next at 2 s
    EXPECT_NEAR(app.idleFor(), 0.75, 1e-6);
    // At 1.25 s only the 3 s call is left, so the idle time grows to 3 - 1.25 = 1.75.
    timers.cancel("decreaseTime");
    EXPECT_NEAR(app.idleFor(), 1.75, 1e-6);
}

TEST(IdleTest, NoIdleWhileAnythingMovesByItself) {
    struct Case {
        const char* what;
        std::function<void(App&, Node&)> start;
        bool idle;
    };
    // The step count in the routine case is static because Ticker keeps a pointer to it, and the
    // routine outlives the lambda that starts it.
    const Case cases[] = {
        {"spin", [](App&, Node& n) { n.spin = Spin{0, -360, 1, true}; }, false},
        {"spin of a hidden node", [](App&, Node& n) { n.spin = Spin{0, -360, 1, true}; n.setShown(false); }, true},
        {"stopped spin", [](App&, Node& n) { n.spin = Spin{0, -360, 1, false}; }, true},
        {"tween", [](App&, Node& n) { n.tweens.push_back(Tween{}); }, false},
        {"routine", [](App& a, Node&) { static int steps = 0; a.scene()->routines().start(std::make_unique<Ticker>(&steps, 1000)); }, false},
        {"queued tap", [](App& a, Node&) { a.tapPath("panel"); }, false},
        {"screen switch", [](App& a, Node&) { a.loadScene("A"); }, false},
    };
    // Each case gets its own App, so motion started by one cannot keep the next from being idle.
    for (const Case& c : cases) {
        App app(Services{});
        app.scenes().registerScene("A", [](Scene& s) { s.root().addChild("panel"); });
        app.openScene("A");
        c.start(app, *app.scene()->root().find("panel"));
        EXPECT_EQ(app.idleFor() > 0, c.idle) << c.what;
    }
}

// The paced loop's play time: whole display periods per frame, what the
// rounding leaves carried on, stalls skipped, a wait counted whole.
TEST(FrameStepsTest, WholePeriodsThatKeepToTheWallClock) {
    constexpr double kPeriod = 1.0 / 60.0;
    struct Case {
        const char* what;
        std::vector<double> measured, steps;  // in periods
    };
    // With 1.3 periods a frame, the first step is 1 and carries 0.3; 1.6 then rounds to 2 and
    // carries -0.4; 0.9 and 1.2 each give 1. A step is at least one period, so 0.2 still gives 1.
    const Case cases[] = {
        {"on time, a little early or late", {1.0, 1.02, 0.97, 1.04, 0.99}, {1, 1, 1, 1, 1}},
        {"a late frame", {1.6, 1.0, 1.0}, {2, 1, 1}},
        {"slow frames make up their time", {1.3, 1.3, 1.3, 1.3}, {1, 2, 1, 1}},
        {"back to back", {0.2, 0.2}, {1, 1}},
        {"a stall is skipped", {30, 1.0}, {6, 1}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // The second argument caps a step at 0.1 s, six periods here, which is how a stall of 30
        // periods comes out as 6.
        FrameSteps steps(kPeriod, 0.1);
        std::vector<double> got;
        for (double m : c.measured) got.push_back(steps.next(m * kPeriod) / kPeriod);
        EXPECT_EQ(got, c.steps);
    }
    // A display a little slower than it says, over a long session: every
    // step is a whole number of periods, exactly, and play time never
    // falls behind the clock by more than half a period.
    FrameSteps steps(kPeriod, 0.1);
    double wall = 0, played = 0;
    for (int frame = 0; frame < 100000; ++frame) {
        const double dt = steps.next(1.003 * kPeriod);
        wall += 1.003 * kPeriod;
        played += dt;
        // The carry grows by 0.003 periods a frame and passes one half after 167 frames, when a
        // double step makes up for it.
        ASSERT_TRUE(dt == kPeriod || dt == 2 * kPeriod) << dt;
    }
    EXPECT_NEAR(played, wall, kPeriod / 2);
    // After a wait the whole time since the last frame counts, so the timer
    // that ended it falls due; a stall on top of it is skipped.
    EXPECT_EQ(steps.afterWait(0.49, 0.48), 0.49);
    // The planned wait of 0.48 plus the 0.1 cap gives 0.58. The 0.49 above stays under that sum
    // and comes back unchanged.
    EXPECT_DOUBLE_EQ(steps.afterWait(5.0, 0.48), 0.58);
    EXPECT_EQ(steps.next(kPeriod), kPeriod);
}

// A spin stepped in whole periods comes back to exactly the same angles
// each turn, however long it runs.
TEST_F(EngineTest, SpinInWholePeriodsRepeatsItsAnglesEveryTurn) {
    Node& fan = app.scene()->root().addChild("fan");
    fan.spin = Spin{0, -360, 1, true};
    std::vector<float> firstTurn;
    for (int frame = 0; frame < 60 * 2000; ++frame) {
        // Uses the double 1.0 / 60.0 and not kFrame: the float is slightly off a sixtieth, and
        // over 120000 frames the difference would add up.
        app.frame(1.0 / 60.0);
        // The first 60 frames, one whole turn, are the reference. Later angles must equal them
        // exactly, so even the smallest drift fails.
        if (frame < 60) firstTurn.push_back(fan.rotation);
        else ASSERT_EQ(fan.rotation, firstTurn[frame % 60]) << "frame " << frame;
    }
}

}  // namespace
}  // namespace tw

TEST(LogTest, DebugLinesReachTheTerminalOnlyWhenAskedFor) {
    for (bool asked : {false, true}) {
        tw::StderrLog log(asked);
        // Capturing starts before the log writes and ends with GetCapturedStderr, so each pass
        // sees only its own lines.
        testing::internal::CaptureStderr();
        log.debug("Clicked on -1");
        log.line("missing picture: x.svg");
        const std::string out = testing::internal::GetCapturedStderr();
        EXPECT_EQ(out.find("Clicked on -1") != std::string::npos, asked);
        EXPECT_NE(out.find("missing picture: x.svg"), std::string::npos);
    }
}
