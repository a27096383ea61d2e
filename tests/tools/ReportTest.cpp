// The design figures of `levelcheck report` on boards of a handful of tiles,
// each built in two ways so that the figure flips between them.

#include <gtest/gtest.h>

#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "tools/levelcheck/Commands.h"
#include "tools/levelcheck/LevelFile.h"
#include "tools/levelcheck/Report.h"
#include "support/TestLevels.h"
#include "tools/levelcheck/SolveCore.h"
#include "solve/BoardModel.h"
#include "solve/SimBoard.h"

namespace tw::levelcheck {
namespace {

using testlevels::CellSetup;
using Tiles = std::vector<CellSetup>;

std::string writeLevel(const std::string& name, const Tiles& tiles, int turn = 0, int time = 0) {
    const std::string path = testing::TempDir() + "/" + name;
    std::ofstream(path) << testlevels::levelText(tiles, turn, {}, time);
    return path;
}

// A tile carrying a pump or a purifier of colour `colour`.
CellSetup pump(int cell, int soil, int rotation, int colour) {
    return {cell, soil, rotation, false, false, false, 0, true, colour};
}
CellSetup purifier(int cell, int soil, int rotation, int colour) {
    return {cell, soil, rotation, false, false, true, colour};
}

LevelReport report(const std::string& path) {
    LevelReport r;
    std::string error;
    EXPECT_TRUE(reportFile(path, ReportOptions{}, &r, &error)) << error;
    EXPECT_TRUE(r.solvable) << path;
    return r;
}

// Cell 6 (an odd column) has 1 above it, 7 upper right, 12 lower right,
// 11 below, 10 lower left and 5 upper left.

// A red pump at 5 on the water of the spring at 0 and a clean spring at 7
// both meet the wide bend at 6, which feeds the sprout below it from one of
// them.
Tiles twoSprings(int bendRotation) {
    return {{0, 12, 3, true}, pump(5, 4, 0, 2), {7, 12, 4, true}, {6, 4, bendRotation},
            {11, 1, 0, false, true}};
}

// A spring above 6, a straight at 6 (carrying a pump when `colour` is
// one), doors at 11 and 18, the sprout below 18 behind a straight at 23
// (with a purifier of the pump's colour).
Tiles doorLevel(int colour) {
    Tiles tiles = {{1, 12, 3, true}, {6, 2, 0}, {11, 14, 5}, {18, 14, 3}, {23, 2, 0}, {28, 1, 0, false, true}};
    if (colour) {
        tiles[1] = pump(6, 2, 0, colour);
        tiles[4] = purifier(23, 2, 0, colour);
    }
    return tiles;
}

TEST(Report, PollutionMattersOnlyWhenTheCleanAnswerLoses) {
    // The bend starts on the red water: without the pollution the level is
    // won already, and that does not win the real level.
    EXPECT_EQ(report(writeLevel("broken", twoSprings(3))).pollutionMatters, Measure::yes);
    // The red water is the nearer turn: the clean answer takes it.
    EXPECT_EQ(report(writeLevel("tempting", twoSprings(2))).pollutionMatters, Measure::yes);
    // The clean spring is the nearer turn anyway: the pollution changes nothing.
    EXPECT_EQ(report(writeLevel("nearer", twoSprings(0))).pollutionMatters, Measure::no);
    EXPECT_EQ(report(writeLevel("clean", {{1, 12, 3, true}, {6, 2, 1}, {11, 1, 0, false, true}})).pollutionMatters,
              Measure::none);
}

TEST(Report, WaterPurifierMattersOnlyWhereNoOneColourStandsIn) {
    // Red water at 6 and yellow water at 8 each run through a water purifier
    // to their sprouts: between them they clean two colours, so no one
    // colour's purifiers in place of both win. Each water purifier alone
    // takes in one colour, though, so a purifier of that colour in its place
    // does as well.
    const Tiles two = {{1, 12, 3, true}, pump(6, 2, 0, 2),  purifier(11, 2, 1, 5), {16, 1, 0, false, true},
                       {3, 12, 3, true}, pump(8, 2, 0, 3),  purifier(13, 2, 0, 5), {18, 1, 0, false, true}};
    const Tiles one(two.begin(), two.begin() + 4);
    // Red water from the pump at 6 and yellow water from the pump at 8 meet
    // in the star at 12 above the water purifier at 17. A tile takes its
    // water from the first neighbour that reaches it, and the red water,
    // swept first, always does: a red purifier would do.
    const Tiles meet = {{1, 12, 3, true}, pump(6, 4, 0, 2), {3, 12, 3, true}, pump(8, 4, 4, 3),
                        {12, 5, 1},        purifier(17, 2, 0, 5), {22, 1, 0, false, true}};
    // The pump at 6 fouls the water with colour 5, which only the water
    // purifier cleans.
    Tiles own = one;
    own[1] = pump(6, 2, 0, 5);
    struct Case {
        const char* name;
        Tiles tiles;
        Measure matters;
        int replaceable;  // of the water purifiers, those one colour's purifier alone replaces
    };
    for (const Case& c : {Case{"two", two, Measure::yes, 2}, Case{"one", one, Measure::no, 1},
                          Case{"meet", meet, Measure::no, 1}, Case{"own", own, Measure::yes, 0}}) {
        SCOPED_TRACE(c.name);
        const LevelReport r = report(writeLevel(std::string("wp-") + c.name, c.tiles));
        EXPECT_EQ(r.waterPurifierMatters, c.matters);
        EXPECT_EQ(r.waterPurifiersReplaceable, c.replaceable);
    }
}

TEST(Report, DoorsNeededAndPollutedWaterInThem) {
    const LevelReport clean = report(writeLevel("doors", doorLevel(0)));
    EXPECT_EQ(clean.doorsNeeded, Measure::yes);
    EXPECT_FALSE(clean.pollutedDoors);
    const LevelReport red = report(writeLevel("reddoors", doorLevel(2)));
    EXPECT_EQ(red.doorsNeeded, Measure::yes);
    EXPECT_TRUE(red.pollutedDoors);
    // A channel from the spring to the sprout beside doors that lead nowhere.
    const LevelReport spare = report(writeLevel(
        "sparedoors", {{1, 12, 3, true}, {6, 2, 1}, {11, 1, 0, false, true}, {20, 14, 0}, {30, 14, 0}}));
    EXPECT_EQ(spare.doorsNeeded, Measure::no);
    EXPECT_FALSE(spare.pollutedDoors);
}

TEST(Report, OvershootSafeAndIslands) {
    // The bend needs two taps of its six; one tap too many costs five more.
    const Tiles bend = {{1, 12, 3, true}, {6, 3, 2}, {7, 1, 4, false, true}};
    struct Case {
        const char* name;
        int turn;
        Measure safe;
    };
    for (const Case& c : {Case{"nolimit", 0, Measure::none}, Case{"tight", 5, Measure::no}, Case{"safe", 10, Measure::yes}}) {
        SCOPED_TRACE(c.name);
        const LevelReport r = report(writeLevel(c.name, bend, c.turn));
        EXPECT_EQ(r.fewestTaps, 4);
        EXPECT_EQ(r.tilesToTurn, 1);
        EXPECT_EQ(r.overshootNeed, 6);
        EXPECT_EQ(r.overshootSafe, c.safe);
    }
    EXPECT_TRUE(report(writeLevel("bend", bend)).islands.empty());
    // A channel in the corner far from the water, and one beyond a stone.
    Tiles far = bend;
    far.push_back({34, 2, 0});
    far.push_back({16, 13, 0});
    far.push_back({21, 2, 0});
    EXPECT_EQ(report(writeLevel("far", far)).islands, (std::vector<int>{21, 34}));
    // The door at 18 lies far from the water but shares the other door's.
    EXPECT_TRUE(report(writeLevel("farDoor", doorLevel(0))).islands.empty());
}

// The tiles that hold water in no arrangement of the tiles at all, each
// arrangement run through the game's own flow: the plain check of the
// report's islands on boards of a few tiles.
std::vector<int> islandsByEveryArrangement(const std::string& path) {
    std::string error;
    EXPECT_TRUE(loadLevelFile(path, &error)) << error;
    solve::SimBoard sim;
    EXPECT_TRUE(sim.build());
    const solve::BoardModel model(sim.flow);
    std::vector<int> turning;
    for (int c = 0; c < solve::kCells; ++c)
        if (model.tiles[static_cast<std::size_t>(c)].tappable) turning.push_back(c);
    std::vector<bool> everWet(solve::kCells, false);
    std::vector<int> turns(turning.size(), 0);
    for (;;) {
        sim.flow.rebuildFlow();
        for (int c = 0; c < solve::kCells; ++c)
            if (sim.flow.soilList[static_cast<std::size_t>(c)]->HasWater()) everWet[static_cast<std::size_t>(c)] = true;
        // The next arrangement, as an odometer over the tiles' periods.
        std::size_t k = 0;
        for (; k < turning.size(); ++k) {
            Soil& t = *sim.flow.soilList[static_cast<std::size_t>(turning[k])];
            t.turnBy(1);
            if (++turns[k] < model.tiles[static_cast<std::size_t>(turning[k])].period) break;
            t.turnBy(-turns[k]);
            turns[k] = 0;
        }
        if (k == turning.size()) break;
    }
    std::vector<int> out;
    for (int c = 0; c < solve::kCells; ++c)
        if (model.tiles[static_cast<std::size_t>(c)].present && !everWet[static_cast<std::size_t>(c)]) out.push_back(c);
    return out;
}

TEST(Report, IslandsAreTheTilesNoArrangementWaters) {
    const Tiles bend = {{1, 12, 3, true}, {6, 3, 2}, {7, 1, 4, false, true}};
    Tiles far = bend;
    far.push_back({34, 2, 0});
    far.push_back({16, 13, 0});
    far.push_back({21, 2, 0});
    // The straight at 15 touches only the door at 11, which must face up to
    // take the water in and so can never pass it on to 15; the door at 18
    // passes it on below.
    Tiles behindDoor = doorLevel(0);
    behindDoor.push_back({15, 2, 1});
    // With a second way in, a door at 27 on a spring of its own below it,
    // the door at 11 is free to face 15.
    Tiles secondWay = behindDoor;
    secondWay.push_back({32, 12, 0, true});
    secondWay.push_back({27, 14, 0});
    // Behind the door at 18, the branch at 23 and the bend at 22 lead back
    // round to the door's lower left: water could come into that door a
    // second way only if it faced two ways at once, so the door at 11 still
    // faces up and 15 stays dry.
    Tiles loopBack = behindDoor;
    loopBack[4] = {23, 8, 0};
    loopBack.push_back({22, 3, 1});
    struct Case {
        const char* name;
        Tiles tiles;
        std::vector<int> islands;
    };
    const std::vector<Case> cases = {
        {"bend", bend, {}},
        {"far", far, {21, 34}},
        {"farDoor", doorLevel(0), {}},
        {"behindDoor", behindDoor, {15}},
        {"secondWay", secondWay, {}},
        {"loopBack", loopBack, {15}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const std::string path = writeLevel(std::string("islands-") + c.name, c.tiles);
        EXPECT_EQ(report(path).islands, c.islands);
        EXPECT_EQ(islandsByEveryArrangement(path), c.islands);
    }
}

TEST(Report, GreedyPlayerAndTheCountOfAnswers) {
    // The spring above 6 waters the channel 10, 5, 0 through the wide bend;
    // the sprout at 12 needs the bend turned twice, and the first turn dries
    // the channel, so a player who takes the best-looking tap never makes it.
    auto level = [](int bendRotation) {
        return Tiles{{1, 12, 3, true}, {6, 4, bendRotation}, {10, 3, 0}, {5, 2, 0}, {0, 2, 0},
                                 {12, 1, 5, false, true}};
    };
    const LevelReport trap = report(writeLevel("trap", level(4)));
    EXPECT_EQ(trap.fewestTaps, 2);
    EXPECT_EQ(trap.greedySolves, Measure::no);
    EXPECT_EQ(trap.winningSets, 1);
    EXPECT_FALSE(trap.winningSetsCapped);
    EXPECT_EQ(report(writeLevel("plain", level(5))).greedySolves, Measure::yes);
}

TEST(Report, LintWarnsAboutRulesThatChangeNothing) {
    struct Case {
        const char* name;
        std::string path;
        const char* says;
    };
    const std::vector<Case> cases = {
        {"pollution", writeLevel("lintnearer", twoSprings(0)), "pollution does not matter"},
        {"water purifier",
         writeLevel("lintwp", {{1, 12, 3, true}, pump(6, 2, 0, 2), purifier(11, 2, 1, 5), {16, 1, 0, false, true}}),
         "the water purifier does not matter"},
        {"doors", writeLevel("lintspare", {{1, 12, 3, true}, {6, 2, 1}, {11, 1, 0, false, true}, {20, 14, 0}, {30, 14, 0}}),
         "doors are not needed"},
        {"overshoot", writeLevel("linttight", {{1, 12, 3, true}, {6, 3, 2}, {7, 1, 4, false, true}}, 5),
         "allow at least 10"},
        {"both limits", writeLevel("lintboth", {{1, 12, 3, true}, {6, 3, 2}, {7, 1, 4, false, true}}, 10, 60),
         "both a move limit and a time limit"},
        {"island", writeLevel("lintisland", {{1, 12, 3, true}, {6, 3, 2}, {7, 1, 4, false, true}, {34, 2, 0}}),
         "cell 34 is an island"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        std::ostringstream out, err;
        EXPECT_EQ(runMain({"lint", c.path}, out, err), 0) << out.str();
        EXPECT_NE(out.str().find(c.says), std::string::npos) << out.str();
    }
    // A level whose rules all count has nothing to say.
    std::ostringstream out, err;
    runMain({"lint", writeLevel("lintbroken", twoSprings(3))}, out, err);
    EXPECT_EQ(out.str(), "");
}

TEST(Report, TableCsvAndPlot) {
    const std::string a = writeLevel("lv1_1", twoSprings(3));
    const std::string b = writeLevel("lv2_1", doorLevel(2), 7);
    const std::string svg = testing::TempDir() + "/report.svg";
    std::ostringstream out, err;
    ASSERT_EQ(runMain({"report", a, b, "--plot", svg}, out, err), 0) << err.str();
    const std::string table = out.str();
    for (const char* says : {"lv1_1", "lv2_1", "7 moves", "pollution matters: 1 of 2", "doors needed: 1 of 1",
                             "polluted water through doors: 1 levels", "one overshoot safe: 1 of 1"})
        EXPECT_NE(table.find(says), std::string::npos) << says << "\n" << table;
    std::ifstream picture(svg);
    std::stringstream drawn;
    drawn << picture.rdbuf();
    EXPECT_EQ(drawn.str().rfind("<svg", 0), 0u);
    EXPECT_NE(drawn.str().find("fewest taps"), std::string::npos);

    std::ostringstream csv;
    ASSERT_EQ(runMain({"report", "--csv", a}, csv, err), 0);
    EXPECT_EQ(csv.str().substr(0, csv.str().find('\n')).find("level,solvable,fewest_taps"), 0u);
    EXPECT_NE(csv.str().find("\nlv1_1,yes,4,1,0,0,0,yes,"), std::string::npos) << csv.str();

    for (const std::vector<std::string>& bad : {std::vector<std::string>{"report"},
                                                std::vector<std::string>{"report", a, "--plot"},
                                                std::vector<std::string>{"report", a, "--svg"}}) {
        std::ostringstream o, e;
        EXPECT_EQ(runMain(bad, o, e), kUsageError) << bad.back();
    }
}

}  // namespace
}  // namespace tw::levelcheck
