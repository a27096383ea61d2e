// levelcheck's commands run as the tool runs them, their output read back
// with the game's own JSON reader. The fixtures are small boards whose
// outcome can be worked out by hand.

#include <gtest/gtest.h>

#include <sys/stat.h>

#include <filesystem>
#include <fstream>
#include <functional>
#include <iterator>
#include <regex>
#include <sstream>

#include "data/Conversions.h"
#include "design/LevelCode.h"
#include "platform/Json.h"
#include "support/TempDir.h"
#include "tools/levelcheck/Commands.h"
#include "tools/levelcheck/LevelFile.h"

namespace tw::levelcheck {
namespace {

std::string fixture(const std::string& name) { return std::string(TARNWELL_FIXTURES) + "/" + name; }

// level_small: a source at 2 facing down, a straight at 7 one turn off
// (two taps line it up), a sprout at 12; 12 moves.
const std::string kSmall = fixture("level_small.json");
// A straight at 7 one tap off, between a source at 2 and a door at 12; the
// door at 22 feeds the sprout at 27. One move.
const std::string kDoors = fixture("level_doors_one_tap.json");
// A red pump in line between a source at 2 and a sprout at 12.
const std::string kPump = fixture("level_red_pump.json");
// level_small with the sprout's "rotation" written as "1.5".
const std::string kBad = fixture("level_bad_rotation.json");

struct Outcome {
    int status;
    std::string out, err;
};

Outcome run(const std::vector<std::string>& args) {
    std::ostringstream out, err;
    const int status = runMain(args, out, err);
    return {status, out.str(), err.str()};
}

JsonDocument parsed(const std::string& text) {
    std::string why;
    auto doc = JsonDocument::parse(text, &why);
    if (!doc) {
        ADD_FAILURE() << "not JSON (" << why << "): " << text;
        return std::move(*JsonDocument::parse("{}"));
    }
    return std::move(*doc);
}

int num(JsonNode n) { return parseInt32(n.textOr()).value_or(-999); }
bool flag(JsonNode n) { return n.textOr() == "true"; }

TEST(LevelcheckTemplates, PrintsTheWholeTableAsJson) {
    const Outcome r = run({"templates"});
    ASSERT_EQ(r.status, 0) << r.err;
    const JsonDocument doc = parsed(r.out);
    const JsonNode list = doc.root();
    ASSERT_TRUE(list.isArray());
    ASSERT_EQ(list.size(), 15u);
    for (std::size_t t = 0; t < list.size(); ++t) {
        EXPECT_EQ(num(list[t]["index"]), static_cast<int>(t));
        for (const char* member : {"soilID", "openings", "isEnd", "overlay", "name"})
            EXPECT_FALSE(list[t][member].isAbsent()) << "template " << t << " lacks " << member;
    }
    EXPECT_EQ(num(list[14]["soilID"]), 14);
    EXPECT_EQ(list[2]["openings"].size(), 2u);
}

// The board form is what level-making scripts read instead of copies of
// their own: every side it names must lead back across the opposite side.
TEST(LevelcheckTemplates, BoardFormGivesPeriodsAndNeighboursBothWays) {
    const Outcome r = run({"templates", "--board"});
    ASSERT_EQ(r.status, 0) << r.err;
    const JsonDocument doc = parsed(r.out);
    const JsonNode templates = doc.root()["templates"], cells = doc.root()["board"]["cells"];
    ASSERT_EQ(templates.size(), 15u);
    ASSERT_EQ(cells.size(), 35u);
    const std::vector<std::pair<int, int>> periods = {{0, 1}, {1, 6}, {2, 3}, {5, 2}, {9, 3}, {14, 6}};
    for (const auto& [index, period] : periods) EXPECT_EQ(num(templates[index]["period"]), period) << index;
    EXPECT_EQ(num(cells[7]["neighbours"][0]), 2);
    EXPECT_EQ(num(cells[0]["neighbours"][5]), -1);
    EXPECT_TRUE(flag(cells[31]["unused"]));
    for (int c = 0; c < 35; ++c)
        for (int side = 0; side < 6; ++side) {
            const int n = num(cells[c]["neighbours"][side]);
            if (n >= 0) {
                EXPECT_EQ(num(cells[n]["neighbours"][(side + 3) % 6]), c) << c << " side " << side;
            }
        }
}

TEST(LevelcheckValidate, ReportsEveryFileAndFailsWhenAnyFails) {
    Outcome r = run({"validate", kSmall, kDoors});
    EXPECT_EQ(r.status, 0);
    EXPECT_EQ(r.out, kSmall + ": ok\n" + kDoors + ": ok\n");

    // The bad file does not stop the check of the files after it.
    r = run({"validate", kBad, kSmall});
    EXPECT_EQ(r.status, 1);
    EXPECT_EQ(r.out, kBad + ": cell 12: \"rotation\" is not an integer: \"1.5\"\n" + kSmall + ": ok\n");
}

// A file passes only when the game takes it both as a shipped copy (read as
// it is) and as a downloaded one (read back with its line breaks dropped, as
// MapHandler reads a stored copy: see CatalogueTest), and anything
// that is not a plain file of at most 1 MiB is refused without reading it all.
TEST(LevelcheckValidate, EachFileIsCheckedAsShippedAndAsDownloaded) {
    testing_support::TempDir temp("levelcheck");
    const std::string dir = temp.str();
    std::ifstream in(kSmall);
    const std::string small((std::istreambuf_iterator<char>(in)), {});
    const std::string turn = "\"turn\": \"12\"";
    ASSERT_NE(small.find(turn), std::string::npos);
    std::string broken = small;
    broken.replace(broken.find(turn), turn.size(), "\"turn\": \"1\n2\"");  // a line break inside a text

    struct Case {
        const char* name;
        std::function<void(const std::string&)> make;
        std::string verdict;
    };
    const std::vector<Case> cases = {
        {"crlf.json", [&](const std::string& p) { std::ofstream(p) << std::regex_replace(small, std::regex("\n"), "\r\n"); }, "ok"},
        {"broken.json", [&](const std::string& p) { std::ofstream(p) << broken; },
         "(as a shipped copy; it passes as a downloaded level)"},
        {"fifo.json", [](const std::string& p) { ASSERT_EQ(mkfifo(p.c_str(), 0644), 0); }, "is not a regular file"},
        {"folder.json", [](const std::string& p) { std::filesystem::create_directory(p); }, "is not a regular file"},
        // Sparse: a gibibyte on paper, nothing on the disk.
        {"huge.json", [&](const std::string& p) { std::ofstream(p) << small; std::filesystem::resize_file(p, 1ull << 30); },
         "is larger than 1048576 bytes"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const std::string path = dir + "/" + c.name;
        c.make(path);
        const Outcome r = run({"validate", path});
        EXPECT_EQ(r.status, c.verdict == "ok" ? 0 : 1);
        EXPECT_EQ(r.out.rfind(path + ": ", 0), 0u) << r.out;
        EXPECT_NE(r.out.find(c.verdict), std::string::npos) << r.out;
    }
}

// One code a line for the files that load, each the file's own level when
// the game reads it back; a bad file is named and leaves no line.
TEST(LevelcheckCode, PrintsACodeThatOpensEachFilesLevel) {
    const Outcome r = run({"code", kSmall, kBad, kDoors});
    EXPECT_EQ(r.status, 1);
    EXPECT_NE(r.err.find("level_bad_rotation.json: cell 12"), std::string::npos) << r.err;
    std::istringstream lines(r.out);
    std::vector<std::string> codes{std::istream_iterator<std::string>(lines), {}};
    ASSERT_EQ(codes.size(), 2u) << r.out;
    const std::string files[] = {kSmall, kDoors};
    for (std::size_t i = 0; i < codes.size(); ++i) {
        SCOPED_TRACE(files[i]);
        const auto decoded = design::decodeLevel(codes[i]);
        ASSERT_TRUE(decoded);
        std::string why;
        ASSERT_TRUE(loadLevelFile(files[i], &why)) << why;
        EXPECT_EQ(levelText(decoded->level), levelText(loadedLevel()));
    }
}

TEST(LevelcheckSimulate, TapsThroughTheTilesWithinTheMoveLimit) {
    struct Case {
        std::string file;
        std::vector<int> taps;
        int frames;
        bool solved;
        int firstSolved;
        int movesLeft;
        int cell, turns;  // one tile's orientation at the end
    };
    const std::vector<Case> cases = {
        {kDoors, {}, 1, false, -1, 1, 7, 2},
        // The second tap finds no move left and is refused.
        {kDoors, {7, 7}, 1, true, 1, 0, 7, 3},
        {kSmall, {7}, 1, false, -1, 11, 7, 2},
        {kSmall, {7, 7}, 3, true, 2, 10, 7, 3},
        // Solving does not freeze the board: a third tap breaks the line again.
        {kSmall, {7, 7, 7}, 1, false, 2, 9, 7, 4},
        // A water source refuses taps and uses no move.
        {kSmall, {2}, 1, false, -1, 12, 2, 3},
        // A sprout turns; sprouts are no water sources.
        {kSmall, {12}, 1, false, -1, 11, 12, 1},
    };
    for (const Case& c : cases) {
        std::vector<std::string> args = {"simulate", c.file, "--frames", std::to_string(c.frames)};
        std::string taps;
        for (int t : c.taps) {
            args.insert(args.end(), {"--turn", std::to_string(t)});
            taps += " " + std::to_string(t);
        }
        SCOPED_TRACE(c.file + " taps" + taps);
        const Outcome r = run(args);
        ASSERT_EQ(r.status, 0) << r.err;
        const JsonDocument doc = parsed(r.out);
        const JsonNode root = doc.root();
        EXPECT_EQ(flag(root["solved"]), c.solved);
        EXPECT_EQ(num(root["firstSolvedAfterTurn"]), c.firstSolved);
        EXPECT_EQ(num(root["movesLeft"]), c.movesLeft);
        ASSERT_EQ(root["cells"].size(), 35u);
        EXPECT_EQ(num(root["cells"][c.cell]["turns"]), c.turns);
    }
}

TEST(LevelcheckSimulate, DescribesEveryTile) {
    Outcome r = run({"simulate", kDoors, "--turn", "7"});
    ASSERT_EQ(r.status, 0) << r.err;
    JsonDocument doc = parsed(r.out);
    JsonNode cells = doc.root()["cells"];
    ASSERT_EQ(cells.size(), 35u);
    for (int i = 0; i < 35; ++i) {
        EXPECT_EQ(num(cells[i]["cell"]), i);
        for (const char* member : {"template", "soilID", "turns", "shown", "hasWater", "polutionID", "purifierID",
                                   "isEnd", "hasPolution", "hasPurifier", "markers", "fan"})
            EXPECT_FALSE(cells[i][member].isAbsent()) << "cell " << i << " lacks " << member;
    }
    // The doors: template and own kind 14; water entered the first through
    // its opening, so both fans spin, and the second fed the sprout.
    for (int door : {12, 22}) {
        EXPECT_EQ(num(cells[door]["template"]), 14);
        EXPECT_EQ(num(cells[door]["soilID"]), 14);
        EXPECT_TRUE(flag(cells[door]["fan"])) << door;
    }
    EXPECT_TRUE(flag(cells[27]["hasWater"]));
    EXPECT_TRUE(flag(cells[27]["isEnd"]));
    EXPECT_EQ(num(cells[27]["template"]), 1);
    EXPECT_EQ(num(cells[27]["soilID"]), 0);
    EXPECT_FALSE(flag(cells[31]["shown"]));

    // Before the tap no door holds water and the fans stand.
    r = run({"simulate", kDoors});
    doc = parsed(r.out);
    EXPECT_FALSE(flag(doc.root()["cells"][12]["fan"]));

    // The red pump takes water in at its first opening and pollutes the
    // second; the sprout beyond it is red and the level unsolved.
    r = run({"simulate", kPump});
    ASSERT_EQ(r.status, 0) << r.err;
    doc = parsed(r.out);
    cells = doc.root()["cells"];
    EXPECT_FALSE(flag(doc.root()["solved"]));
    ASSERT_EQ(cells[7]["markers"].size(), 2u);
    EXPECT_FALSE(flag(cells[7]["markers"][0]));
    EXPECT_TRUE(flag(cells[7]["markers"][1]));
    EXPECT_TRUE(flag(cells[7]["hasPolution"]));
    EXPECT_EQ(num(cells[12]["polutionID"]), 2);
    ASSERT_EQ(cells[12]["markers"].size(), 1u);
    EXPECT_TRUE(flag(cells[12]["markers"][0]));
}

TEST(LevelcheckErrors, BadInputIsOneLineOnStderrAndStatus2) {
    struct Case {
        std::vector<std::string> args;
        std::string says;
    };
    const std::vector<Case> cases = {
        {{"simulate", fixture("no_such_level.json")}, "no_such_level.json: cannot be read"},
        {{"simulate", kBad}, "cell 12: \"rotation\" is not an integer"},
        {{"simulate"}, "simulate: FILE is required"},
        {{"simulate", kSmall, kDoors}, "not expected: " + kDoors},
        {{"simulate", kSmall, "--turn", "31"}, "31"},
        {{"simulate", kSmall, "--turn", "33"}, "33"},
        {{"simulate", kSmall, "--turn", "35"}, "\"35\""},
        {{"simulate", kSmall, "--turn", "-1"}, "\"-1\""},
        {{"simulate", kSmall, "--turn", "7x"}, "\"7x\""},
        {{"simulate", kSmall, "--turn"}, "--turn: 1 required CELL missing"},
        {{"simulate", kSmall, "--frames", "0"}, "--frames: \"0\""},
        {{"simulate", kSmall, "--frames", "2.5"}, "--frames: \"2.5\""},
        {{"simulate", kSmall, "--frames"}, "--frames: 1 required N missing"},
        {{"simulate", kSmall, "--frame", "2"}, "--frame"},
        {{"validate"}, "validate: FILE is required"},
        {{"code"}, "code: FILE is required"},
        {{"validate", kSmall, "--strict"}, "not expected: --strict"},
        {{"templates", "extra"}, "not expected: extra"},
        {{"simulat", kSmall}, "simulat"},
        {{"generate"}, "generate: --section is required"},
        {{"generate", "--section", "5"}, "--section: \"5\""},
        {{"generate", "--section", "1", "--kind", "puzzle"}, "--kind: puzzle not in {first-taps"},
        {{"generate", "--section", "1", "--taps", "9-3"}, "--taps \"9-3\" is not a band"},
        {{"generate", "--section", "1", "--limit", "both"}, "--limit \"both\""},
        {{"generate", "--section", "1", "--tiles", "2,12"}, "--tiles \"2,12\""},
        {{"daily"}, "daily: DATE is required"},
        {{"daily", "2027-01-04", "2027-02-29"}, "\"2027-02-29\" is not a date"},
    };
    for (const Case& c : cases) {
        std::string line;
        for (const auto& a : c.args) line += a + " ";
        SCOPED_TRACE(line);
        const Outcome r = run(c.args);
        EXPECT_EQ(r.status, 2);
        EXPECT_EQ(r.out, "");
        EXPECT_NE(r.err.find(c.says), std::string::npos) << r.err;
        EXPECT_EQ(r.err.find('\n'), r.err.size() - 1) << "not one line: " << r.err;
    }
}

// Numbered files in a folder, each linting clean, and the same level on the
// standard output from the same seed.
TEST(LevelcheckGenerate, WritesNumberedLevelsThatLintClean) {
    const testing_support::TempDir temp("levelcheck-generate");
    const std::filesystem::path& dir = temp.path();
    const Outcome made = run({"generate", "--section", "2", "--seed", "3", "--count", "2", "--limit", "moves",
                              "--out", dir.string(), "--name", "lv2_5"});
    EXPECT_EQ(made.status, 0) << made.err;
    EXPECT_NE(made.out.find("lv2_5 seed 3 hash "), std::string::npos) << made.out;
    EXPECT_NE(made.out.find("lv2_6 seed 4 hash "), std::string::npos) << made.out;
    const std::string first = (dir / "lv2_5").string(), second = (dir / "lv2_6").string();
    const Outcome lint = run({"lint", first, second});
    EXPECT_EQ(lint.status, 0);
    EXPECT_EQ(lint.out, "");
    const Outcome printed = run({"generate", "--section", "2", "--seed", "3", "--limit", "moves", "--out", "-"});
    std::ifstream f(first, std::ios::binary);
    EXPECT_EQ(printed.out, std::string(std::istreambuf_iterator<char>(f), {}));
    EXPECT_NE(printed.err.find("seed 3 hash"), std::string::npos);
    EXPECT_GT(num(parsed(printed.out).root()["turn"]), 0);
    std::filesystem::remove_all(dir);
}

// The daily levels in the golden list's own layout: the file's first lines
// again for its first dates.
TEST(LevelcheckDaily, WritesTheGoldenListsLayout) {
    const Outcome r = run({"daily", "2027-01-04", "2027-01-05"});
    EXPECT_EQ(r.status, 0) << r.err;
    std::ifstream f(fixture("daily-golden.json"), std::ios::binary);
    std::string first, second, third;
    std::getline(f, first);
    std::getline(f, second);
    std::getline(f, third);
    EXPECT_EQ(r.out, first + "\n" + second + "\n" + third.substr(0, third.size() - 1) + "\n]}\n");
    // The document outlives the nodes read from it.
    const JsonDocument doc = parsed(r.out);
    const JsonNode days = doc.root()["days"];
    ASSERT_EQ(days.size(), 2u);
    EXPECT_EQ(days[1]["date"].textOr(), "2027-01-05");
}

TEST(LevelcheckUsage, ListsEveryCommandAndEachCommandItsOptions) {
    for (const std::vector<std::string>& args : {std::vector<std::string>{}, std::vector<std::string>{"--help"}}) {
        const Outcome r = run(args);
        EXPECT_EQ(r.status, 0);
        EXPECT_EQ(r.err, "");
        for (const char* command : {"templates", "validate", "simulate", "code", "solve", "lint", "report", "generate",
                                    "daily"})
            EXPECT_NE(r.out.find(std::string("\n  ") + command + " "), std::string::npos) << command;
    }
    struct Case {
        std::vector<std::string> args;
        std::vector<std::string> shows;
    };
    for (const Case& c : std::vector<Case>{{{"simulate", "--help"}, {"FILE", "--turn CELL", "--frames N"}},
                                           {{"generate", "--help"}, {"--section S", "--kind K", "--taps LO-HI"}},
                                           {{"report", "-h"}, {"FILE", "--csv", "--plot OUT.svg"}}}) {
        const Outcome r = run(c.args);
        EXPECT_EQ(r.status, 0);
        for (const std::string& shown : c.shows) EXPECT_NE(r.out.find(shown), std::string::npos) << shown << "\n" << r.out;
    }
}

}  // namespace
}  // namespace tw::levelcheck
