// The level editor's screen: opened from the menu, a level built by taps
// on the board with the palette, its verdict arriving from the worker, the
// other click clearing a cell, undo, the draft kept for the next visit, and
// the back button home.

#include <gtest/gtest.h>

#include <sys/stat.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <thread>

#include "data/Constant.h"
#include "design/Drafts.h"
#include "design/LevelCode.h"
#include "platform/Files.h"
#include "platform/Share.h"
#include "screens/EditorScene.h"
#include "screens/EditorScript.h"
#include "screens/ScreensFixture.h"
#include "ui/ToastMessage.h"

namespace tw::testing {
namespace {

// A memory store that counts its writes, so a test sees that nothing at
// all was written.
class CountingStore final : public Store {
public:
    int getInt(const std::string& key, int fallback) override { return inner_.getInt(key, fallback); }
    void setInt(const std::string& key, int value) override { ++writes, inner_.setInt(key, value); }
    std::string getString(const std::string& key, const std::string& fallback) override {
        return inner_.getString(key, fallback);
    }
    void setString(const std::string& key, const std::string& value) override { ++writes, inner_.setString(key, value); }
    bool flush() override { return ++writes, true; }
    int writes = 0;

private:
    MemoryStore inner_;
};

class EditorScreenTest : public ScreensFixture {
public:
    EditorScreenTest() {
        makeApp();
        registerEditorScene(*app);
    }

    EditorScript& script() { return *findComponent<EditorScript>(app->scene()->root()); }
    RecordingLevelFiles& files() { return static_cast<RecordingLevelFiles&>(app->levelFiles()); }
    std::string toast() { return text("toast/msg"); }

    /// A spring over a straight over a sprout, turned once off its win.
    void buildSmallLevel() {
        tap("palette/item10");
        for (int k = 0; k < 4; ++k) tap("editor/board/cell1");
        tap("palette/item0");
        tap("editor/board/cell6");
        tap("editor/board/cell6");
        tap("palette/item11");
        tap("editor/board/cell11");
    }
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

// A level exported from My levels comes back the same as a new draft,
// and the editor takes a file dropped on the window as one picked.
TEST_F(EditorScreenTest, ExportedLevelsImportAsTheyWere) {
    open("EditorScene");
    app->frame(kFrame);
    buildSmallLevel();
    tap("controls/suggest");
    const design::LevelDoc made = script().editor().level();
    tap("controls/levels");
    tap("levels/row0/export");
    ASSERT_EQ(files().saved.size(), 1u);
    EXPECT_EQ(files().saved[0].stem, "tarnwell-level-1");
    EXPECT_EQ(files().saved[0].text, design::levelText(made));
    EXPECT_EQ(toast(), "Saved tarnwell-level-1.json");

    files().next = HandedFile{"tarnwell-level-1.json", files().saved[0].text, ""};
    tap("levels/import");
    EXPECT_EQ(files().picks, 1);
    EXPECT_FALSE(at("levels").isShown());
    EXPECT_EQ(script().draft(), 1);
    EXPECT_EQ(design::levelText(script().editor().level()), design::levelText(made));
    EXPECT_EQ(toast(), "Imported tarnwell-level-1.json as level 2");

    const std::string path = (root / "dropped.json").string();
    std::ofstream(path) << files().saved[0].text;
    app->handFile(readHandedFile(path));
    app->frame(kFrame);
    EXPECT_EQ(script().draft(), 2);
    EXPECT_EQ(design::Drafts(*store).count(), 3);
    EXPECT_EQ(design::levelText(*design::Drafts(*store).load(2)), design::levelText(made));
}

// Every bad file, dropped or picked, gets a message naming the problem
// and writes nothing: no draft, no change to the level open.
TEST_F(EditorScreenTest, BadFilesChangeNothingAndSayWhy) {
    auto counting = std::make_unique<CountingStore>();
    CountingStore& counted = *counting;
    makeApp(std::move(counting));
    registerEditorScene(*app);
    open("EditorScene");
    app->frame(kFrame);
    buildSmallLevel();
    awaitVerdict();
    const std::string before = design::levelText(script().editor().level());
    const std::string good = before;
    // `from` replaced by `to` in the spring's cell, cell 1.
    auto cell = [&](const std::string& from, const std::string& to) {
        std::string doc = good;
        doc.replace(doc.find(from, doc.find("\"soilID\": 12")), from.size(), to);
        return doc;
    };
    auto put = [&](const std::string& text) { return [text](const std::string& p) { std::ofstream(p) << text; }; };
    struct Bad {
        const char* name;
        std::function<void(const std::string& path)> make;
        std::string message;  // after "Not imported: <name>: "
    };
    const std::vector<Bad> bad = {
        {"missing.json", [](const std::string&) {}, "cannot be read"},
        {"folder.json", [](const std::string& p) { fs::create_directory(p); }, "is not a regular file"},
        {"fifo.json", [](const std::string& p) { ASSERT_EQ(mkfifo(p.c_str(), 0644), 0); }, "is not a regular file"},
        {"huge.json",
         [&](const std::string& p) {
             std::ofstream(p) << good;
             fs::resize_file(p, 1ull << 30);
         },
         "is larger than 1048576 bytes"},
        {"empty.json", put(""), "empty document"},
        {"page.json", put("<html>404 Not Found</html>"), "not JSON"},
        {"broken.json", put(good.substr(0, good.size() / 2)), "not JSON"},
        {"array.json", put("[1, 2]"), "not a JSON object"},
        {"deep.json", put(std::string(100000, '[') + std::string(100000, ']')), "nested deeper than 64 levels"},
        {"nul.json", put(std::string("{\"turn\": 3\0}", 13)), ""},
        {"no-cells.json", put("{\"turn\": 3}"), "\"soilList\" is missing"},
        {"few-cells.json", put("{\"soilList\": []}"), "\"soilList\" has 0 cells, not 35"},
        {"rotation.json", put(cell("\"rotation\": 3", "\"rotation\": \"x\"")), "cell 1: \"rotation\" is not an integer"},
        {"half.json", put(cell("\"rotation\": 3", "\"rotation\": 1.5")), "cell 1: \"rotation\" is not an integer"},
        {"water.json", put(cell("\"hasWater\": true", "\"hasWater\": {}")), "cell 1: \"hasWater\" is not true or false"},
        {"tile.json", put(cell("\"soilID\": 12", "\"soilID\": 40")), "cell 1: \"soilID\" 40 names no tile"},
        {"turn.json", put("{\"turn\": \"soon\"," + good.substr(1)), "\"turn\" is not an integer"},
    };
    const int drafts = design::Drafts(*store).count();
    for (const Bad& b : bad) {
        SCOPED_TRACE(b.name);
        const std::string path = (root / b.name).string();
        b.make(path);
        const int writes = counted.writes;
        app->handFile(readHandedFile(path));
        app->frame(kFrame);
        const std::string said = "Not imported: " + std::string(b.name) + ": ";
        EXPECT_EQ(toast().substr(0, said.size()), said);
        EXPECT_NE(toast().find(b.message), std::string::npos) << toast();
        EXPECT_EQ(counted.writes, writes);
        EXPECT_EQ(design::Drafts(*store).count(), drafts);
        EXPECT_EQ(design::levelText(script().editor().level()), before);
        at("toast").getComponent<ToastMessage>()->closeToast();
    }
    // The desktop's Import with no export in its folder says so, and the
    // page's picker that never hands a file in changes nothing either.
    files().next = HandedFile{"", "", "no level file in ~/Documents: drop one on the window"};
    tap("controls/levels");
    const int writes = counted.writes;
    tap("levels/import");
    EXPECT_EQ(toast(), "Not imported: no level file in ~/Documents: drop one on the window");
    tap("levels/import");
    EXPECT_EQ(counted.writes, writes);
}

// My levels lists the drafts with their figures; one opens, one is
// deleted only once the maker says so, and a new one starts empty.
TEST_F(EditorScreenTest, MyLevelsOpensAndDeletesDrafts) {
    open("EditorScene");
    app->frame(kFrame);
    buildSmallLevel();
    awaitVerdict();
    const std::string first = design::levelText(script().editor().level());
    tap("controls/levels");
    EXPECT_EQ(text("levels/row0/name"), "Level 1 (open)");
    EXPECT_EQ(text("levels/row0/figures"), "2 taps, insight " + std::to_string(script().verdictNow()->grade.insight) +
                                               ", not won");
    EXPECT_FALSE(at("levels/row1").isShown());
    tap("levels/new");
    EXPECT_FALSE(at("levels").isShown());
    EXPECT_EQ(script().draft(), 1);
    EXPECT_EQ(script().editor().level().cells[1].soilID, 0);
    awaitVerdict();
    design::Drafts(*store).markWon(0);
    tap("controls/levels");
    EXPECT_EQ(text("levels/row0/figures").substr(text("levels/row0/figures").size() - 5), ", won");
    EXPECT_EQ(text("levels/row1/figures"), "cannot be won yet, not won");

    // Deleting asks; Keep (or back) keeps the draft.
    tap("levels/row0/delete");
    EXPECT_EQ(text("confirm/question"), "Delete level 1?");
    tap("confirm/keep");
    EXPECT_EQ(design::Drafts(*store).count(), 2);
    tap("levels/row0/delete");
    tap("confirm/delete");
    EXPECT_EQ(design::Drafts(*store).count(), 1);
    EXPECT_EQ(script().draft(), 0);  // the open draft moved down a number
    EXPECT_EQ(text("levels/row0/name"), "Level 1 (open)");
    tap("levels/row0/delete");
    tap("confirm/delete");
    // With the last one gone the editor starts a new draft.
    EXPECT_EQ(design::Drafts(*store).count(), 1);
    EXPECT_EQ(text("levels/row0/figures").substr(0, 15), "not checked yet");

    // Pages of six: the seventh draft is on the next page.
    for (int k = 0; k < 6; ++k) design::Drafts(*store).create(design::importLevel(first, nullptr).value());
    tap("levels/close");
    tap("controls/levels");
    EXPECT_TRUE(at("levels/next").isShown());
    EXPECT_FALSE(at("levels/previous").isShown());
    tap("levels/next");
    EXPECT_EQ(text("levels/row0/name"), "Level 7");
    EXPECT_FALSE(at("levels/row1").isShown());
    tap("levels/row0/open");
    EXPECT_EQ(script().draft(), 6);
    EXPECT_EQ(design::levelText(script().editor().level()), first);
}

// The board from the keyboard: arrows move the ring over the cells, Space
// places or turns, Delete or Backspace clears, Z and Y undo and redo; a
// long press clears a cell and its release places nothing.
TEST_F(EditorScreenTest, KeysAndALongPressEditTheBoard) {
    struct Step {
        int from;
        Key arrow;
        int to;
    };
    const std::vector<Step> steps = {
        {7, Key::Right, 8},  {9, Key::Right, 9},   {5, Key::Left, 5},   {7, Key::Up, 2},     {2, Key::Up, 2},
        {26, Key::Down, 26}, {30, Key::Right, 32}, {34, Key::Left, 32}, {27, Key::Down, 32},
    };
    for (const Step& st : steps)
        EXPECT_EQ(EditorScript::neighbourCell(st.from, st.arrow), st.to) << st.from << " " << static_cast<int>(st.arrow);

    open("EditorScene");
    app->frame(kFrame);
    auto press = [&](std::initializer_list<Key> keys) {
        for (Key k : keys) app->keyPressed(k);
        app->frame(kFrame);
    };
    EXPECT_FALSE(at("editor/board/focus").isShown());
    press({Key::Right});
    EXPECT_EQ(script().focusCell(), 8);
    EXPECT_TRUE(at("editor/board/focus").isShown());
    press({Key::Press});
    EXPECT_EQ(script().editor().level().cells[8].soilID, 2);  // the straight in hand
    press({Key::Press});
    EXPECT_EQ(script().editor().level().cells[8].rotation, 1);
    // Backspace gives Undo as well: the editor clears.
    press({Key::Undo, Key::Clear});
    EXPECT_EQ(script().editor().level().cells[8].soilID, 0);
    press({Key::Undo});
    EXPECT_EQ(script().editor().level().cells[8].rotation, 1);
    press({Key::Undo});
    EXPECT_EQ(script().editor().level().cells[8].rotation, 0);
    press({Key::Redo});
    EXPECT_EQ(script().editor().level().cells[8].rotation, 1);

    // A long press on cell 8, then its release.
    Node& cell = at("editor/board/cell8");
    app->pointerPressed(0, 0, &cell);
    app->advance(EditorScript::kLongPressSeconds + 0.05);
    EXPECT_EQ(script().editor().level().cells[8].soilID, 0);
    app->pointerReleased(0, 0, &cell);
    app->frame(kFrame);
    EXPECT_EQ(script().editor().level().cells[8].soilID, 0);
    // A short one is a tap.
    app->pointerPressed(0, 0, &cell);
    app->frame(kFrame);
    app->pointerReleased(0, 0, &cell);
    app->frame(kFrame);
    EXPECT_EQ(script().editor().level().cells[8].soilID, 2);

    // Behind My levels the keys edit nothing; back closes it first.
    tap("controls/levels");
    press({Key::Clear});
    EXPECT_EQ(script().editor().level().cells[8].soilID, 2);
    script().back();
    EXPECT_FALSE(at("levels").isShown());
    script().back();
    app->frame(kFrame);
    EXPECT_EQ(current(), "MenuScene");
}

}  // namespace
}  // namespace tw::testing
