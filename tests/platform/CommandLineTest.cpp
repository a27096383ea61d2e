// The one command-line reader: how words become option values, and the one
// line a mistake is reported in.

#include <sstream>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "platform/CommandLine.h"

namespace tw {
namespace {

// Runs the command-line reader on literal word lists and compares what comes out. read() declares
// one fixed set of options on a fresh CommandLine, parses the words and returns the outcome as a
// Read, so no case inherits values from another. A reader that takes no loose words, and the
// helpers intIn and sizeIn, are called directly.
struct Read {
    bool ok = false;
    std::string err, frames;
    std::vector<std::string> turns, files;
    bool csv = false, help = false, framesGiven = false;
};

Read read(const std::vector<std::string>& words) {
    Read r;
    CommandLine line("tool");
    // The options are bound to r's own fields before parse() runs, so parsing fills r in place.
    // The last argument is the wording used when the value is missing: "--turn needs a cell
    // number", against "needs a value" for --frames.
    line.values("--turn", r.turns, "a cell number");
    line.value("--frames", r.frames);
    line.flag("--csv", r.csv);
    line.rest(r.files);
    std::ostringstream err;
    r.ok = line.parse(words, err);
    r.err = err.str();
    r.help = line.helpAsked();
    r.framesGiven = line.given("--frames");
    return r;
}

TEST(CommandLine, ReadsValuesRepeatsFlagsAndLooseWords) {
    // "-1" follows --turn, so it must be taken as its value although it starts with a dash.
    const Read r = read({"a", "--turn", "7", "--turn", "-1", "b", "--frames", "3", "--frames=4", "--csv"});
    ASSERT_TRUE(r.ok) << r.err;
    EXPECT_EQ(r.turns, (std::vector<std::string>{"7", "-1"}));
    EXPECT_EQ(r.files, (std::vector<std::string>{"a", "b"}));
    EXPECT_EQ(r.frames, "4");  // the last one counts
    EXPECT_TRUE(r.csv);
    EXPECT_FALSE(r.help);
    // One value per --turn: the word after it is a file again.
    EXPECT_EQ(read({"--turn", "1", "2"}).files, std::vector<std::string>{"2"});
    // An empty word still counts as a value; frames is "" here and when the option is absent, so
    // only given() tells the two apart.
    const Read empty = read({"--frames", ""});
    EXPECT_TRUE(empty.ok);
    EXPECT_TRUE(empty.framesGiven);
    EXPECT_FALSE(read({}).framesGiven);
    EXPECT_TRUE(read({"x", "-h"}).help);
    EXPECT_TRUE(read({"--help"}).help);
}

TEST(CommandLine, AMistakeIsOneLineNamingTheWord) {
    struct Case {
        std::vector<std::string> words;
        std::string says;
    };
    const std::vector<Case> cases = {
        {{"--turn"}, "tool: --turn needs a cell number\n"},
        {{"a", "--frames"}, "tool: --frames needs a value\n"},
        {{"--frame", "2"}, "tool: unknown option --frame\n"},
        {{"a", "-x"}, "tool: unknown option -x\n"},
    };
    for (const Case& c : cases) {
        const Read r = read(c.words);
        EXPECT_FALSE(r.ok) << c.says;
        EXPECT_EQ(r.err, c.says);
    }
    // A program that takes no loose words says which one it did not expect.
    CommandLine line("game");
    // Without a rest() call "extra" has nowhere to go, while "Menu" is consumed by --scene.
    std::string scene;
    line.value("--scene", scene);
    std::ostringstream err;
    EXPECT_FALSE(line.parse({"--scene", "Menu", "extra"}, err));
    EXPECT_EQ(err.str(), "game: unexpected argument extra\n");
}

TEST(CommandLine, NumbersAndSizesAreWholeAndInRange) {
    EXPECT_EQ(intIn("4", 1, 4), 4);
    EXPECT_EQ(intIn("+2", 1, 4), 2);
    // Both bounds are inclusive: 4 passes above, 0 and 5 fail here. The last entry does not fit a
    // 32-bit int and must be refused, not wrapped into range.
    for (const char* bad : {"", "0", "5", "2.5", "7x", "x", "99999999999"}) EXPECT_FALSE(intIn(bad, 1, 4)) << bad;
    const auto size = sizeIn("720x1280", 100, 8192);
    ASSERT_TRUE(size);
    EXPECT_EQ(size->width, 720);
    EXPECT_EQ(size->height, 1280);
    // "50x800" is well formed but 50 is below the minimum of 100; the others fail on form,
    // including the capital X.
    for (const char* bad : {"720", "x1280", "720x", "50x800", "720x1280x2", "720X1280"})
        EXPECT_FALSE(sizeIn(bad, 100, 8192)) << bad;
}

}  // namespace
}  // namespace tw
