// The game without a pointer: the keyboard map, the focus ring's moves on
// the board, and shipped levels won by keys alone, each key pushed as an
// SDL event through the front-end as a keyboard's would be.

#include <gtest/gtest.h>

#include <algorithm>
#include <deque>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <limits>
#include <map>
#include <string>
#include <vector>

#include <SDL.h>

#include "app/Scenes.h"
#include "board/Hex.h"
#include "board/PlayState.h"
#include "data/Constant.h"
#include "data/SectionState.h"
#include "platform/App.h"
#include "platform/Json.h"
#include "platform/sdl/AppServices.h"
#include "platform/sdl/DriverInput.h"
#include "platform/sdl/DrawMath.h"
#include "platform/sdl/SdlFrontend.h"
#include "platform/sdl/SdlKeys.h"
#include "play/BoardKeys.h"
#include "play/GameScript.h"
#include "ui/KeyFocus.h"
#include "ui/SettingsPanel.h"

namespace tw {
namespace {

namespace fs = std::filesystem;
// Game time handed to the front-end for one step, so the frame counts below read as time: 30
// frames are half a second, 90 are a second and a half.
constexpr double kFrame = 1.0 / 60.0;

// keyFor is called directly here, with no window or event. An expected std::nullopt means the game
// takes no notice of the key, which matters where a modifier changes the answer: Q alone is Side5,
// but Ctrl+Q has to stay with the system. Ctrl+Z is Undo, and adding Shift turns it into Redo.
TEST(KeyMap, EveryKeyOfTheGameHasItsKeys) {
    struct Case {
        SDL_Keycode sym;
        Uint16 mod;
        std::optional<Key> key;
    };
    const Case cases[] = {
        {SDLK_LEFT, 0, Key::Left},        {SDLK_RIGHT, 0, Key::Right},     {SDLK_UP, 0, Key::Up},
        {SDLK_DOWN, 0, Key::Down},        {SDLK_TAB, 0, Key::Next},        {SDLK_TAB, KMOD_LSHIFT, Key::Previous},
        {SDLK_SPACE, 0, Key::Press},      {SDLK_RETURN, 0, Key::Press},    {SDLK_KP_ENTER, 0, Key::Press},
        {SDLK_l, 0, Key::Lock},           {SDLK_h, 0, Key::Hint},          {SDLK_p, 0, Key::Pause},
        {SDLK_z, 0, Key::Undo},           {SDLK_z, KMOD_LCTRL, Key::Undo}, {SDLK_z, KMOD_RGUI, Key::Undo},
        {SDLK_BACKSPACE, 0, Key::Undo},   {SDLK_y, 0, Key::Redo},          {SDLK_y, KMOD_RCTRL, Key::Redo},
        {SDLK_z, KMOD_LCTRL | KMOD_LSHIFT, Key::Redo},
        // Round the hexagon from the top, clockwise.
        {SDLK_w, 0, Key::Side0},          {SDLK_e, 0, Key::Side1},         {SDLK_d, 0, Key::Side2},
        {SDLK_s, 0, Key::Side3},          {SDLK_a, 0, Key::Side4},         {SDLK_q, 0, Key::Side5},
        // The system's shortcuts and keys the game leaves alone.
        {SDLK_q, KMOD_LCTRL, std::nullopt}, {SDLK_l, KMOD_LGUI, std::nullopt}, {SDLK_ESCAPE, 0, std::nullopt},
        {SDLK_x, 0, std::nullopt},
    };
    for (const Case& c : cases) {
        // Several rows share a key, so the trace carries the modifier too; the four rows for Z
        // could not be told apart by name.
        SCOPED_TRACE(std::string(SDL_GetKeyName(c.sym)) + " mod " + std::to_string(c.mod));
        EXPECT_EQ(keyFor(c.sym, c.mod), c.key);
    }
}

// ---------------------------------------------------------------------------
// The ring's moves on the hexagon grid.

using Cells = std::array<bool, kCellCount>;

// Cells that isUnusedCell rejects stay off, so even the fullest board has places where the ring
// must not land.
Cells fullBoard() {
    Cells on{};
    for (int c = 0; c < kCellCount; ++c) on[static_cast<std::size_t>(c)] = !isUnusedCell(c);
    return on;
}

constexpr Key kArrows[] = {Key::Left, Key::Right, Key::Up, Key::Down};
// The index is the side number: kSides[side] is compared with neighbourAcross(c, side), so the
// order here has to follow the sides.
constexpr Key kSides[] = {Key::Side0, Key::Side1, Key::Side2, Key::Side3, Key::Side4, Key::Side5};

// The cells reachable from `from` with `keys`, checking on the way that no
// move leaves the board.
std::vector<bool> reachable(const Cells& on, int from, const std::vector<Key>& keys) {
    // A breadth-first flood from `from`, which must be a valid cell index because it is used
    // unchecked.
    std::vector<bool> seen(kCellCount, false);
    std::deque<int> todo{from};
    seen[static_cast<std::size_t>(from)] = true;
    while (!todo.empty()) {
        const int c = todo.front();
        todo.pop_front();
        for (Key k : keys) {
            const int to = BoardKeys::move(c, k, on);
            // An EXPECT and not an ASSERT, because gtest's ASSERT macros return without a value
            // and this function returns a vector.
            EXPECT_TRUE(to >= 0 && to < kCellCount && on[static_cast<std::size_t>(to)]) << c << " moved off the board";
            // A key that cannot move the ring gives back the cell it stands on. That cell is
            // already marked, so it drops out here and the loop ends once no new cell turns up.
            if (to < 0 || seen[static_cast<std::size_t>(to)]) continue;
            seen[static_cast<std::size_t>(to)] = true;
            todo.push_back(to);
        }
    }
    return seen;
}

// Checked in two parts: the side keys against neighbourAcross for the whole grid, then single
// moves from a table, where the arrows and the edges of the board are pinned by cell number.
TEST(BoardFocus, SidesGoToTheHexagonsNeighboursAndArrowsAlongRowsAndColumns) {
    const Cells on = fullBoard();
    // Inside the board every side key is the neighbour across that side.
    for (int c = 0; c < kCellCount; ++c) {
        if (!on[static_cast<std::size_t>(c)]) continue;
        for (int side = 0; side < 6; ++side) {
            const int n = neighbourAcross(c, side);
            // Sides with no usable cell across them have no neighbour to compare with. The table
            // below covers such stops, for example cell 0 staying at 0 on Side5.
            if (n < 0 || !on[static_cast<std::size_t>(n)]) continue;
            EXPECT_EQ(BoardKeys::move(c, kSides[side], on), n) << "cell " << c << " side " << side;
        }
    }
    struct Case {
        int from;
        Key key;
        int to;
    };
    // Up and Down change the cell number by 5, as in 17 to 12 and 17 to 22, and Left and Right by
    // 1. Where the board ends, the expected cell is the starting one, as with 4 and Right.
    const Case cases[] = {
        {17, Key::Up, 12},    {17, Key::Down, 22},  {17, Key::Left, 16}, {17, Key::Right, 18},
        {16, Key::Right, 17}, {16, Key::Left, 15},  // the row zigzags with the columns
        {0, Key::Up, 0},      {0, Key::Left, 0},    {4, Key::Right, 4},  {30, Key::Down, 30},
        {0, Key::Side5, 0},   {34, Key::Side2, 34},
    };
    for (const Case& c : cases) EXPECT_EQ(BoardKeys::move(c.from, c.key, on), c.to) << c.from << " to " << c.to;
}

// The tiles of a shipped level, as the play screen lays them.
Cells levelCells(const std::string& file) {
    Cells on{};
    std::ifstream in(file);
    const std::string text((std::istreambuf_iterator<char>(in)), {});
    const auto doc = JsonDocument::parse(text);
    // A file that does not parse gives a board with no tiles, which the caller reports through its
    // check for more than one tile.
    if (!doc) return on;
    const JsonNode list = doc->root()["soilList"];
    // Bounded by both sizes: a short list leaves the remaining cells off, and entries beyond the
    // grid are ignored.
    for (std::size_t c = 0; c < list.size() && c < on.size(); ++c) {
        const JsonNode cell = list[c];
        // An end cell counts as a tile even when its soilID is "0".
        on[c] = (cell["soilID"].textOr("0") != "0") || cell["isEnd"].textOr() == "true";
    }
    return on;
}

TEST(BoardFocus, EveryTileReachesEveryTileOnEveryShippedBoard) {
    // Each entry in the levels directory is taken as a board, after the full grid.
    std::vector<std::pair<std::string, Cells>> boards{{"the whole grid", fullBoard()}};
    for (const auto& f : fs::directory_iterator(TARNWELL_LEVELS))
        boards.emplace_back(f.path().filename().string(), levelCells(f.path().string()));
    // Without this an empty levels directory would leave just the full grid to check, and the test
    // would pass having seen no shipped level.
    ASSERT_GT(boards.size(), 100u);
    for (const auto& [name, on] : boards) {
        SCOPED_TRACE(name);
        int tiles = 0;
        for (bool b : on) tiles += b ? 1 : 0;
        // With no tile or a single one, the loops below would have nothing to prove.
        ASSERT_GT(tiles, 1);
        for (int from = 0; from < kCellCount; ++from) {
            if (!on[static_cast<std::size_t>(from)]) continue;
            // The two sets are flooded separately, so a player who uses just the arrows, or just
            // the side keys, can still get to all tiles. Mixing them would hide a tile that one
            // set cannot reach.
            for (const auto& keys : {std::vector<Key>(std::begin(kSides), std::end(kSides)),
                                     std::vector<Key>(std::begin(kArrows), std::end(kArrows))}) {
                // The flood is repeated from each tile because a move need not have a way back:
                // reaching B from A says nothing about reaching A from B.
                const std::vector<bool> seen = reachable(on, from, keys);
                for (int to = 0; to < kCellCount; ++to) {
                    if (on[static_cast<std::size_t>(to)]) {
                        EXPECT_TRUE(seen[static_cast<std::size_t>(to)]) << from << " to " << to;
                    }
                }
            }
        }
    }
}

// ---------------------------------------------------------------------------
// Shipped levels won by keys.

struct KeyGame {
    FrontendOptions fo;
    // The app's services are assembled from the front-end, so it is declared before the app:
    // members are destroyed in reverse order, and the app goes first.
    std::unique_ptr<SdlFrontend> frontend;
    std::unique_ptr<App> app;
    explicit KeyGame(bool reducedMotion = false) {
        fo.headless = true;
        fo.width = 360;
        fo.height = 640;
        fo.artDir = std::string(TARNWELL_SOURCE_ASSETS) + "/art";
        fo.fontPath = SdlRenderer::findFont(TARNWELL_SOURCE_ASSETS);
        frontend = std::make_unique<SdlFrontend>(fo);
        ServiceOptions so;
        so.assets = TARNWELL_SOURCE_ASSETS;
        so.dataDir = fs::temp_directory_path().string();
        so.quietLog = true;
        app = std::make_unique<App>(assembleServices(*frontend, so).services);
        // Stored before the scenes are registered; the tests expect reducedMotion() to hold as
        // soon as the constructor is done.
        if (reducedMotion) app->store().setInt(SavedKeys::REDUCED_MOTION, 1);
        registerGameScenes(*app);
        // The lambda keeps `this`, so a KeyGame has to stay where it was built. Back has its own
        // hook because the key map has no entry for Escape.
        frontend->onBack = [this] { goBack(*app); };
        // A static flag shared by all games in the process. Without the reset, an earlier test's
        // keys would leave the ring showing before this game's first key.
        KeyFocus::keyboardInUse = false;
    }
    // Section and level are static and have to be set before the scene opens. Levels count from 1
    // here but from 0 in PlayState, so openLevel(4, 30) stores 29.
    void openLevel(int section, int level) {
        SectionState::sectionID = section;
        PlayState::selectedLevel = level - 1;
        app->openScene("PlayScene");
    }
    void frames(int n) {
        for (int i = 0; i < n; ++i) frontend->step(*app, kFrame);
    }
    /// Presses `name` as the keyboard would, and gives the game two frames.
    void key(const std::string& name) {
        // A failed ASSERT leaves key() but not the test that called it, so the name is printed to
        // show which press was refused.
        ASSERT_TRUE(pushKey(name)) << name;
        frames(2);
    }
    // Looked up again at each call, so it follows scene changes. It needs the play scene open,
    // since the result is dereferenced unchecked; the same holds for board().
    GameScript& game() { return *findComponent<GameScript>(app->scene()->root()); }
    BoardKeys& board() { return *findComponent<BoardKeys>(app->scene()->root()); }
    Node* node(const std::string& path) { return app->scene()->root().findPath(path); }
    /// The path of the button with the focus, "" when none.
    std::string focused() {
        Node* n = app->scene()->root().getComponent<KeyFocus>()->focused();
        if (!n) return "";
        const std::string full = n->path();
        // Drops the root's name, so a path "root/menu/play" becomes "menu/play". With no slash,
        // find gives npos, and npos + 1 wraps to 0, which keeps the whole string.
        return full.substr(full.find('/') + 1);
    }
    /// Tabs on until `path` has the focus; false if it never does.
    bool tabTo(const std::string& path) {
        // The limit of 20 ends the search when the path is not among the stops. If it already has
        // the focus, no key is pressed.
        for (int i = 0; i < 20 && focused() != path; ++i) key("tab");
        return focused() == path;
    }
};

// The keys that take the ring from one cell to another, fewest first.
std::vector<Key> keysBetween(const Cells& on, int from, int to) {
    // For each cell found, the cell it was reached from and the key that led there. The start's -1
    // is a filler that the walk back does not read. Searching breadth first makes the first way
    // found one of the shortest.
    std::map<int, std::pair<int, Key>> came{{from, {-1, Key::Up}}};
    std::deque<int> todo{from};
    while (!todo.empty() && !came.count(to)) {
        const int c = todo.front();
        todo.pop_front();
        for (Key k : {Key::Left, Key::Right, Key::Up, Key::Down, Key::Side0, Key::Side1, Key::Side2, Key::Side3,
                      Key::Side4, Key::Side5}) {
            const int n = BoardKeys::move(c, k, on);
            if (came.count(n)) continue;
            came[n] = {c, k};
            todo.push_back(n);
        }
    }
    std::vector<Key> keys;
    // Walks back from the goal, putting each key in front. From 17 to 12, came[12] is {17, Up}, so
    // the list is just Up. The list is empty when the two cells are the same and also when the
    // goal was not reached, so the caller checks the ring's cell afterwards.
    for (int c = to; c != from && came.count(c); c = came[c].first) keys.insert(keys.begin(), came[c].second);
    return keys;
}

// The names pushKey is given, with letters matching the KeyMap table. The default stands for
// Side5, so the function suits just the ten keys keysBetween uses.
const char* keyName(Key k) {
    switch (k) {
    case Key::Left: return "left";
    case Key::Right: return "right";
    case Key::Up: return "up";
    case Key::Down: return "down";
    case Key::Side0: return "w";
    case Key::Side1: return "e";
    case Key::Side2: return "d";
    case Key::Side3: return "s";
    case Key::Side4: return "a";
    default: return "q";
    }
}

TEST(KeyboardPlay, ShippedLevelsAreWonByKeysAlone) {
    // Level 30 is in the list to take the branch for a section's last level; the others go on to a
    // next level.
    const std::pair<int, int> levels[] = {{1, 1}, {1, 19}, {3, 1}, {4, 30}};
    for (const auto& [section, level] : levels) {
        SCOPED_TRACE(std::to_string(section) + "-" + std::to_string(level));
        KeyGame g;
        g.openLevel(section, level);
        // The answer is awaited over frames, for up to 600 of them or ten seconds of game time.
        // The ASSERT after the loop tells a timeout from success.
        for (int i = 0; i < 600 && !g.game().fewestTapsKnown(); ++i) g.frames(1);
        ASSERT_TRUE(g.game().fewestTapsKnown());
        // The first key shows the ring; Enter then answers a tutorial or a
        // notice, and the ring goes to the board.
        g.key("tab");
        // More than one dialog may come up in a row, so up to four are answered, each given half a
        // second to go away.
        for (int i = 0; i < 4 && g.game().dialogUp(); ++i) {
            g.key("return");
            g.frames(30);
        }
        ASSERT_FALSE(g.game().dialogUp());
        ASSERT_TRUE(g.app->scene()->root().findPath("marks/focus")->isDrawn()) << "the ring is on the board";
        for (int cell : g.game().fewestAnswer()) {
            // The way is worked out from where the ring stands now, over the cells the board
            // itself reports, so the previous tile's position carries on into the next. If the
            // ring is already there, no move key is pressed.
            for (Key k : keysBetween(g.board().onBoard(), g.board().cell(), cell)) g.key(keyName(k));
            ASSERT_EQ(g.board().cell(), cell);
            g.key("space");
        }
        // Gives the win a second and a half to play out before the completion dialog is checked.
        g.frames(90);
        EXPECT_TRUE(PlayState::isComplete);
        EXPECT_EQ(g.game().tapsUsed(), g.game().fewestTaps());
        EXPECT_TRUE(g.app->scene()->root().findPath("dialogs/complete")->isDrawn());
        // The completion dialog's way on is pressed from the keyboard too.
        g.key("return");
        g.frames(3);
        if (level < 30) {
            // selectedLevel counts from 0, so the level after number 19 has index 19, the same
            // number as the level just won.
            EXPECT_EQ(PlayState::selectedLevel, level) << "the next level opened";
        } else {
            EXPECT_NE(g.app->scene()->name(), "PlayScene") << "past the section's last level";
        }
    }
}

TEST(KeyboardPlay, MenusDialogsAndSettingsAnswerTheKeys) {
    KeyGame g;
    g.app->openScene("MenuScene");
    g.frames(30);
    // A fresh install shows the terms first: the one button there.
    g.key("tab");
    EXPECT_EQ(g.focused(), "terms/accept");
    EXPECT_TRUE(g.node("keyFocus")->isDrawn()) << "the first key shows the ring";
    // The link in the terms' text is a stop too, and Enter opens it.
    g.key("shift+tab");
    EXPECT_EQ(g.focused(), "terms/scroll/content/text/link");
    g.key("return");
    // The cast gives null if the services hold another kind of browser. The recording one lists
    // what was opened, so the link can be checked without leaving the test.
    auto* browser = dynamic_cast<RecordingBrowser*>(&g.app->browser());
    ASSERT_NE(browser, nullptr);
    EXPECT_EQ(browser->opened.size(), 1u);
    g.key("tab");
    EXPECT_EQ(g.focused(), "terms/accept");
    g.key("return");
    g.frames(30);
    EXPECT_EQ(SavedKeys::termsAccepted(g.app->store()), 1);
    EXPECT_EQ(g.focused(), "menu/play") << "then the biggest button";
    ASSERT_TRUE(g.tabTo("menu/settings"));
    g.key("return");
    g.frames(30);
    ASSERT_EQ(g.app->scene()->name(), "SettingsScene");
    Store& store = g.app->store();
    // The rows from the top, each stepping its setting.
    EXPECT_EQ(g.focused(), "settings/sound");
    g.key("space");
    // The fallback of -1 differs from both settings, so a value that was not stored fails the
    // check and is not taken for Off.
    EXPECT_EQ(store.getInt(SavedKeys::SOUND_ON, -1), 0);
    EXPECT_EQ(g.node("settings/sound/caption")->label->text, "Sound: Off");
    g.key("down");
    g.key("return");
    EXPECT_EQ(store.getInt(SavedKeys::REDUCED_MOTION, -1), 1);
    EXPECT_TRUE(g.app->reducedMotion());
    EXPECT_EQ(g.node("settings/motion/caption")->label->text, "Reduced motion: On");
    g.key("down");
    // The theme row moves one step for each press, and high contrast is two presses on from where
    // a fresh store starts.
    g.key("return");
    g.key("return");
    EXPECT_EQ(SavedKeys::theme(store), SavedKeys::kThemeHighContrast);
    EXPECT_EQ(g.node("settings/theme/caption")->label->text, "Theme: High contrast");
    g.key("escape");
    g.frames(30);
    EXPECT_EQ(g.app->scene()->name(), "MenuScene");

    // The play screen: P pauses, the settings open from the pause dialog
    // and close back to it, P plays on.
    g.openLevel(1, 2);
    g.frames(10);
    g.key("p");
    ASSERT_TRUE(g.node("dialogs/pause")->isDrawn());
    EXPECT_EQ(g.focused(), "dialogs/pause/resume");
    ASSERT_TRUE(g.tabTo("dialogs/pause/settings"));
    g.key("return");
    ASSERT_TRUE(g.node("dialogs/settings")->isDrawn());
    EXPECT_EQ(g.focused(), "dialogs/settings/settings/sound");
    g.key("return");
    // Sound was switched off from the settings scene earlier in this test, so one press here
    // brings it back to 1. The steps depend on their order.
    EXPECT_EQ(store.getInt(SavedKeys::SOUND_ON, -1), 1);
    g.key("escape");
    EXPECT_FALSE(g.node("dialogs/settings")->isDrawn());
    EXPECT_EQ(g.node("hud/sound")->sprite->name, "buuton-sound-1") << "the screen's switch shows it";
    EXPECT_TRUE(g.node("dialogs/pause")->isDrawn());
    g.key("p");
    EXPECT_FALSE(g.node("dialogs/pause")->isDrawn());
    EXPECT_TRUE(g.node("marks/focus")->isDrawn()) << "the focus is back on the board";

    // A tap puts the keyboard away until the next key.
    Node& tile = *g.node("board/cell" + std::to_string(g.board().cell()));
    // The tap goes straight to the app and not through SDL, with the tile passed as the node that
    // was hit.
    g.app->pointerPressed(tile.position.x, tile.position.y, &tile);
    g.frames(1);
    EXPECT_FALSE(g.node("marks/focus")->isDrawn());
    EXPECT_FALSE(KeyFocus::keyboardInUse);
}

TEST(ReducedMotion, AStillBoardAsksForNoFramesAndTurnsAndDialogsComeAtOnce) {
    // The contrast case: the same level without reduced motion must keep asking for frames, or the
    // idle check below would prove nothing.
    KeyGame moving;
    moving.openLevel(4, 30);
    moving.frames(120);
    ASSERT_EQ(moving.app->idleFor(), 0) << "the level's pumps and purifiers turn";

    // Both games are alive from here and share the static section and play state, so `moving` is
    // not stepped again.
    KeyGame g(true);
    ASSERT_TRUE(g.app->reducedMotion());
    g.openLevel(4, 30);
    g.frames(120);
    // Infinity means no frame is due until something happens, where 0 above means the next one is
    // wanted at once.
    EXPECT_EQ(g.app->idleFor(), std::numeric_limits<double>::infinity());
    // The steps go on for another second but the count of drawn frames must stay the same, which
    // shows that the front-end acts on idleFor.
    const std::uint64_t drawn = g.frontend->framesDrawn();
    g.frames(60);
    EXPECT_EQ(g.frontend->framesDrawn(), drawn) << "nothing on screen changes";
    // A running pump stands still, turned from its rest so it shows it runs.
    int still = 0;
    g.app->scene()->root().visit([&](Node& n) {
        if (n.spin && n.spin->enabled && n.isDrawn()) {
            EXPECT_NE(n.rotation, 0) << n.path();
            ++still;
        }
    });
    // Guards against a level with no running pump in view, where the check inside the visit would
    // not run at all.
    EXPECT_GT(still, 0);

    g.key("tab");
    const int cell = g.board().cell();
    Node& tile = *g.node("board/cell" + std::to_string(cell));
    g.key("space");
    EXPECT_TRUE(tile.tweens.empty()) << "the turn is instant";
    // One turn is 60 degrees and clockwise is negative, so a tile with turns() at 2 must stand at
    // exactly -120 right after the key.
    EXPECT_EQ(tile.rotation, -60.0f * static_cast<float>(g.game().soilList[static_cast<std::size_t>(cell)]->turns()));
    g.key("p");
    Node& pause = *g.node("dialogs/pause");
    EXPECT_TRUE(pause.isDrawn());
    EXPECT_TRUE(pause.tweens.empty()) << "the dialog does not grow";
    EXPECT_EQ(pause.scale, (Vec3{1, 1, 1}));
    g.frames(5);
    // After the turn and the dialog the game has to come to rest again, not just when the level
    // opens.
    EXPECT_EQ(g.app->idleFor(), std::numeric_limits<double>::infinity());
}

TEST(ReducedMotion, TheWinsBloomIsAFade) {
    KeyGame g(true);
    g.openLevel(1, 1);
    for (int i = 0; i < 600 && !g.game().fewestTapsKnown(); ++i) g.frames(1);
    // The level is won by a single tap, so tapping the front of the answer is enough to complete
    // it.
    ASSERT_EQ(g.game().fewestAnswer().size(), 1u);
    g.game().tapCell(g.game().fewestAnswer().front());
    g.frames(2);
    ASSERT_TRUE(PlayState::isComplete);
    int fading = 0;
    g.app->scene()->root().visit([&](Node& n) {
        if (n.name() != "bloom" || !n.isDrawn()) return;
        EXPECT_EQ(n.scale, (Vec3{1, 1, 1})) << "the leaves stand open";
        for (const Tween& t : n.tweens) fading += t.property == Tween::Property::Opacity ? 1 : 0;
    });
    // Summed over all the blooms in view: exactly one opacity tween may be running, so a missing
    // fade and a doubled one both fail.
    EXPECT_EQ(fading, 1);
    // Hidden nodes are looked at too, unlike in the visit above, so a growing tween waiting on an
    // undrawn node is also caught.
    g.app->scene()->root().visit([&](Node& n) {
        if (n.name() != "fresh" && n.name() != "bloom") return;
        const bool grows = std::any_of(n.tweens.begin(), n.tweens.end(),
                                       [](const Tween& t) { return t.property == Tween::Property::Scale; });
        EXPECT_FALSE(grows) << n.path();
    });
    // A second is enough for the fade to finish, after which the bloom must be fully opaque.
    g.frames(60);
    g.app->scene()->root().visit([&](Node& n) {
        if (n.name() != "bloom" || !n.isDrawn()) return;
        EXPECT_EQ(n.sprite->tint.a, 1.0f);
    });
}

TEST(ReducedMotion, FollowsTheSystemsWishUntilThePlayerChooses) {
    Services sv;
    // The last argument is the system's wish for less motion. No setting has been stored yet, so
    // the wish alone decides at first.
    sv.screen = std::make_unique<FixedScreen>(720, 1280, true);
    sv.log = std::make_unique<MemoryLog>();
    App app(std::move(sv));
    registerGameScenes(app);
    EXPECT_TRUE(app.reducedMotion()) << "the page asks for less motion";
    app.openScene("SettingsScene");
    app.frame(kFrame);
    EXPECT_EQ(app.scene()->root().findPath("settings/motion/caption")->label->text, "Reduced motion: On");
    // The row shows On because of the system's wish, so the first tap turns it off and stores 0 as
    // the player's choice.
    ASSERT_TRUE(app.tapPath("settings/motion"));
    app.frame(kFrame);
    EXPECT_FALSE(app.reducedMotion());
    // A fallback of -1 keeps "nothing chosen" apart from a chosen 0, the difference that decides
    // whether the system's wish counts.
    EXPECT_EQ(app.store().getInt(SavedKeys::REDUCED_MOTION, -1), 0) << "the player's choice outweighs the wish";
    // Applying the setting again must read the stored 0 and not fall back to the screen's wish,
    // which is still on.
    applyMotionSetting(app);
    EXPECT_FALSE(app.reducedMotion());
}

}  // namespace
}  // namespace tw
