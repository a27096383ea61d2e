// The play screen as the web page's mirror reads it to a screen reader:
// the cells' words against the board's state, the board in rows, what a
// dialog's shade hides, and the news spoken after turns, at the counters'
// thresholds, on the win and on the loss. Headless, on small fixture levels.
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <string>
#include <utility>
#include <vector>

#include "data/SectionState.h"
#include "platform/App.h"
#include "play/GameScript.h"
#include "play/MirrorFeed.h"
#include "play/PlayScene.h"
#include "support/TempDir.h"
#include "support/TestLevels.h"

namespace tw {
namespace {

namespace fs = std::filesystem;
using namespace testlevels;
constexpr float kFrame = 1.0f / 60.0f;

// A source on cell 2 facing down, a straight tile on cell 7 a tap away
// from linking it to the sprout on cell 12 (two with `straightTurns` 1),
// and beside them tiles of other kinds that take no part.
std::string board(int straightTurns, int turn = 0, int time = 0, int middle = kStraight) {
    return levelText({{2, {.soilID = kEnd, .rotation = 3, .hasWater = true}},
                      {7, {.soilID = middle, .rotation = straightTurns}},
                      {12, {.soilID = kEnd, .isEnd = true}},
                      {16, {.soilID = kSharp, .hasPolution = true, .polutionID = 2}},
                      {18, {.soilID = kStar, .hasPurifier = true, .purifierID = 5}},
                      {20, {.soilID = kStone}}},
                     turn, {}, time);
}

class MirrorTest : public ::testing::Test {
protected:
    MirrorTest() {
        fs::create_directories(root / "data");
        fs::create_directories(root / "assets" / "Level");
        Services sv;
        sv.files = std::make_unique<DiskFiles>((root / "data").string(), (root / "assets").string());
        sv.store = std::make_unique<MemoryStore>();
        sv.log = std::make_unique<MemoryLog>();
        app = std::make_unique<App>(std::move(sv));
        registerPlayScene(*app);
        for (const char* other : {"LevelScene", "MenuScene", "EditorScene"})
            app->scenes().registerScene(other, [](Scene&) {});
        SectionState::checkLevelOnlineTime = 0;
    }
    ~MirrorTest() override { app.reset(); }

    /// Opens the play screen on `text` as level 1-2 (no lesson, no notice)
    /// and takes the feed's first look.
    void open(const std::string& text) {
        std::ofstream(root / "assets" / "Level" / levelName(1, 2)) << text;
        SectionState::sectionID = 1;
        PlayState::selectedLevel = 1;
        app->openScene("PlayScene");
        frames(2);
        feed.look(*app);
    }
    GameScript& game() { return *findComponent<GameScript>(app->scene()->root()); }
    void frames(int n) {
        for (int i = 0; i < n; ++i) app->frame(kFrame);
    }
    /// Taps a cell, lets the frame run and says what the feed heard.
    MirrorFeed::Update tap(int cell) {
        EXPECT_TRUE(app->tapPath("board/cell" + std::to_string(cell)));
        frames(1);
        return feed.look(*app);
    }
    /// The labels of the mirror's board, row by row.
    std::vector<std::vector<std::string>> rows() const {
        std::vector<MirrorCell> cells = feed.view().cells;
        std::sort(cells.begin(), cells.end(), [](const MirrorCell& a, const MirrorCell& b) {
            return std::make_pair(a.row, a.column) < std::make_pair(b.row, b.column);
        });
        std::vector<std::vector<std::string>> out;
        for (const MirrorCell& c : cells) {
            if (out.size() < static_cast<std::size_t>(c.row)) out.resize(static_cast<std::size_t>(c.row));
            out[static_cast<std::size_t>(c.row - 1)].push_back(c.path + " " + c.label);
        }
        return out;
    }
    std::vector<std::string> buttons() const {
        std::vector<std::string> out;
        for (const MirrorButton& b : feed.view().buttons) out.push_back(b.path + " " + b.label);
        return out;
    }

    testing_support::TempDir temp{"mirror"};
    fs::path root = temp.path();
    std::unique_ptr<App> app;
    MirrorFeed feed;
};

TEST_F(MirrorTest, CellsSayTheirKindSidesWaterAndLockInBoardRows) {
    open(board(1));
    game().toggleLock(16);
    frames(1);
    feed.look(*app);
    const std::vector<std::vector<std::string>> want = {
        {"board/cell2 Row 1, column 3: water source, open down, clean water, fixed"},
        {"board/cell7 Row 2, column 3: straight, open upper right and lower left, dry"},
        {"board/cell12 Row 3, column 3: sprout, open up, dry"},
        {"board/cell16 Row 4, column 2: sharp bend with a red pump, open up and upper right, dry, locked",
         "board/cell18 Row 4, column 4: three-way star with a water purifier, open up, lower right and lower left, dry"},
        {"board/cell20 Row 5, column 1: stone"},
    };
    EXPECT_EQ(rows(), want);
    // The screen's own buttons beside the board, each with a name.
    const std::vector<std::string> hud = buttons();
    for (const char* b : {"hud/pause Pause", "hud/sound Sound, on", "hud/undo Undo", "hud/hint Hint"})
        EXPECT_NE(std::find(hud.begin(), hud.end(), b), hud.end()) << b;
    EXPECT_EQ(feed.view().title, "Level 1 - 2");
}

TEST_F(MirrorTest, TurnsAndWaterAreSpokenPolitelyAndTheWinUrgently) {
    open(board(1));
    MirrorFeed::Update first = tap(7);
    EXPECT_EQ(first.news.polite, (std::vector<std::string>{"Row 2, column 3: straight, open lower right and upper left, dry"}));
    ASSERT_TRUE(first.view);  // the turned cell's words changed
    MirrorFeed::Update second = tap(7);
    EXPECT_EQ(second.news.polite, (std::vector<std::string>{"Row 2, column 3: straight, open up and down, clean water",
                                                            "Clean water reaches 1 of 1 sprout"}));
    EXPECT_EQ(second.news.urgent, "");
    // The completion dialog follows the bloom: spoken at once, and its
    // shade leaves only its own buttons.
    std::string urgent;
    for (int i = 0; i < 120 && urgent.empty(); ++i) {
        frames(1);
        urgent = feed.look(*app).news.urgent;
    }
    EXPECT_EQ(urgent.rfind("Level complete!", 0), 0u) << urgent;
    EXPECT_TRUE(feed.view().cells.empty());
    for (const MirrorButton& b : feed.view().buttons) EXPECT_EQ(b.path.rfind("dialogs/complete/", 0), 0u) << b.path;
    // Nothing changes, nothing is handed out again.
    frames(1);
    EXPECT_FALSE(feed.look(*app).view);
}

TEST_F(MirrorTest, TheHintAndItsRefusalAreSpoken) {
    struct Case {
        int middle;
        std::string heard;
    };
    const Case cases[] = {
        {kStraight, "Hint: Row 2, column 3: straight, open upper right and lower left, dry, hinted"},
        {kSharp, GameScript::kNoWayText},
    };
    for (const Case& c : cases) {
        open(board(1, 0, 0, c.middle));
        game().askHint();
        std::vector<std::string> heard;
        for (int i = 0; i < 120 && heard.empty(); ++i) {
            frames(1);
            heard = feed.look(*app).news.polite;
        }
        EXPECT_EQ(heard, std::vector<std::string>{c.heard});
    }
}

TEST_F(MirrorTest, MovesAndSecondsAreSpokenAtThresholdsAndTheLossUrgently) {
    // A sharp bend never links the source to the sprout: every tap is spent.
    open(board(0, 3, 0, kSharp));
    EXPECT_EQ(tap(7).news.polite, (std::vector<std::string>{
                                      "Row 2, column 3: sharp bend, open upper right and lower right, dry",
                                      "2 moves left"}));
    EXPECT_EQ(tap(7).news.polite.back(), "1 move left");
    MirrorFeed::Update last = tap(7);
    std::string urgent = last.news.urgent;
    for (int i = 0; i < 30 && urgent.empty(); ++i) {
        frames(1);
        urgent = feed.look(*app).news.urgent;
    }
    EXPECT_EQ(urgent, game().dialogGameOver->find("title")->label->text);
    EXPECT_FALSE(urgent.empty());

    open(board(0, 0, 11, kSharp));
    std::vector<std::string> heard;
    for (int i = 0; i < 4 * 60; ++i) {
        frames(1);
        for (const std::string& s : feed.look(*app).news.polite) heard.push_back(s);
    }
    EXPECT_EQ(heard, (std::vector<std::string>{"10 seconds left"}));
}

}  // namespace
}  // namespace tw
