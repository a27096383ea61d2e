// The play screen driven headlessly through an App: small fixture levels
// are written into a temporary assets directory, the screen is opened on
// them and played by taps, frame by frame.

#include <gtest/gtest.h>
#include <stdlib.h>

#include <algorithm>
#include <cmath>
#include <filesystem>
#include <fstream>
#include <functional>
#include <set>
#include <string>
#include <vector>

#include "board/Hex.h"
#include "data/Constant.h"
#include "data/LevelAccess.h"
#include "data/DailyRecord.h"
#include "data/PlayRecord.h"
#include "data/SectionState.h"
#include "design/Drafts.h"
#include "design/LevelDoc.h"
#include "design/PlayRequest.h"
#include "platform/App.h"
#include "platform/JsonWriter.h"
#include "platform/Transform.h"
#include "play/GameScript.h"
#include "play/PlayScene.h"
#include "support/NodeAt.h"
#include "support/TempDir.h"
#include "support/SmallDisk.h"
#include "support/TestLevels.h"
#include "ui/Widgets.h"

namespace tw {
namespace {

namespace fs = std::filesystem;
constexpr float kFrame = 1.0f / 60.0f;

// A water source on cell 2 facing down, a straight channel on cell 7 and a
// sprout on cell 12 facing up. The straight one links them at turns 0 and 3,
// so `straightTurns` 2 needs one tap and 1 needs two. A sharp bend (soilID 3)
// in its place never links them: the level cannot be won.
std::string levelJson(int straightTurns, int turn = 0, int time = 0, int middle = 2) {
    using namespace testlevels;
    return levelText({{2, {.soilID = kEnd, .rotation = 3, .hasWater = true}},
                      {7, {.soilID = middle, .rotation = straightTurns}},
                      {12, {.soilID = kEnd, .isEnd = true}}},
                     turn, {}, time);
}

class PlayTest : public ::testing::Test {
protected:
    PlayTest() {
        fs::create_directories(root / "data");
        fs::create_directories(root / "assets" / "Level");
        makeApp(nullptr);
    }
    ~PlayTest() override {
        app.reset();
    }

    /// A fresh app on `persistent`, or on a memory store (`store`) when null.
    void makeApp(std::unique_ptr<Store> persistent) {
        app.reset();
        Services sv;
        sv.files = std::make_unique<DiskFiles>((root / "data").string(), (root / "assets").string());
        auto st = std::make_unique<MemoryStore>();
        auto lg = std::make_unique<MemoryLog>();
        auto au = std::make_unique<RecordingAudio>();
        auto sh = std::make_unique<RecordingShare>();
        store = persistent ? nullptr : st.get();
        log = lg.get();
        audio = au.get();
        share = sh.get();
        sv.store = persistent ? std::move(persistent) : std::move(st);
        sv.log = std::move(lg);
        sv.audio = std::move(au);
        sv.share = std::move(sh);
        app = std::make_unique<App>(std::move(sv));
        registerPlayScene(*app);
        app->scenes().registerScene("LevelScene", [](Scene&) {});
        app->scenes().registerScene("MenuScene", [](Scene&) {});
        app->scenes().registerScene("EditorScene", [](Scene&) {});
        SectionState::checkLevelOnlineTime = 0;
    }

    void writeLevel(int section, int number, const std::string& text) {
        std::ofstream(root / "assets" / "Level" / levelName(section, number))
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
    /// Runs frames until the hint has its answer; false if it never came.
    bool hintAnswered() {
        app->frame(kFrame);  // the tap on the button arrives
        for (int i = 0; i < 600 && game().hintPending(); ++i) app->frame(kFrame);
        return !game().hintPending();
    }
    /// Runs frames until the fewest taps are known.
    bool fewestKnown() {
        for (int i = 0; i < 600 && !game().fewestTapsKnown(); ++i) app->frame(kFrame);
        return game().fewestTapsKnown();
    }
    /// The player's finger on a tile: down now, up after `held` seconds.
    void press(int cell, double held) {
        Node& tile = at("board/cell" + std::to_string(cell));
        app->pointerPressed(tile.position.x, tile.position.y, &tile);
        app->advance(held);
        app->pointerReleased(tile.position.x, tile.position.y, &tile);
        app->frame(kFrame);
    }
    long played(const std::string& clip) const { return std::count(audio->played.begin(), audio->played.end(), clip); }

    testing_support::TempDir temp{"play"};
    const fs::path root = temp.path();
    MemoryStore* store = nullptr;  // null when the test brought its own store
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

// A win that the disk cannot take still completes the level, and the dialog
// says so; the win is saved by the next flush once there is room.
TEST_F(PlayTest, WinOnAFullDiskSaysItCouldNotSaveAndIsSavedLater) {
    testing_support::SmallDisk disk(64 * 1024);
    if (!disk.mounted()) GTEST_SKIP() << disk.reason;
    const std::string path = disk.path + "/store.db";
    MemoryLog storeLog;
    writeLevel(1, 1, levelJson(2));
    for (bool full : {false, true}) {
        SCOPED_TRACE(full ? "full disk" : "room on the disk");
        makeApp(std::make_unique<SqliteStore>(path, storeLog));
        if (full) disk.fill();
        open(1, 0);
        frames(2);
        tapStraight();
        app->advance(GameScript::kBloomSeconds);  // the sprout blooms first
        ASSERT_TRUE(at("dialogs/complete").isShown());
        EXPECT_EQ(at("dialogs/complete/notSaved").isShown(), full);
        EXPECT_EQ(text("dialogs/complete/notSaved/text"), "Couldn't save your progress \u2014 free some space");
        EXPECT_EQ(app->store().getInt("level1_1", 0), 1);
        if (full) {
            EXPECT_EQ(SqliteStore(path, storeLog).getInt("level1_1", 0), 0);
            disk.makeRoom();
            EXPECT_TRUE(app->store().flush());
        }
        EXPECT_EQ(SqliteStore(path, storeLog).getInt("level1_1", 0), 1);
        app.reset();
        fs::remove(path);
    }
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
    EXPECT_EQ(text("dialogs/newFunction/text"), "Seconds are limited here: the clock starts when you close this.");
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
        {1, 11, "Level 1 - 12", "Moves are limited here: each turn of a tile uses one.", nullptr},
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
                            "Save the tree, save the world! #tarnwell"}));
    EXPECT_TRUE(share->fileReadyAtSend[0]);

    // The button does the same, and the link, none until set, is a setting.
    GameScript::storeLink = "https://example.invalid/tarnwell";
    ASSERT_TRUE(app->tapPath("hud/share"));
    frames(1);
    GameScript::storeLink.clear();
    ASSERT_EQ(share->requests.size(), 2u);
    EXPECT_EQ(share->requests[1].text, "Save the tree, save the world! https://example.invalid/tarnwell  #tarnwell");
    EXPECT_TRUE(share->fileReadyAtSend[1]);
}

// A puzzle from outside the sections plays on the same screen: named by
// its mode, its win kept under its own keys and never as a section's level,
// and its share a line of how it went with its link (the daily's without
// the picture, which would give the day's answer away).
TEST_F(PlayTest, PuzzlesOutsideTheSectionsKeepTheirWinsTheirOwnWay) {
    ASSERT_TRUE(design::loadLevelText(levelJson(2), "fixture", nullptr));
    const design::LevelDoc level = design::loadedLevel();
    const Date day{2026, 12, 31};
    struct Case {
        const char* what;
        PuzzleKind kind;
        const char* caption;
        const char* title;
        const char* line;   // the completion dialog's line, "" hidden
        const char* share;  // the share's text
        bool picture;
        std::function<void(Store&)> kept;
    };
    const Case cases[] = {
        {"daily", PuzzleKind::Daily, "Daily 2026-12-31", "Daily solved!", "1-day streak",
         "Tarnwell daily 2026-12-31 \u2605 1 tap (fewest 1) \u00b7 no hint \u00b7 1-day streak", false,
         [&](Store& s) {
             EXPECT_TRUE(dailyRecord(s, day).star);
             EXPECT_EQ(streak(s, day), 1);
         }},
        {"endless", PuzzleKind::Endless, "Hard puzzle", "Puzzle solved!", "",
         "Tarnwell hard puzzle \u2605 1 tap (fewest 1) \u00b7 no hint tarnwell --play CODE", true,
         [](Store& s) { EXPECT_EQ(statistics(s, Date{2026, 12, 31}).endlessStars[2], 1); }},
        {"link", PuzzleKind::Link, "Shared puzzle", "Puzzle solved!", "",
         "Tarnwell puzzle \u2605 1 tap (fewest 1) \u00b7 no hint tarnwell --play CODE", true, [](Store&) {}},
        // The editor's own: its win is the maker's, which lets it be shared.
        {"made", PuzzleKind::Made, "Your level", "Level complete!", "",
         "Tarnwell my own level \u2605 1 tap (fewest 1) \u00b7 no hint tarnwell --play CODE", true,
         [](Store& s) { EXPECT_TRUE(design::Drafts(s).won(3)); }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        makeApp(nullptr);
        PlayRequest r;
        r.kind = c.kind;
        r.level = level;
        r.code = "CODE";
        r.date = r.today = day;
        r.difficulty = 2;
        r.draft = 3;
        PlayRequest::current = r;
        app->openScene("PlayScene");
        frames(3);
        EXPECT_EQ(text("hud/caption"), c.caption);
        tapStraight();
        app->advance(1.5);
        ASSERT_TRUE(at("dialogs/complete").isDrawn());
        EXPECT_EQ(text("dialogs/complete/title"), c.title);
        EXPECT_EQ(at("dialogs/complete/line").isShown(), *c.line != 0);
        if (*c.line) EXPECT_EQ(text("dialogs/complete/line"), c.line);
        c.kept(*store);
        EXPECT_EQ(store->getInt(SavedKeys::levelKey(1, 1), 0), 0);
        EXPECT_EQ(statistics(*store, day).wins, 1);
        ASSERT_TRUE(app->tapPath("dialogs/complete/share"));
        frames(1);
        ASSERT_EQ(share->requests.size(), 1u);
        EXPECT_EQ(share->requests[0].text, c.share);
        EXPECT_EQ(!share->requests[0].path.empty(), c.picture);
    }
    PlayRequest::playSection();
}

// A shared level's pause dialog offers "Edit a copy": a new draft of the
// level, open in the level editor. A section's level offers none.
TEST_F(PlayTest, ASharedLevelIsCopiedIntoTheEditor) {
    ASSERT_TRUE(design::loadLevelText(levelJson(2), "fixture", nullptr));
    const design::LevelDoc level = design::loadedLevel();
    writeLevel(1, 1, levelJson(2));
    open(1, 0);
    EXPECT_EQ(app->scene()->root().findPath("dialogs/pause/editCopy"), nullptr);

    makeApp(nullptr);
    design::Drafts(*store).create(design::LevelDoc{});
    PlayRequest r;
    r.kind = PuzzleKind::Link;
    r.level = level;
    r.code = "CODE";
    PlayRequest::current = r;
    app->openScene("PlayScene");
    frames(3);
    ASSERT_TRUE(app->tapPath("hud/pause"));
    frames(30);
    ASSERT_TRUE(app->tapPath("dialogs/pause/editCopy"));
    frames(2);
    EXPECT_EQ(app->scene()->name(), "EditorScene");
    EXPECT_EQ(store->getInt(SavedKeys::DRAFT_OPEN, -1), 1);
    EXPECT_EQ(design::levelText(*design::Drafts(*store).load(1)), design::levelText(level));
    PlayRequest::playSection();
}

// "Show the fewest" plays a shortest answer out from the level's start, a
// turn at a time, with the player's taps ignored, and keeps nothing.
TEST_F(PlayTest, TheFewestWayPlaysItselfOutAndKeepsNothing) {
    writeLevel(1, 1, levelJson(1));  // two taps
    open(1, 0);
    tapStraight();
    tapStraight();
    app->advance(1.5);
    ASSERT_TRUE(at("dialogs/complete").isDrawn());
    ASSERT_TRUE(app->tapPath("dialogs/complete/fewest"));
    frames(2);
    ASSERT_TRUE(game().showingFewest());
    EXPECT_EQ(text("hud/caption"), "The fewest way");
    EXPECT_FALSE(at("hud/undo").isShown());
    store->setInt(SavedKeys::levelKey(1, 1), 0);
    store->setInt(SavedKeys::starKey(1, 1), 0);
    tapStraight();  // the player's tap turns nothing
    EXPECT_EQ(game().tapsUsed(), 0);
    app->advance(6);
    EXPECT_EQ(game().tapsUsed(), 2);
    ASSERT_TRUE(at("dialogs/shown").isDrawn());
    EXPECT_EQ(text("dialogs/shown/text"), "2 taps \u2014 the fewest there is");
    EXPECT_FALSE(at("dialogs/complete").isDrawn());
    EXPECT_EQ(store->getInt(SavedKeys::levelKey(1, 1), 0), 0);
    EXPECT_EQ(store->getInt(SavedKeys::starKey(1, 1), 0), 0);
    // Play it: the same level, the player's own again, but the answer was
    // told: its win is a win with a hint, without the star.
    ASSERT_TRUE(app->tapPath("dialogs/shown/replay"));
    frames(2);
    EXPECT_FALSE(game().showingFewest());
    EXPECT_EQ(text("hud/caption"), "Level 1 - 1");
    tapStraight();
    tapStraight();
    app->advance(1.5);
    EXPECT_EQ(store->getInt(SavedKeys::levelKey(1, 1), 0), 1);
    EXPECT_EQ(store->getInt(SavedKeys::starKey(1, 1), 0), 0);
    EXPECT_EQ(text("dialogs/complete/taps"), "2 taps with a hint \u2014 the fewest is 2");
    PlayRequest::playSection();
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
        frames(1);  // it grows at once: the loss was its wait
        EXPECT_GT(at("dialogs/gameOver").scale.x, 0.0f);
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
    // A bend, which takes the spring's water at turns 5 and 0 and never
    // wins, so every tap counts.
    writeLevel(1, 1, levelJson(3, 0, 0, 3));
    open(1, 0);
    frames(1);
    Soil& straight = *game().soilList[7];
    Node& picture = straight.node();
    const float start = picture.rotation;
    // Two taps a frame apart, well inside one turn's animation: the water
    // runs at once, the picture is still on its way.
    tapStraight();
    tapStraight();
    EXPECT_EQ(straight.turns(), 5);
    EXPECT_TRUE(straight.hasWater);
    EXPECT_LT(picture.rotation, start);
    EXPECT_GT(picture.rotation, start - 120.0f);
    // Four more make six sixths: back where it started, in picture too.
    for (int i = 0; i < 4; ++i) tapStraight();
    EXPECT_EQ(straight.turns(), 3);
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
    const Node& dialog = at("dialogs/complete");
    // From its first frame the shade covers the whole screen at full size,
    // dimming more as the panel pops in.
    Node& shade = at("dialogs/completeShade");
    EXPECT_TRUE(shade.isDrawn());
    EXPECT_FLOAT_EQ(shade.scale.x, 1.0f);
    EXPECT_GE(shade.button->width, kScreenWidth);
    EXPECT_GE(shade.button->height, kScreenHeight);
    const float firstAlpha = shade.texture->tint.a;
    EXPECT_GT(firstAlpha, 0.0f);
    frames(1);  // the panel grows at once: the bloom was its wait
    EXPECT_GT(dialog.scale.x, 0.0f);
    app->advance(0.5);
    EXPECT_GT(shade.texture->tint.a, firstAlpha);
    EXPECT_FLOAT_EQ(shade.texture->tint.a, 0.5f);
    // The shade takes the taps meant for the board.
    const int turns = game().soilList[7]->turns();
    ASSERT_TRUE(app->tapPath("dialogs/completeShade"));
    frames(1);
    EXPECT_EQ(game().soilList[7]->turns(), turns);
}

// Once won the board stays as it was won: a tap in the frame that finds the
// win, and one during the bloom, turn nothing, use no move and make no
// sound, so the water stays drawn where it ran.
TEST_F(PlayTest, AWonBoardTakesNoTaps) {
    writeLevel(1, 1, levelJson(2, 5));
    open(1, 0);
    tapStraight();  // wins; the frame found it
    ASSERT_FALSE(PlayState::isComplete);
    const int turns = game().soilList[7]->turns();
    auto tapIsRefused = [&](const char* when) {
        SCOPED_TRACE(when);
        const long sounds = played("turn");
        ASSERT_TRUE(app->tapPath("board/cell7"));
        frames(1);
        EXPECT_EQ(game().soilList[7]->turns(), turns);
        EXPECT_EQ(PlayState::rotateCount, 4);
        EXPECT_EQ(game().tapsUsed(), 1);
        EXPECT_EQ(played("turn"), sounds);
        EXPECT_TRUE(game().soilList[12]->hasWater);
    };
    tapIsRefused("before the completion");
    ASSERT_TRUE(PlayState::isComplete);
    ASSERT_FALSE(at("dialogs/complete").isShown());
    tapIsRefused("during the bloom");
    game().toggleLock(7);
    EXPECT_FALSE(game().isLocked(7));
}

// The drawn nodes showing the dialogs' shade.
int shadesDrawn(Node& root) {
    int n = 0;
    visitDrawn(root, [&n](Node& node, const Affine2&) { n += node.texture && node.texture->name == "shade" ? 1 : 0; });
    return n;
}

// One dialog at a time once the game is lost: pausing in the moment
// before the game-over panel opens does nothing, and a pause opened just
// before the loss gives way to the panel; never two shades.
TEST_F(PlayTest, APauseNeverOpensUnderTheGameOverPanel) {
    struct Case {
        const char* what;
        std::function<void()> pause;  // right after the last move
    };
    const Case cases[] = {
        {"pause once lost", [this] {
             app->advance(0.2);
             ASSERT_TRUE(PlayState::isGameOver);
             game().pauseGame();
             game().onBack();
         }},
        {"pause before the loss", [this] {
             ASSERT_FALSE(PlayState::isGameOver);
             game().pauseGame();
             EXPECT_TRUE(at("dialogs/pause").isShown());
         }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        writeLevel(1, 3, levelJson(1, 1));
        open(1, 2);
        ASSERT_TRUE(app->tapPath("board/cell7"));  // the last move, which loses
        app->frame(kFrame);
        c.pause();
        for (int f = 0; f < 90; ++f) {
            app->frame(kFrame);
            EXPECT_LE(shadesDrawn(app->scene()->root()), 1) << "frame " << f;
        }
        EXPECT_TRUE(at("dialogs/gameOver").isShown());
        EXPECT_FALSE(at("dialogs/pause").isShown());
    }
}

// Out of moves, the panel offers the last move back: it closes, the turn
// is undone with its move and play goes on, to lose again or win; the
// undone turn does not count. Out of time there is nothing to give back.
TEST_F(PlayTest, UndoLastMoveTakesALossByMovesBack) {
    writeLevel(1, 3, levelJson(1, 1, 30));
    open(1, 2);
    tapStraight();  // the only move, one short of the win
    app->advance(1.0);
    ASSERT_TRUE(at("dialogs/gameOver").isShown());
    EXPECT_EQ(text("dialogs/gameOver/title"), "Out of moves");
    ASSERT_TRUE(at("dialogs/gameOver/undo").isShown());
    EXPECT_EQ(text("dialogs/gameOver/undo/caption"), "Undo last move");
    const int seconds = PlayState::timeRequire;
    ASSERT_TRUE(app->tapPath("dialogs/gameOver/undo"));
    frames(1);
    EXPECT_FALSE(at("dialogs/gameOver").isShown());
    EXPECT_FALSE(PlayState::isGameOver);
    EXPECT_EQ(PlayState::rotateCount, 1);
    EXPECT_EQ(game().soilList[7]->turns(), 1);
    EXPECT_EQ(game().tapsUsed(), 0);
    EXPECT_EQ(text("hud/counter"), "Moves: 1  Time: " + std::to_string(seconds) + "s");
    // The seconds run on, and the next loss is a loss again.
    app->advance(1.05);
    EXPECT_EQ(PlayState::timeRequire, seconds - 1);
    tapStraight();
    app->advance(1.0);
    EXPECT_TRUE(PlayState::isGameOver);
    EXPECT_TRUE(at("dialogs/gameOver").isShown());

    // Lost by time: today's panel, replay and the level select only.
    writeLevel(1, 3, levelJson(1, 0, 1));
    open(1, 2);
    tapStraight();
    app->advance(2.0);
    ASSERT_TRUE(at("dialogs/gameOver").isShown());
    EXPECT_EQ(text("dialogs/gameOver/title"), "Out of time");
    EXPECT_FALSE(at("dialogs/gameOver/undo").isShown());
    game().undoLastMove();
    EXPECT_TRUE(PlayState::isGameOver);
    EXPECT_TRUE(at("dialogs/gameOver").isShown());
}

// Winning 1-15 opens section 2 with the win itself, so the section list
// tells the truth before section 1's level select is seen again; no other
// level does.
TEST_F(PlayTest, WinningLevelOneFifteenOpensSectionTwo) {
    struct Case {
        int section, level;  // the level's index
        int opened;
    };
    for (const Case& c : {Case{1, 14, 1}, Case{1, 13, 0}, Case{2, 14, 0}, Case{1, 15, 0}}) {
        SCOPED_TRACE(std::to_string(c.section) + "-" + std::to_string(c.level + 1));
        makeApp(nullptr);
        writeLevel(c.section, c.level + 1, levelJson(2));
        open(c.section, c.level);
        const int flushes = store->flushes;
        tapStraight();
        frames(1);
        ASSERT_TRUE(PlayState::isComplete);
        EXPECT_EQ(store->getInt("buy_section_2", 0), c.opened);
        EXPECT_EQ(store->flushes, flushes + 1);  // with the win's own flush
    }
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
// win, change nothing. Once lost, a pause and a resume leave the clock
// stopped.
TEST_F(PlayTest, NoClockAndNoGameOverAfterTheEnd) {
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

    // Lost by moves with seconds left: a pause and a resume do not start
    // the clock again behind the game-over panel.
    writeLevel(1, 3, levelJson(1, 1, 30));
    open(1, 2);
    tapStraight();
    app->advance(0.5);
    ASSERT_TRUE(PlayState::isGameOver);
    const int left = PlayState::timeRequire;
    game().pauseGame();
    game().resumeGame();
    app->advance(3.0);
    EXPECT_EQ(PlayState::timeRequire, left);
    EXPECT_EQ(text("hud/counter"), "Moves: 0  Time: " + std::to_string(left) + "s");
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

TEST_F(PlayTest, EachSectionPlaysOnItsOwnBackdrop) {
    std::set<std::string> seen;
    for (int section = 1; section <= 4; ++section) {
        writeLevel(section, 1, levelJson(1));
        open(section, 0);
        ASSERT_TRUE(at("background").texture);
        const std::string name = at("background").texture->name;
        EXPECT_EQ(name, "bg-play-" + std::to_string(section));
        seen.insert(name);
    }
    EXPECT_EQ(seen.size(), 4u);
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

// ---------------------------------------------------------------------------
// The helping hands: hint, undo, locks and the star for the fewest taps.

// Cell 11 holds a fan between the straight below the source (6) and the
// sprout below it (16); cell 17 is an end tile that keeps water once it has
// any. Turned once, the fan fills that tile; twice, it joins the sprout.
// levelJson(1) with a spare straight on cell 30 that no water reaches: a
// tap there is a turn that does nothing for the win.
std::string spareLevel(int turn = 0) {
    using namespace testlevels;
    return levelText({{2, kEnd, 3, true}, {7, kStraight, 1}, {12, kEnd, 0, false, true}, {30, kStraight, 0}}, turn);
}

std::string keeperLevel(int turn = 0) {
    using namespace testlevels;
    return levelText({{1, kEnd, 3, true}, {6, kStraight, 0}, {11, kFan, 0}, {17, kEnd, 5}, {16, kEnd, 0, false, true}},
                     turn);
}

TEST_F(PlayTest, HintShowsTheNextTileAndGoesWhenTappedOrAfterThreeSeconds) {
    writeLevel(1, 1, levelJson(1));
    open(1, 0);
    frames(2);
    ASSERT_TRUE(app->tapPath("hud/hint"));
    ASSERT_TRUE(hintAnswered());
    EXPECT_EQ(game().hintedCell(), 7);
    EXPECT_TRUE(at("marks/hint").isShown());
    EXPECT_EQ(at("marks/hint").position, at("board/cell7").position);
    app->advance(GameScript::kHintSeconds + 0.1);
    EXPECT_FALSE(at("marks/hint").isShown());

    ASSERT_TRUE(app->tapPath("hud/hint"));
    ASSERT_TRUE(hintAnswered());
    EXPECT_TRUE(at("marks/hint").isShown());
    tapStraight();
    EXPECT_FALSE(at("marks/hint").isShown());
    EXPECT_EQ(game().hintedCell(), -1);
}

TEST_F(PlayTest, HintFromTheBoardAsItStandsWithItsKeptWater) {
    writeLevel(1, 1, keeperLevel());
    open(1, 0);
    frames(2);
    // The fan turned once, then the straight: the source is cut off, but the
    // filled end tile feeds the fan, so one more turn of the fan wins.
    ASSERT_TRUE(app->tapPath("board/cell11"));
    frames(2);
    ASSERT_TRUE(game().soilList[17]->hasWater);
    ASSERT_TRUE(app->tapPath("board/cell6"));
    frames(2);
    ASSERT_TRUE(app->tapPath("hud/hint"));
    ASSERT_TRUE(hintAnswered());
    EXPECT_EQ(game().hintedCell(), 11);
}

TEST_F(PlayTest, HintOnASolvedButUncheckedBoardOnALostOneAndWithLocks) {
    SCOPED_TRACE("solved by the tap of this frame, not yet checked");
    writeLevel(1, 1, levelJson(2));
    open(1, 0);
    frames(2);
    ASSERT_TRUE(app->tapPath("board/cell7"));
    ASSERT_TRUE(app->tapPath("hud/hint"));
    frames(3);
    EXPECT_FALSE(at("hud/noHint").isShown());
    EXPECT_FALSE(at("marks/hint").isShown());
    EXPECT_TRUE(PlayState::isComplete);

    SCOPED_TRACE("lost: the last move gone the wrong way");
    writeLevel(1, 2, levelJson(1, 1));
    open(1, 1);
    frames(2);
    tapStraight();
    app->advance(0.5);
    ASSERT_TRUE(PlayState::isGameOver);
    ASSERT_TRUE(app->tapPath("hud/hint"));
    frames(1);
    ASSERT_TRUE(hintAnswered());
    EXPECT_TRUE(at("hud/noHint").isShown());
    EXPECT_EQ(text("hud/noHint/text"), "No way to win from here \u2014 try replay");
    app->advance(GameScript::kHintSeconds + 0.1);
    EXPECT_FALSE(at("hud/noHint").isShown());

    SCOPED_TRACE("locks");
    writeLevel(1, 3, levelJson(1));
    open(1, 2);
    frames(2);
    ASSERT_TRUE(app->secondaryTapPath("board/cell12"));  // the sprout, already right
    ASSERT_TRUE(app->tapPath("hud/hint"));
    frames(1);
    ASSERT_TRUE(hintAnswered());
    EXPECT_EQ(game().hintedCell(), 7);
    ASSERT_TRUE(app->secondaryTapPath("board/cell7"));  // the one tile that must turn
    ASSERT_TRUE(app->tapPath("hud/hint"));
    frames(1);
    ASSERT_TRUE(hintAnswered());
    EXPECT_EQ(game().hintedCell(), -1);
    EXPECT_EQ(text("hud/noHint/text"), GameScript::kLockedWayText);
}

TEST_F(PlayTest, UndoRestoresTheDryEndTileAndTheNextFrameIsAsBefore) {
    writeLevel(1, 1, keeperLevel(5));
    open(1, 0);
    frames(2);
    const BoardSnapshot before = BoardSnapshot::of(game());
    ASSERT_FALSE(game().soilList[17]->hasWater);
    ASSERT_TRUE(app->tapPath("board/cell11"));
    frames(2);
    ASSERT_TRUE(game().soilList[17]->hasWater) << "the turn captured water in the end tile";
    EXPECT_EQ(text("hud/counter"), "Moves: 4");
    EXPECT_EQ(game().tapsUsed(), 1);

    ASSERT_TRUE(app->tapPath("hud/undo"));
    frames(2);
    EXPECT_FALSE(game().soilList[17]->hasWater);
    EXPECT_EQ(BoardSnapshot::of(game()), before);
    EXPECT_EQ(text("hud/counter"), "Moves: 5") << "the move comes back";
    EXPECT_EQ(game().tapsUsed(), 0);
    EXPECT_FALSE(game().undo()) << "nothing left to undo";
}

TEST_F(PlayTest, UndoByKeyGivesTheLastMoveBackButIsRefusedAfterGameOverAndAWin) {
    writeLevel(1, 1, levelJson(1, 1));
    open(1, 0);
    frames(2);
    tapStraight();
    // The last move is used; the game-over check is 0.1 s away.
    app->keyPressed(Key::Undo);
    frames(1);
    EXPECT_EQ(PlayState::rotateCount, 1);
    app->advance(0.5);
    EXPECT_FALSE(PlayState::isGameOver);
    tapStraight();
    app->advance(0.5);
    ASSERT_TRUE(PlayState::isGameOver);
    const int turns = game().soilList[7]->turns();
    EXPECT_FALSE(game().undo());
    EXPECT_EQ(game().soilList[7]->turns(), turns);
    EXPECT_EQ(PlayState::rotateCount, 0);

    writeLevel(1, 2, levelJson(2));
    open(1, 1);
    frames(2);
    tapStraight();
    frames(2);
    ASSERT_TRUE(PlayState::isComplete);
    EXPECT_FALSE(game().undo());
}

TEST_F(PlayTest, RedoMakesAnUndoneTurnAgainAndTakesItsMove) {
    // Two taps win; three moves to do it in.
    writeLevel(1, 1, levelJson(1, 3));
    open(1, 0);
    frames(2);
    Soil& straight = *game().soilList[7];
    tapStraight();
    ASSERT_TRUE(game().undo());
    EXPECT_EQ(game().redoable(), 1);
    EXPECT_EQ(PlayState::rotateCount, 3);
    app->keyPressed(Key::Redo);
    frames(1);
    EXPECT_EQ(straight.turns(), 2) << "the turn is made again";
    EXPECT_EQ(text("hud/counter"), "Moves: 2") << "and its move taken";
    EXPECT_EQ(game().tapsUsed(), 1);
    EXPECT_FALSE(game().redo()) << "nothing more to redo";

    // A tile locked since its turn was undone is not turned by redo.
    ASSERT_TRUE(game().undo());
    game().toggleLock(7);
    EXPECT_FALSE(game().redo());
    EXPECT_EQ(straight.turns(), 1);
    EXPECT_EQ(game().redoable(), 1) << "the turn waits for the lock to go";
    game().toggleLock(7);

    // A turn of the player's own clears what there was to redo.
    tapStraight();
    EXPECT_EQ(game().redoable(), 0);
    EXPECT_FALSE(game().redo());

    // Redo can win, and after a win there is nothing to redo.
    ASSERT_TRUE(game().undo());
    ASSERT_TRUE(game().redo());
    tapStraight();
    frames(2);
    ASSERT_TRUE(PlayState::isComplete);
    EXPECT_EQ(game().tapsUsed(), 2);
    EXPECT_FALSE(game().undo());
    EXPECT_FALSE(game().redo());
}

TEST_F(PlayTest, RedoCountsAgainstTheMoveLimit) {
    // Two taps win, one move allowed: the redone move ends the game again.
    writeLevel(1, 1, levelJson(1, 1));
    open(1, 0);
    frames(2);
    tapStraight();
    app->advance(1.0);
    ASSERT_TRUE(PlayState::isGameOver);
    game().undoLastMove();
    EXPECT_EQ(PlayState::rotateCount, 1);
    ASSERT_TRUE(game().redo());
    EXPECT_EQ(PlayState::rotateCount, 0);
    app->advance(1.0);
    EXPECT_TRUE(PlayState::isGameOver);
    EXPECT_FALSE(game().redo());
}

TEST_F(PlayTest, ReplayClearsUndoAndLocks) {
    writeLevel(1, 1, levelJson(1));
    open(1, 0);
    frames(2);
    tapStraight();
    ASSERT_TRUE(app->secondaryTapPath("board/cell12"));
    frames(1);
    ASSERT_TRUE(game().isLocked(12));
    ASSERT_TRUE(app->tapPath("hud/replay"));
    frames(2);
    EXPECT_FALSE(game().isLocked(12));
    EXPECT_FALSE(at("marks/pins/pin12").isShown());
    EXPECT_EQ(game().tapsUsed(), 0);
    EXPECT_FALSE(game().undo());
}

TEST_F(PlayTest, LongPressOrRightClickLocksAShortPressTurns) {
    writeLevel(1, 1, spareLevel(9));
    open(1, 0);
    frames(2);
    struct Case {
        double held;
        bool locks;
    };
    // The spare tile on cell 30: a short press turns it, a long one locks
    // it and its release turns nothing, a long one on a locked tile unlocks.
    for (const Case c : {Case{0.1, false}, Case{0.4, false}, Case{0.5, true}, Case{0.5, true}, Case{0.5, true}}) {
        SCOPED_TRACE(c.held);
        const int turns = game().soilList[30]->turns();
        const bool wasLocked = game().isLocked(30);
        press(30, c.held);
        EXPECT_EQ(game().isLocked(30), wasLocked != c.locks);
        EXPECT_EQ(game().soilList[30]->turns() != turns, !c.locks && !wasLocked);
    }
    // Locked: a tap turns nothing, uses no move and knocks softly.
    ASSERT_TRUE(game().isLocked(30));
    EXPECT_TRUE(at("marks/pins/pin30").isShown());
    const int moves = PlayState::rotateCount, turns = game().soilList[30]->turns();
    ASSERT_TRUE(app->tapPath("board/cell30"));
    frames(1);
    EXPECT_EQ(game().soilList[30]->turns(), turns);
    EXPECT_EQ(PlayState::rotateCount, moves);
    EXPECT_EQ(played(GameScript::kLockedSound), 1);
    // A right click unlocks; a water source takes no lock.
    ASSERT_TRUE(app->secondaryTapPath("board/cell30"));
    frames(1);
    EXPECT_FALSE(game().isLocked(30));
    EXPECT_FALSE(at("marks/pins/pin30").isShown());
    ASSERT_TRUE(app->secondaryTapPath("board/cell2"));
    frames(1);
    EXPECT_FALSE(game().isLocked(2));
}

TEST_F(PlayTest, StarAtExactlyTheFewestTapsNotOneMoreNotWithAHintAndItIsKept) {
    struct Case {
        const char* name;
        std::vector<std::string> taps;
        bool hint;
        bool star;
        const char* said;
    };
    const Case cases[] = {
        {"fewest", {"board/cell7", "board/cell7"}, false, true, "2 taps \u2014 the fewest possible"},
        {"one more, one undone", {"board/cell30", "hud/undo", "board/cell7", "board/cell7"}, false, true,
         "2 taps \u2014 the fewest possible"},
        {"one more", {"board/cell30", "board/cell7", "board/cell7"}, false, false,
         "3 taps \u2014 can you do it in 2?"},
        {"with a hint", {"hud/hint", "board/cell7", "board/cell7"}, true, false,
         "2 taps with a hint \u2014 the fewest is 2"},
    };
    // Each case on a level of its own, so each has its own star key.
    int level = 0;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        ++level;
        writeLevel(3, level, spareLevel());
        open(3, level - 1);
        ASSERT_TRUE(fewestKnown());
        EXPECT_EQ(game().fewestTaps(), 2);
        for (const std::string& tap : c.taps) {
            ASSERT_TRUE(app->tapPath(tap));
            frames(1);
            if (tap == "hud/hint") {
                ASSERT_TRUE(hintAnswered());
            }
        }
        frames(2);
        ASSERT_TRUE(PlayState::isComplete);
        EXPECT_EQ(game().hintUsed(), c.hint);
        EXPECT_EQ(store->getInt(SavedKeys::starKey(3, level), 0), c.star ? 1 : 0);
        EXPECT_EQ(at("dialogs/complete/star").isShown(), c.star);
        EXPECT_EQ(text("dialogs/complete/taps"), c.said);
    }
}

// ---------------------------------------------------------------------------
// Level 1-1 teaches the tap.

// The pointer's tile comes from the fewest answer, whichever tile that is:
// the straight on one board, the sprout on the other.
TEST_F(PlayTest, TapLessonPointsAtTheAnswersFirstTileUntilATileIsTapped) {
    using namespace testlevels;
    struct Case {
        const char* name;
        std::string level;
        int answer;     // the one tap of the fewest answer
        int otherTile;  // a tile the player taps instead
    };
    const Case cases[] = {
        {"the straight turns", levelJson(2), 7, 12},
        {"the sprout turns",
         levelText({{2, kEnd, 3, true}, {7, kStraight, 0}, {12, kEnd, 5, false, true}, {30, kStraight, 0}}), 12, 30},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        writeLevel(1, 1, c.level);
        open(1, 0);
        ASSERT_TRUE(fewestKnown());
        frames(1);
        Node& guide = at("marks/tapGuide");
        const Node& tile = at("board/cell" + std::to_string(c.answer));
        EXPECT_EQ(game().tapGuideCell(), c.answer);
        EXPECT_TRUE(guide.isDrawn());
        EXPECT_EQ(guide.position, tile.position);
        EXPECT_TRUE(at("hud/tapLesson").isDrawn());
        EXPECT_EQ(text("hud/tapLesson"), "Tap a tile to turn it");
        // Only pictures: a tap on the tile under it reaches the tile.
        guide.visit([](Node& n) { EXPECT_FALSE(n.button) << n.path(); });
        const Vec3 centre = worldPosition(tile);
        EXPECT_EQ(findTapTarget(app->scene()->root(), centre.x, centre.y), &tile);
        // It beats while it waits: the frames go on.
        EXPECT_EQ(app->idleFor(), 0);

        // A tap on any tile, not only the one it shows, ends the pointer;
        // the words stay until the win.
        ASSERT_TRUE(app->tapPath("board/cell" + std::to_string(c.otherTile)));
        frames(1);
        EXPECT_EQ(game().tapGuideCell(), -1);
        EXPECT_FALSE(guide.isDrawn());
        EXPECT_TRUE(at("hud/tapLesson").isDrawn());
        app->advance(1.0);
        EXPECT_FALSE(guide.isDrawn()) << "it came back";
        guide.visit([](Node& n) { EXPECT_TRUE(n.tweens.empty()) << n.path(); });
    }
    // Won, the words go with the pointer.
    for (int i = 0; i < 5 && !PlayState::isComplete; ++i) {
        ASSERT_TRUE(app->tapPath("board/cell12"));
        frames(2);
    }
    ASSERT_TRUE(PlayState::isComplete);
    EXPECT_FALSE(at("hud/tapLesson").isDrawn());
}

TEST_F(PlayTest, TapLessonOnlyOnTheFirstLevelUntilItIsWon) {
    struct Case {
        const char* name;
        int section, level;
        bool won11;
        bool taught;
    };
    const Case cases[] = {
        {"1-1 not yet won", 1, 0, false, true},
        {"1-1 won before", 1, 0, true, false},
        {"1-2", 1, 1, false, false},
        {"2-1", 2, 0, false, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        makeApp(nullptr);
        if (c.won11) store->setInt(SavedKeys::levelKey(1, 1), 1);
        writeLevel(c.section, c.level + 1, levelJson(2));
        open(c.section, c.level);
        ASSERT_TRUE(fewestKnown());
        frames(1);
        EXPECT_EQ(game().teachesTap(), c.taught);
        EXPECT_EQ(at("marks/tapGuide").isDrawn(), c.taught);
        EXPECT_EQ(at("hud/tapLesson").isDrawn(), c.taught);
        EXPECT_EQ(game().tapGuideCell(), c.taught ? 7 : -1);
    }
    // Won now, opened again: no lesson.
    makeApp(nullptr);
    writeLevel(1, 1, levelJson(2));
    open(1, 0);
    ASSERT_TRUE(fewestKnown());
    tapStraight();
    frames(2);
    ASSERT_TRUE(PlayState::isComplete);
    open(1, 0);
    ASSERT_TRUE(fewestKnown());
    frames(1);
    EXPECT_FALSE(at("marks/tapGuide").isDrawn());
    EXPECT_FALSE(at("hud/tapLesson").isDrawn());
}

// Where the words go, whatever 1-1's board: never over a tile (a turning
// one's corners included), the bottom buttons or the sprouts line.
TEST_F(PlayTest, TapLessonWordsCoverNoTileOnAnyBoard) {
    using namespace testlevels;
    struct Case {
        const char* name;
        std::vector<CellSetup> cells;
        bool underBoard;
    };
    const Case cases[] = {
        {"small, in the middle", {{2, kEnd, 3, true}, {7, kStraight, 1}, {12, kEnd, 0, false, true}}, true},
        {"down to the last row", {{17, kEnd, 3, true}, {22, kStraight, 1}, {27, kStraight, 0}, {32, kEnd, 0, false, true}}, false},
        {"every row", {{0, kEnd, 3, true}, {5, kStraight, 1}, {10, kStraight, 0}, {15, kStraight, 0}, {20, kStraight, 0},
                       {25, kStraight, 0}, {30, kEnd, 0, false, true}, {34, kStraight, 0}}, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        writeLevel(1, 1, levelText(c.cells));
        open(1, 0);
        frames(1);
        const Node& words = at("hud/tapLesson");
        ASSERT_TRUE(words.isDrawn());
        const float y = worldPosition(words).y, half = 0.625f * words.label->size;
        float lowest = kScreenHeight;
        for (const Soil* t : game().soilList) {
            if (!t->node().isDrawn()) continue;
            const float ty = worldPosition(t->node()).y;
            lowest = std::min(lowest, ty);
            EXPECT_GE(std::fabs(ty - y), half + kCellWidth / 2) << t->node().path();
        }
        EXPECT_EQ(y < lowest, c.underBoard);
        EXPECT_GT(y - half, at("hud/undo").position.y + 55);
        EXPECT_LT(y + half, at("hud/sprouts").position.y - 15);
    }
}

TEST_F(PlayTest, TheStarIsFlushedWithTheWinAndReadsBackFromAReopenedStore) {
    const std::string db = (root / "data" / "store.db").string();
    MemoryLog quiet;
    {
        // A store from before stars: level 1 won, no star keys.
        SqliteStore old(db, quiet);
        old.setInt(SavedKeys::levelKey(1, 1), 1);
    }
    writeLevel(1, 2, levelJson(2));
    Services sv;
    sv.files = std::make_unique<DiskFiles>((root / "data").string(), (root / "assets").string());
    sv.store = std::make_unique<SqliteStore>(db, quiet);
    app = std::make_unique<App>(std::move(sv));
    registerPlayScene(*app);
    open(1, 1);
    ASSERT_TRUE(fewestKnown());
    tapStraight();
    frames(2);
    ASSERT_TRUE(PlayState::isComplete);
    // Read while the game still runs: what the win flushed is all there is.
    SqliteStore reopened(db, quiet);
    EXPECT_TRUE(SavedKeys::levelWon(reopened, 1, 1));
    EXPECT_FALSE(SavedKeys::levelStarred(reopened, 1, 1));
    EXPECT_TRUE(SavedKeys::levelWon(reopened, 1, 2));
    EXPECT_TRUE(SavedKeys::levelStarred(reopened, 1, 2));
    app.reset();
}

}  // namespace
}  // namespace tw
