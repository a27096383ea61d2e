// The level editor's model: edits and their undo, the verdict a maker reads
// after each edit on boards of a few tiles, Suggest limit, the scrambler,
// level files exported and imported, and drafts that outlive a crash.

#include <gtest/gtest.h>

#include <algorithm>
#include <fstream>
#include <memory>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "data/Constant.h"
#include "design/Drafts.h"
#include "design/EditorVerdict.h"
#include "design/LevelEditor.h"
#include "design/Scrambler.h"
#include "design/VerdictWorker.h"
#include "platform/Services.h"
#include "platform/Store.h"
#include "support/TempDir.h"
#include "support/TestLevels.h"
#include "tools/levelcheck/Commands.h"

namespace tw::design {
namespace {

using Kind = PaletteItem::Kind;
const PaletteItem kStraight{Kind::Tile, 2};
const PaletteItem kSpring{Kind::Spring, 0};
const PaletteItem kSprout{Kind::Sprout, 0};

// Cell 1 in the top row, then 6, 11, 16, 21 and 26 straight down one column.
// Built solved: the spring at 1 turned to face down, a column of straights
// and the sprout at 26 facing up.
LevelEditor solvedColumn() {
    LevelEditor e;
    e.place(1, kSpring);
    for (int t = 0; t < 3; ++t) e.turn(1);
    for (int c : {6, 11, 16, 21}) e.place(c, kStraight);
    e.place(26, kSprout);
    return e;
}

// The column with its straights turned away: six taps from the win.
LevelEditor scrambledColumn() {
    LevelEditor e = solvedColumn();
    for (int c : {6, 16}) e.turn(c);
    for (int c : {11, 21}) e.tap(c, kStraight), e.tap(c, kStraight);
    return e;
}

bool hasFinding(const EditorVerdict& v, const std::string& text) {
    return std::any_of(v.findings.begin(), v.findings.end(),
                       [&](const LintFinding& f) { return f.text.find(text) != std::string::npos; });
}

TEST(LevelEditor, EditsAreUndoneAndRedoneAndRefusedWhereTheyCannotGo) {
    LevelEditor e;
    int saved = 0;
    e.setOnEdit([&](const LevelDoc&) { ++saved; });
    EXPECT_FALSE(e.place(31, kStraight));                  // never on the board
    EXPECT_FALSE(e.place(6, PaletteItem{Kind::Pump, 2}));  // no tile to carry it
    EXPECT_FALSE(e.turn(6));
    EXPECT_FALSE(e.clear(6));
    EXPECT_FALSE(e.canUndo());

    EXPECT_TRUE(e.tap(6, kStraight));  // places
    EXPECT_TRUE(e.tap(6, kStraight));  // turns
    EXPECT_EQ(e.level().cells[6].soilID, 2);
    EXPECT_EQ(e.level().cells[6].rotation, 1);
    EXPECT_TRUE(e.place(6, PaletteItem{Kind::Pump, 2}));
    EXPECT_TRUE(e.place(6, PaletteItem{Kind::Tile, 4}));  // a new tile keeps its pump and its turn
    EXPECT_EQ(e.level().cells[6].soilID, 4);
    EXPECT_EQ(e.level().cells[6].rotation, 1);
    EXPECT_TRUE(e.level().cells[6].hasPolution);
    EXPECT_EQ(e.level().cells[6].polutionID, 2);
    EXPECT_FALSE(e.place(6, PaletteItem{Kind::Tile, 4}));  // no change, no edit
    EXPECT_TRUE(e.setLimit(9, 0));
    EXPECT_TRUE(e.clear(6));
    EXPECT_EQ(e.level().cells[6].soilID, 0);
    EXPECT_FALSE(e.level().cells[6].hasPolution);
    EXPECT_EQ(saved, 6);

    const LevelDoc cleared = e.level();
    for (int k = 0; k < 6; ++k) EXPECT_TRUE(e.undo());
    EXPECT_FALSE(e.undo());
    EXPECT_EQ(levelText(e.level()), levelText(LevelDoc{}));
    for (int k = 0; k < 6; ++k) EXPECT_TRUE(e.redo());
    EXPECT_FALSE(e.redo());
    EXPECT_EQ(levelText(e.level()), levelText(cleared));
    EXPECT_EQ(e.level().turn, 9);
    EXPECT_EQ(saved, 18);

    // A new edit after an undo drops what could have been redone.
    e.undo();
    e.place(0, kSprout);
    EXPECT_FALSE(e.canRedo());
}

TEST(EditorVerdict, SaysWhyALevelCannotBeWonNamingTheCell) {
    testlevels::resetPlayState();
    struct Case {
        const char* name;
        std::function<void(LevelEditor&)> edit;
        std::string why;
    };
    const std::vector<Case> cases = {
        {"empty board", [](LevelEditor& e) { e.replace(LevelDoc{}); }, "there is no sprout to water"},
        {"no spring", [](LevelEditor& e) { e.clear(1); }, "there is no water"},
        {"a gap", [](LevelEditor& e) { e.clear(11); }, "sprout at row 6, column 2 can't get any water"},
        {"a pump and no purifier",
         [](LevelEditor& e) {
             e.place(16, PaletteItem{Kind::Pump, 2});
         },
         "sprout at row 6, column 2 can't get clean water"},
        {"too few moves", [](LevelEditor& e) { e.setLimit(3, 0); },
         "it takes at least 6 taps, more than the move limit of 3"},
        {"solved already", [](LevelEditor& e) { e.replace(solvedColumn().level()); },
         "the level is won before the first tap"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        LevelEditor e = scrambledColumn();
        c.edit(e);
        const EditorVerdict v = verdictOf(e.level());
        EXPECT_FALSE(v.solvable);
        EXPECT_EQ(v.why.substr(0, c.why.size()), c.why) << v.why;
    }
}

TEST(EditorVerdict, GivesTheFiguresTheLinterAndASafeLimit) {
    testlevels::resetPlayState();
    LevelEditor e = scrambledColumn();
    EditorVerdict v = verdictOf(e.level());
    ASSERT_TRUE(v.solvable) << v.why;
    EXPECT_EQ(v.grade.fewestTaps, 6);
    EXPECT_EQ(v.grade.arrangements, 1);
    EXPECT_EQ(v.grade.deduction.how, Deduced::Alone);
    EXPECT_TRUE(v.findings.empty());
    // A straight repeats every three taps: one too many costs two more.
    EXPECT_EQ(v.suggestedLimit, 9);

    e.setLimit(7, 0);
    v = verdictOf(e.level());
    EXPECT_TRUE(v.solvable);
    EXPECT_TRUE(hasFinding(v, "move limit 7 leaves 1 taps to spare")) << v.findings.size();
    e.setLimit(v.suggestedLimit, 0);
    EXPECT_FALSE(hasFinding(verdictOf(e.level()), "move limit"));

    // A tile that no water reaches, and a water purifier with nothing to clean.
    e.place(3, kStraight);
    e.place(11, PaletteItem{Kind::WaterPurifier, 0});
    v = verdictOf(e.level());
    EXPECT_TRUE(v.solvable);
    EXPECT_TRUE(hasFinding(v, "row 1, column 4 is an island"));
    EXPECT_TRUE(hasFinding(v, "the water purifier does not matter"));
}

TEST(Scrambler, TurnsASolvedBuildToAStartInTheBand) {
    testlevels::resetPlayState();
    const LevelDoc solved = solvedColumn().level();
    for (int lo : {2, 4, 6}) {
        SCOPED_TRACE(lo);
        const auto start = scramble(solved, lo, lo + 1, 7);
        ASSERT_TRUE(start);
        const EditorVerdict v = verdictOf(*start);
        ASSERT_TRUE(v.solvable) << v.why;
        EXPECT_GE(v.grade.fewestTaps, lo);
        EXPECT_LE(v.grade.fewestTaps, lo + 1);
        for (int c : {1, 26}) EXPECT_EQ(start->cells[c].rotation, solved.cells[c].rotation);
    }
    EXPECT_EQ(levelText(*scramble(solved, 3, 5, 11)), levelText(*scramble(solved, 3, 5, 11)));
    EXPECT_FALSE(scramble(solved, 9, 12, 7));  // four straights take at most eight taps
}

// The web page's way: the job in slices far shorter than its solve, each
// ending at its deadline, comes to the verdict it gives in one go, whether
// it grades the level, looks for why it is lost or checks its rules.
TEST(VerdictJob, InSlicesGivesTheVerdictOfOneGo) {
    testlevels::resetPlayState();
    struct Case {
        const char* name;
        std::function<void(LevelEditor&)> edit;
        std::string said;  // in the reason or a finding, the path the job took
    };
    const std::vector<Case> cases = {
        {"a water purifier", [](LevelEditor& e) { e.place(11, PaletteItem{Kind::WaterPurifier, 0}); },
         "the water purifier does not matter"},
        // Two sprouts, one of them polluted: the reason is looked for
        // sprout by sprout.
        {"a pump beside a second column",
         [](LevelEditor& e) {
             e.place(3, kSpring);
             for (int t = 0; t < 3; ++t) e.turn(3);
             for (int c : {8, 13, 18, 23}) e.place(c, kStraight);
             e.place(28, kSprout);
             e.place(16, PaletteItem{Kind::Pump, 2});
         },
         "sprout at row 6, column 2 can't get clean water"},
        {"an island and a door",
         [](LevelEditor& e) {
             e.place(4, kStraight);
             e.place(9, PaletteItem{Kind::Door, 0});
         },
         "the doors are not needed"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        LevelEditor e = scrambledColumn();
        c.edit(e);
        const EditorVerdict whole = verdictOf(e.level());
        EXPECT_TRUE(whole.why.find(c.said) != std::string::npos || hasFinding(whole, c.said)) << c.said;
        VerdictJob job(e.level());
        int slices = 1;
        while (!job.step(solve::Deadline::in(std::chrono::microseconds(1)))) ++slices;
        EXPECT_GT(slices, 1);
        const EditorVerdict& sliced = job.result();
        EXPECT_EQ(sliced.why, whole.why);
        EXPECT_EQ(sliced.solvable, whole.solvable);
        EXPECT_EQ(sliced.grade.fewestTaps, whole.grade.fewestTaps);
        EXPECT_EQ(sliced.grade.answer, whole.grade.answer);
        EXPECT_EQ(sliced.grade.arrangements, whole.grade.arrangements);
        EXPECT_EQ(sliced.grade.localFixLosses, whole.grade.localFixLosses);
        EXPECT_EQ(sliced.grade.insight, whole.grade.insight);
        ASSERT_EQ(sliced.findings.size(), whole.findings.size());
        for (std::size_t k = 0; k < whole.findings.size(); ++k)
            EXPECT_EQ(sliced.findings[k].text, whole.findings[k].text);
    }
}

// The worker's verdict is the one verdictOf gives, and a quick run of edits
// gets the verdict on the last of them only.
TEST(VerdictWorker, GivesTheVerdictOnTheNewestLevelOnce) {
    testlevels::resetPlayState();
    VerdictWorker worker;
    LevelEditor e = scrambledColumn();
    auto wait = [&] {
        for (int frame = 0; frame < 100000; ++frame) {
            if (auto v = worker.poll()) return *v;
            std::this_thread::sleep_for(std::chrono::microseconds(100));
        }
        ADD_FAILURE() << "no verdict";
        return EditorVerdict{};
    };
    worker.request(e.level());
    EXPECT_EQ(wait().grade.fewestTaps, 6);
    EXPECT_FALSE(worker.busy());
    EXPECT_FALSE(worker.poll());
    e.clear(11);
    worker.request(e.level());
    e.undo();
    e.setLimit(3, 0);
    worker.request(e.level());
    const EditorVerdict last = wait();
    EXPECT_EQ(last.why, verdictOf(e.level()).why);
    EXPECT_FALSE(worker.poll());
    worker.request(e.level());
    worker.settle();
    EXPECT_FALSE(worker.busy());
}

TEST(Drafts, ExportedLevelsImportAsTheyWereAndBadFilesChangeNothing) {
    LevelEditor e = scrambledColumn();
    e.place(16, PaletteItem{Kind::Pump, 3});
    e.place(11, PaletteItem{Kind::Purifier, 3});
    e.place(8, PaletteItem{Kind::Door, 0});
    e.place(9, PaletteItem{Kind::Stone, 0});
    e.setLimit(12, 40);
    const std::string text = levelText(e.level());
    std::string why;
    const auto back = importLevel(text, &why);
    ASSERT_TRUE(back) << why;
    EXPECT_EQ(levelText(*back), text);
    // And levelcheck takes the file the editor writes.
    testing_support::TempDir dir("export");
    const std::string path = (dir.path() / "made").string();
    std::ofstream(path) << text;
    std::ostringstream out, err;
    EXPECT_EQ(levelcheck::runMain({"validate", path}, out, err), 0) << out.str() << err.str();

    struct Bad {
        const char* name;
        std::string text;
        std::string message;
    };
    std::string wrongType = text;
    wrongType.replace(wrongType.find("\"rotation\": 0"), 13, "\"rotation\": \"x\"");
    const std::vector<Bad> bad = {
        {"not JSON", "{\"soilList\": [", "the file: "},
        {"no cells", "{\"turn\": 3}", "the file: \"soilList\" is missing"},
        {"a wrong type", wrongType, "the file: cell 0: \"rotation\" is not an integer"},
        {"no such tile", testlevels::levelText({{4, 40}}), "the file: cell 4: \"soilID\" 40 names no tile"},
        {"too big", std::string(kLevelDocumentCap + 1, ' '), "the file is too big for a level"},
    };
    MemoryStore store;
    Drafts drafts(store);
    const int n = drafts.create(e.level());
    for (const Bad& b : bad) {
        SCOPED_TRACE(b.name);
        std::string message;
        EXPECT_FALSE(importLevel(b.text, &message));
        EXPECT_EQ(message.substr(0, b.message.size()), b.message) << message;
    }
    EXPECT_EQ(levelText(*drafts.load(n)), text);
}

TEST(Drafts, SavedAfterEveryEditSoAKillLosesNothing) {
    testing_support::TempDir dir("drafts");
    const std::string db = (dir.path() / "store.db").string();
    MemoryLog quiet;
    auto store = std::make_unique<SqliteStore>(db, quiet);
    Drafts drafts(*store);
    drafts.create(LevelDoc{});
    const int n = drafts.create(LevelDoc{});
    LevelEditor e;
    e.setOnEdit([&](const LevelDoc& level) { drafts.save(n, level); });
    e.place(1, kSpring);
    e.place(6, kStraight);
    drafts.markWon(n);
    e.turn(6);
    // Read while the first copy still runs, as a game started after a
    // crash reads it: every edit is there, and the last edit unwon it.
    SqliteStore reopened(db, quiet);
    Drafts after(reopened);
    EXPECT_EQ(after.count(), 2);
    ASSERT_TRUE(after.load(n));
    EXPECT_EQ(levelText(*after.load(n)), levelText(e.level()));
    EXPECT_FALSE(after.won(n));
    EXPECT_FALSE(after.load(2));
}

}  // namespace
}  // namespace tw::design
