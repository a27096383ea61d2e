// The play screen driven headlessly through an App: small fixture levels
// are written into a temporary assets directory, the screen is opened on
// them and played by taps, frame by frame.

#include <gtest/gtest.h>
#include <stdlib.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <functional>
#include <string>
#include <vector>

#include "data/LevelAccess.h"
#include "data/SectionState.h"
#include "platform/App.h"
#include "platform/JsonWriter.h"
#include "play/GameScript.h"
#include "play/PlayScene.h"
#include "support/NodeAt.h"
#include "support/TempDir.h"
#include "ui/Widgets.h"

namespace tw {
namespace {

namespace fs = std::filesystem;
constexpr float kFrame = 1.0f / 60.0f;

// A water source on cell 2 facing down, a straight channel on cell 7 and a
// sprout on cell 12 facing up. The straight one links them at turns 0 and 3,
// so `straightTurns` 2 needs one tap and 1 needs two.
std::string levelJson(int straightTurns, int turn = 0, int time = 0) {
    JsonWriter out;
    // The limits as quoted numbers, which the game reads alike.
    out.beginObject();
    if (turn != 0) out.member("turn", std::to_string(turn));
    if (time != 0) out.member("time", std::to_string(time));
    out.key("soilList").beginArray(JsonWriter::Layout::Lines);
    auto tile = [&out](int id, int rot, bool water, bool end) {
        out.beginObject().member("soilID", id).member("rotation", rot).member("hasWater", water);
        if (id != 0) out.member("isEnd", end);
        out.member("hasPurifier", false).member("hasPolution", false);
        if (id != 0) out.member("purifierID", 0).member("polutionID", 0);
        out.endObject();
    };
    for (int i = 0; i < 35; ++i) {
        if (i == 2) tile(1, 3, true, false);
        else if (i == 7) tile(2, straightTurns, false, false);
        else if (i == 12) tile(1, 0, false, true);
        else if (i == 31 || i == 33) out.beginObject().endObject();
        else tile(0, 0, false, false);
    }
    return out.endArray().endObject().str();
}

class PlayTest : public ::testing::Test {
protected:
    PlayTest() {
        fs::create_directories(root / "data");
        fs::create_directories(root / "assets" / "Level");
        Services sv;
        sv.files = std::make_unique<DiskFiles>((root / "data").string(), (root / "assets").string());
        auto st = std::make_unique<MemoryStore>();
        auto lg = std::make_unique<MemoryLog>();
        auto au = std::make_unique<RecordingAudio>();
        auto sh = std::make_unique<RecordingShare>();
        store = st.get();
        log = lg.get();
        audio = au.get();
        share = sh.get();
        sv.store = std::move(st);
        sv.log = std::move(lg);
        sv.audio = std::move(au);
        sv.share = std::move(sh);
        app = std::make_unique<App>(std::move(sv));
        registerPlayScene(*app);
        app->scenes().registerScene("LevelScene", [](Scene&) {});
        app->scenes().registerScene("MenuScene", [](Scene&) {});
        SectionState::checkLevelOnlineTime = 0;
    }
    ~PlayTest() override {
        app.reset();
    }

    void writeLevel(int section, int number, const std::string& text) {
        std::ofstream(root / "assets" / "Level" / ("lv" + std::to_string(section) + "_" + std::to_string(number)))
            << text;
    }
    /// Opens the play screen on level index `level` of `section`.
    void open(int section, int level) {
        SectionState::sectionID = section;
        PlayState::selectedLevel = level;
        app->openScene("PlayScene");
    }
    GameScript& game() { return *findComponent<GameScript>(app->scene()->root()); }
    Node& at(const std::string& path) { return testing_support::nodeAt(app->scene()->root(), path); }
    std::string text(const std::string& path) { return at(path).label ? at(path).label->text : "<no label>"; }
    void frames(int n) {
        for (int i = 0; i < n; ++i) app->frame(kFrame);
    }
    /// Taps the fixture's one straight tile and lets a frame run.
    void tapStraight() {
        ASSERT_TRUE(app->tapPath("board/cell7"));
        app->frame(kFrame);
    }
    long played(const std::string& clip) const { return std::count(audio->played.begin(), audio->played.end(), clip); }

    testing_support::TempDir temp{"play"};
    const fs::path root = temp.path();
    MemoryStore* store = nullptr;
    MemoryLog* log = nullptr;
    RecordingAudio* audio = nullptr;
    RecordingShare* share = nullptr;
    std::unique_ptr<App> app;
};

TEST_F(PlayTest, WinningByTapsSavesAtOnceAndCompletesOnce) {
    writeLevel(2, 7, levelJson(1));
    open(2, 6);
    ASSERT_TRUE(game().hasBoard());
    frames(3);
    tapStraight();
    frames(3);
    EXPECT_EQ(store->getInt("level2_7", 0), 0);
    EXPECT_FALSE(at("dialogs/complete").isShown());

    const int flushesBefore = store->flushes;
    tapStraight();  // now the water reaches the sprout
    frames(2);
    EXPECT_EQ(store->getInt("level2_7", 0), 1);
    EXPECT_EQ(store->flushes, flushesBefore + 1);
    app->advance(GameScript::kBloomSeconds);  // the sprout blooms first
    EXPECT_TRUE(at("dialogs/complete").isShown());
    EXPECT_EQ(text("dialogs/complete/level"), "2 - 7");
    EXPECT_TRUE(PlayState::isComplete);

    // Finished: the board is no longer recomputed, whatever the tiles do.
    tapStraight();
    app->advance(1.0);
    EXPECT_TRUE(game().soilList[12]->hasWater);
    EXPECT_EQ(played("win"), 1);
    EXPECT_EQ(store->flushes, flushesBefore + 1);
}

TEST_F(PlayTest, MoveLimitEndsTheGameUnlessTheLastMoveWins) {
    struct Case {
        int straightTurns;
        bool lost;
    };
    for (const Case c : {Case{1, true}, Case{2, false}}) {
        SCOPED_TRACE(c.straightTurns);
        writeLevel(1, 3, levelJson(c.straightTurns, 1));
        open(1, 2);
        frames(1);
        EXPECT_TRUE(at("hud/counter").isShown());
        EXPECT_EQ(text("hud/counter"), "Moves: 1");
        tapStraight();
        app->advance(1.0);
        EXPECT_EQ(PlayState::isGameOver, c.lost);
        EXPECT_EQ(PlayState::isComplete, !c.lost);
        EXPECT_EQ(text("hud/counter"), "Moves: 0");
        EXPECT_EQ(played("gameover"), c.lost ? 1 : 0);
        if (c.lost) {
            // No move left and the game is over: the tile stays put.
            const int turns = game().soilList[7]->turns();
            tapStraight();
            EXPECT_EQ(game().soilList[7]->turns(), turns);
        }
        audio->played.clear();
    }
}

TEST_F(PlayTest, TimeLimitCountsDownStopsAtZeroAndEndsTheGameAfterTheNextStep) {
    writeLevel(1, 2, levelJson(1, 0, 2));
    open(1, 1);
    frames(1);
    EXPECT_EQ(text("hud/counter"), "Time: 2s");
    app->advance(1.0 - kFrame);
    EXPECT_EQ(text("hud/counter"), "Time: 1s");
    app->advance(1.0);  // the second tick comes at the end of this frame
    EXPECT_EQ(text("hud/counter"), "Time: 0s");
    EXPECT_FALSE(app->scene()->scheduler().isScheduled("decreaseTime"));
    EXPECT_FALSE(PlayState::isGameOver);
    frames(5);  // the next step schedules the check 0.1 s ahead
    EXPECT_FALSE(PlayState::isGameOver);
    frames(1);
    EXPECT_TRUE(PlayState::isGameOver);
    app->advance(2.0);
    EXPECT_EQ(PlayState::timeRequire, 0);
    EXPECT_EQ(played("gameover"), 1);
}

TEST_F(PlayTest, LimitedTimesNoticeHoldsTheCountdownUntilItCloses) {
    writeLevel(1, 17, levelJson(1, 0, 3));
    open(1, 16);
    EXPECT_TRUE(at("dialogs/newFunction").isShown());
    EXPECT_EQ(text("dialogs/newFunction/text"), "You have limited times");
    app->advance(2.5);
    EXPECT_EQ(PlayState::timeRequire, 3);
    ASSERT_TRUE(app->tapPath("dialogs/newFunction/close"));
    frames(1);
    EXPECT_FALSE(at("dialogs/newFunction").isShown());
    app->advance(1.0);
    EXPECT_EQ(PlayState::timeRequire, 2);
}

TEST_F(PlayTest, PauseHoldsTheCountdownAndResumeWaitsAFullSecond) {
    writeLevel(1, 4, levelJson(1, 0, 5));
    open(1, 3);
    app->advance(0.5);
    ASSERT_TRUE(app->tapPath("hud/pause"));
    frames(1);
    EXPECT_TRUE(at("dialogs/pause").isShown());
    app->advance(3.0);
    EXPECT_EQ(PlayState::timeRequire, 5);
    ASSERT_TRUE(app->tapPath("dialogs/pause/resume"));
    frames(59);  // the half second before the pause is lost
    EXPECT_FALSE(at("dialogs/pause").isShown());
    EXPECT_EQ(PlayState::timeRequire, 5);
    frames(1);
    EXPECT_EQ(PlayState::timeRequire, 4);
}

TEST_F(PlayTest, ReplayAfterGameOverStartsTheLevelAfresh) {
    writeLevel(1, 1, levelJson(1, 1));
    open(1, 0);
    tapStraight();
    app->advance(1.0);
    ASSERT_TRUE(PlayState::isGameOver);
    ASSERT_TRUE(app->tapPath("hud/replay"));
    frames(1);
    frames(1);
    EXPECT_FALSE(PlayState::isGameOver);
    EXPECT_EQ(PlayState::rotateCount, 1);
    EXPECT_EQ(text("hud/counter"), "Moves: 1");
    EXPECT_EQ(game().soilList[7]->turns(), 1);
    tapStraight();
    EXPECT_EQ(game().soilList[7]->turns(), 2);  // the tile turns again
}

TEST_F(PlayTest, NextLevelOpensTheFollowingLevelOrTheLevelSelectAfterTheLast) {
    struct Case {
        int level;
        const char* screen;
        int selectedAfter;
    };
    writeLevel(1, 29, levelJson(1));
    writeLevel(1, 30, levelJson(1));
    for (const Case c : {Case{28, "PlayScene", 29}, Case{29, "LevelScene", 29}}) {
        SCOPED_TRACE(c.level);
        open(1, c.level);
        game().nextLevel();
        frames(1);
        EXPECT_EQ(app->scene()->name(), c.screen);
        EXPECT_EQ(PlayState::selectedLevel, c.selectedAfter);
    }
}

TEST_F(PlayTest, CaptionAndTheNoticeOfEachLevel) {
    struct Case {
        int section, level;
        const char* caption;
        const char* notice;    // text of the notice dialog, or null
        const char* tutorial;  // shown tutorial panel, or null
    };
    const Case cases[] = {
        {2, 4, "Level 2 - 5", nullptr, nullptr},
        {4, 29, "Level 4 - 30", nullptr, nullptr},
        {1, 11, "Level 1 - 12", "You have limited rotations", nullptr},
        {1, 18, "Level 1 - 19", nullptr, "Level1-19Tutorial"},
        {2, 18, "Level 2 - 19", nullptr, nullptr},
        {3, 0, "Level 3 - 1", nullptr, "Level3-1Tutorial"},
        {4, 0, "Level 4 - 1", nullptr, "Level4-1Tutorial"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.caption);
        writeLevel(c.section, c.level + 1, levelJson(1));
        open(c.section, c.level);
        EXPECT_EQ(text("hud/caption"), c.caption);
        EXPECT_EQ(at("dialogs/newFunction").isShown(), c.notice != nullptr);
        if (c.notice) {
            EXPECT_EQ(text("dialogs/newFunction/text"), c.notice);
        }
        EXPECT_EQ(at("dialogs/tutorial").isShown(), c.tutorial != nullptr);
        for (const char* panel : {"Level1-19Tutorial", "Level3-1Tutorial", "Level4-1Tutorial"})
            EXPECT_EQ(at(std::string("dialogs/tutorial/") + panel).isShown(),
                      c.tutorial && std::string(c.tutorial) == panel);
    }
    // The tutorial closes at once.
    ASSERT_TRUE(app->tapPath("dialogs/tutorial/close"));
    frames(1);
    EXPECT_FALSE(at("dialogs/tutorial").isShown());
}

TEST_F(PlayTest, SoundSwitchFlipsVolumeSpriteAndStoredSetting) {
    writeLevel(1, 1, levelJson(1));
    open(1, 0);
    EXPECT_FLOAT_EQ(audio->volume, 1.0f);
    EXPECT_EQ(at("hud/sound").sprite->name, "buuton-sound-1");
    const int flushes = store->flushes;
    struct Step {
        float volume;
        int stored;
        const char* sprite;
    };
    for (const Step s : {Step{0, 0, "button-sound-2"}, Step{1, 1, "buuton-sound-1"}}) {
        ASSERT_TRUE(app->tapPath("hud/sound"));
        frames(1);
        EXPECT_FLOAT_EQ(audio->volume, s.volume);
        EXPECT_EQ(store->getInt("soundOn", -1), s.stored);
        EXPECT_EQ(at("hud/sound").sprite->name, s.sprite);
        EXPECT_EQ(at("hud/sound").button->normalSprite, s.sprite);
    }
    EXPECT_EQ(store->flushes, flushes);

    // A stored "off" holds when the screen opens again.
    store->setInt("soundOn", 0);
    open(1, 0);
    EXPECT_FLOAT_EQ(audio->volume, 0.0f);
    EXPECT_EQ(at("hud/sound").sprite->name, "button-sound-2");
}

TEST_F(PlayTest, ShareGoesOutOnlyOnceTheCaptureIsWritten) {
    writeLevel(1, 1, levelJson(1));
    open(1, 0);
    const std::string path = (root / "data" / "share.png").string();
    game().shareScreenShot();
    EXPECT_TRUE(share->requests.empty());
    EXPECT_FALSE(fs::exists(path));
    EXPECT_TRUE(log->contains("image path " + path));
    frames(1);
    ASSERT_EQ(share->requests.size(), 1u);
    EXPECT_EQ(share->requests[0],
              (ShareRequest{path, "image/png", "Tarnwell",
                            "Save the tree, save the world! https://tarnwell.invalid/store  #tarnwell"}));
    EXPECT_TRUE(share->fileReadyAtSend[0]);

    // The button does the same, and the link is a setting.
    GameScript::storeLink = "https://example.invalid/tarnwell";
    ASSERT_TRUE(app->tapPath("hud/share"));
    frames(1);
    GameScript::storeLink = GameScript::kDefaultStoreLink;
    ASSERT_EQ(share->requests.size(), 2u);
    EXPECT_EQ(share->requests[1].text, "Save the tree, save the world! https://example.invalid/tarnwell  #tarnwell");
    EXPECT_TRUE(share->fileReadyAtSend[1]);
}

TEST_F(PlayTest, LevelWithoutAUsableDocumentSaysSoAndLeadsBack) {
    struct Case {
        const char* what;
        const char* text;  // written as lv1_5, or null for no file
    };
    for (const Case c : {Case{"missing", nullptr}, Case{"broken", R"({"soilList": [1, 2]})"}}) {
        SCOPED_TRACE(c.what);
        std::error_code ec;
        fs::remove(root / "assets" / "Level" / "lv1_5", ec);
        if (c.text) writeLevel(1, 5, c.text);
        log->lines.clear();
        open(1, 4);
        const std::string why = LevelAccess::levelProblem(4);
        ASSERT_FALSE(why.empty());
        EXPECT_FALSE(game().hasBoard());
        EXPECT_TRUE(at("board").children().empty());
        EXPECT_TRUE(at("loadProblem").isShown());
        EXPECT_EQ(text("loadProblem/message"), std::string(kLoadProblemText));
        EXPECT_FALSE(at("hud/counter").isShown());
        const bool logged = std::any_of(log->lines.begin(), log->lines.end(), [&](const std::string& l) {
            return l.find("could not be loaded") != std::string::npos && l.find(why) != std::string::npos;
        });
        EXPECT_TRUE(logged);
        app->advance(0.5);  // nothing to win on an empty board
        EXPECT_FALSE(PlayState::isComplete);
        EXPECT_EQ(store->getInt("level1_5", 0), 0);
        ASSERT_TRUE(app->tapPath("loadProblem/back"));
        frames(1);
        EXPECT_EQ(app->scene()->name(), "LevelScene");
    }
}

// Lost by moves and by time the panel follows 0.6 s after the game-over
// state, titled by the limit that ran out; a level won with its last move
// shows none.
TEST_F(PlayTest, GameOverPanelPopsInAfterTheLostStateButNeverOnAWin) {
    struct Case {
        const char* what;
        int straightTurns, turn, time;
        bool tap;
        const char* title;  // null: won, no panel
    };
    const Case cases[] = {
        {"out of moves", 1, 1, 0, true, "Out of moves"},
        {"out of time", 1, 0, 1, false, "Out of time"},
        {"won with the last move", 2, 1, 0, true, nullptr},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        audio->played.clear();
        writeLevel(1, 3, levelJson(c.straightTurns, c.turn, c.time));
        open(1, 2);
        if (c.tap) tapStraight();
        int lostAt = -1;
        for (int f = 0; f < 240 && lostAt < 0; ++f) {
            app->frame(kFrame);
            if (PlayState::isGameOver) lostAt = f;
        }
        if (!c.title) {
            EXPECT_EQ(lostAt, -1);
            app->advance(2.0);
            EXPECT_FALSE(at("dialogs/gameOver").isShown());
            EXPECT_EQ(played("gameover"), 0);
            continue;
        }
        ASSERT_GE(lostAt, 0);
        EXPECT_EQ(played("gameover"), 1);
        EXPECT_EQ(text("dialogs/gameOver/title"), c.title);
        frames(35);  // 0.6 s less a frame
        EXPECT_FALSE(at("dialogs/gameOver").isShown());
        frames(1);
        EXPECT_TRUE(at("dialogs/gameOver").isShown());
        app->advance(1.0);
        EXPECT_FLOAT_EQ(at("dialogs/gameOver").scale.x, 1.0f);
        // Replay is the way on.
        EXPECT_GT(at("dialogs/gameOver/replay").scale.x, at("dialogs/gameOver/levels").scale.x);
        ASSERT_TRUE(app->tapPath("dialogs/gameOver/replay"));
        frames(1);
        EXPECT_FALSE(PlayState::isGameOver);
        EXPECT_FALSE(at("dialogs/gameOver").isShown());
    }
}

TEST_F(PlayTest, BothLimitsShowInTheCounterAndTheClockStopsWhenTheMovesRunOut) {
    writeLevel(1, 3, levelJson(1, 1, 30));
    open(1, 2);
    frames(1);
    EXPECT_EQ(text("hud/counter"), "Moves: 1  Time: 30s");
    app->advance(1.0);
    EXPECT_EQ(text("hud/counter"), "Moves: 1  Time: 29s");
    tapStraight();
    EXPECT_EQ(text("hud/counter"), "Moves: 0  Time: 29s");
    app->advance(0.5);
    ASSERT_TRUE(PlayState::isGameOver);
    EXPECT_EQ(text("dialogs/gameOver/title"), "Out of moves");
    app->advance(3.0);
    EXPECT_EQ(text("hud/counter"), "Moves: 0  Time: 29s");
    EXPECT_EQ(played("gameover"), 1);
}

TEST_F(PlayTest, QuickTapsAllTurnAtOnceWhileThePictureFollows) {
    writeLevel(1, 1, levelJson(1));
    open(1, 0);
    frames(1);
    Soil& straight = *game().soilList[7];
    Node& picture = straight.node();
    const float start = picture.rotation;
    // Two taps a frame apart, well inside one turn's animation: the water
    // runs at once, the picture is still on its way.
    tapStraight();
    tapStraight();
    EXPECT_EQ(straight.turns(), 3);
    EXPECT_TRUE(game().soilList[12]->hasWater);
    EXPECT_LT(picture.rotation, start);
    EXPECT_GT(picture.rotation, start - 120.0f);
    // Four more make six sixths: back where it started, in picture too.
    for (int i = 0; i < 4; ++i) tapStraight();
    EXPECT_EQ(straight.turns(), 1);
    app->advance(0.2);
    EXPECT_FLOAT_EQ(picture.rotation, start);
    EXPECT_EQ(played("turn"), 6);
    // A water source does not turn, and makes no sound.
    ASSERT_TRUE(app->tapPath("board/cell2"));
    frames(1);
    EXPECT_EQ(played("turn"), 6);
}

TEST_F(PlayTest, WinBloomsTheSproutThenOpensTheDialogOverAFullShade) {
    writeLevel(1, 1, levelJson(2));
    open(1, 0);
    tapStraight();
    frames(1);  // the completion
    ASSERT_TRUE(PlayState::isComplete);
    Node& bloom = at("board/cell12/sproutImg/bloom");
    EXPECT_TRUE(bloom.isShown());
    app->advance(0.3);
    EXPECT_GT(bloom.scale.x, 0.5f);
    int bloomFrames = 18;
    while (!at("dialogs/complete").isShown() && bloomFrames < 120) {
        frames(1);
        ++bloomFrames;
    }
    // The dialog opens as the bloom ends, within a frame.
    EXPECT_NEAR(static_cast<float>(bloomFrames) * kFrame, GameScript::kBloomSeconds, 1.5f * kFrame);
    EXPECT_FLOAT_EQ(bloom.scale.x, 1.0f);
    // From its first frame the shade covers the whole screen at full size,
    // dimming more as the panel pops in.
    Node& shade = at("dialogs/completeShade");
    EXPECT_TRUE(shade.isDrawn());
    EXPECT_FLOAT_EQ(shade.scale.x, 1.0f);
    EXPECT_GE(shade.button->width, kScreenWidth);
    EXPECT_GE(shade.button->height, kScreenHeight);
    const float firstAlpha = shade.texture->tint.a;
    EXPECT_GT(firstAlpha, 0.0f);
    app->advance(0.5);
    EXPECT_GT(shade.texture->tint.a, firstAlpha);
    EXPECT_FLOAT_EQ(shade.texture->tint.a, 0.5f);
    // The shade takes the taps meant for the board.
    const int turns = game().soilList[7]->turns();
    ASSERT_TRUE(app->tapPath("dialogs/completeShade"));
    frames(1);
    EXPECT_EQ(game().soilList[7]->turns(), turns);
}

TEST_F(PlayTest, EscapeAnswersTheDialogOnTop) {
    struct Case {
        const char* what;
        int section, level;
        int turn;
        std::function<void()> setUp;  // brings the dialog up
        const char* dialog;        // shown before, hidden after (unless the screen changes)
        const char* screen;        // the screen after the key
    };
    const Case cases[] = {
        {"notice", 1, 11, 0, [] {}, "dialogs/newFunction", "PlayScene"},
        {"tutorial", 1, 18, 0, [] {}, "dialogs/tutorial", "PlayScene"},
        {"pause", 1, 0, 0, [this] { game().pauseGame(); }, "dialogs/pause", "PlayScene"},
        {"completion", 1, 0, 0, [this] { tapStraight(); tapStraight(); app->advance(1.0); }, "dialogs/complete",
         "LevelScene"},
        {"game over", 1, 0, 1, [this] { tapStraight(); app->advance(1.0); }, "dialogs/gameOver", "LevelScene"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        writeLevel(c.section, c.level + 1, levelJson(1, c.turn));
        open(c.section, c.level);
        c.setUp();
        frames(1);
        ASSERT_TRUE(at(c.dialog).isShown());
        game().onBack();
        frames(1);
        EXPECT_EQ(app->scene()->name(), c.screen);
        if (std::string(c.screen) == "PlayScene") {
            EXPECT_FALSE(at(c.dialog).isShown());
        }
    }
    // With no dialog up the key pauses.
    writeLevel(1, 1, levelJson(1));
    open(1, 0);
    game().onBack();
    EXPECT_TRUE(at("dialogs/pause").isShown());
}

// Once won, the clock and the game-over checks stay still: pausing in the
// moment before the completion dialog, and a slow frame after a last-move
// win, change nothing.
TEST_F(PlayTest, NoClockAndNoGameOverAfterTheWin) {
    writeLevel(1, 3, levelJson(2, 1, 30));
    open(1, 2);
    tapStraight();  // the last move wins
    app->frame(0.3f);  // a slow frame: completion, then the delayed check is due
    app->advance(1.0);
    EXPECT_TRUE(PlayState::isComplete);
    EXPECT_FALSE(PlayState::isGameOver);
    EXPECT_EQ(played("gameover"), 0);

    writeLevel(1, 3, levelJson(2, 0, 30));
    open(1, 2);
    tapStraight();
    frames(1);
    ASSERT_TRUE(PlayState::isComplete);
    const int seconds = PlayState::timeRequire;
    game().pauseGame();
    EXPECT_FALSE(at("dialogs/pause").isShown());
    game().resumeGame();
    app->advance(3.0);
    EXPECT_EQ(PlayState::timeRequire, seconds);
    EXPECT_FALSE(app->scene()->scheduler().isScheduled("decreaseTime"));
}

TEST_F(PlayTest, SproutsLineCountsCleanSprouts) {
    writeLevel(1, 1, levelJson(1));
    open(1, 0);
    frames(1);
    EXPECT_TRUE(at("hud/sprouts").isShown());
    EXPECT_EQ(text("hud/sprouts"), "Sprouts 0/1");
    tapStraight();
    EXPECT_EQ(text("hud/sprouts"), "Sprouts 0/1");
    tapStraight();
    EXPECT_EQ(text("hud/sprouts"), "Sprouts 1/1");
}

TEST_F(PlayTest, LayoutUsesOnlyListedArtAndEveryButtonHasAHitBox) {
    writeLevel(1, 1, levelJson(1));
    open(1, 0);
    const auto listed = playSceneSprites();
    auto isListed = [&](const std::string& name) {
        return std::find(listed.begin(), listed.end(), name) != listed.end();
    };
    Node& board = at("board");
    app->scene()->root().visit([&](Node& n) {
        for (Node* p = &n; p; p = p->parent())
            if (p == &board) return;  // the tiles bring their own art
        if (n.sprite) {
            EXPECT_TRUE(isListed(n.sprite->name)) << n.path();
        }
        if (n.texture) {
            EXPECT_TRUE(isListed(n.texture->name)) << n.path();
        }
        if (n.button) {
            EXPECT_GT(n.button->width * n.button->height, 0.0f) << n.path();
        }
    });
    EXPECT_TRUE(isListed("button-sound-2"));
}

}  // namespace
}  // namespace tw
