// The one command-line reader: how words become option values, the usage
// text for --help, and the one line a mistake is reported in.

#include <optional>
#include <sstream>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "platform/CommandLine.h"

namespace tw {
namespace {

// Runs word lists through the command line of a small made-up tool and checks the values read, the
// help text and the one-line errors. Each call of read declares the options afresh and packs the
// outcome into a Read, so the cases share no state. An empty ended means the words were read and
// the program may go on; otherwise it holds the exit code, 0 for help and kCommandLineError for a
// mistake. The last test leaves the tool out and calls the number and size readers directly.
struct Read {
    std::optional<int> ended;
    std::string out, err;
    std::vector<int> turns;
    std::vector<std::string> files;
    int frames = 1;
    std::string size;
    bool csv = false;
};

Read read(const std::vector<std::string>& words) {
    Read r;
    CommandLine line("tool", "A tool.");
    line.add_option("--turn", r.turns, "a cell")
        ->transform(wholeNumber(0, 34))
        ->allow_extra_args(false)
        ->multi_option_policy(CLI::MultiOptionPolicy::TakeAll);
    // A transform can rewrite the word before CLI11 converts it to an int; a check, as for --size,
    // can only accept or refuse it.
    line.add_option("--frames", r.frames, "frames")->transform(wholeNumber(1, 1000));
    line.add_option("--size", r.size, "a size")->check(sizeText(100, 8192));
    line.add_flag("--csv", r.csv, "as CSV");
    line.add_option("FILE", r.files, "files");
    std::ostringstream out, err;
    r.ended = line.read(words, out, err);
    r.out = out.str();
    r.err = err.str();
    return r;
}

TEST(CommandLine, ReadsValuesRepeatsFlagsAndLooseWords) {
    const Read r = read({"a", "--turn", "7", "--turn", "010", "b", "--frames", "3", "--frames=4", "--csv"});
    ASSERT_FALSE(r.ended) << r.err;
    // Whole numbers are decimal, whatever CLI11 would make of a leading 0.
    EXPECT_EQ(r.turns, (std::vector<int>{7, 10}));
    EXPECT_EQ(r.files, (std::vector<std::string>{"a", "b"}));
    EXPECT_EQ(r.frames, 4);  // the last one counts
    EXPECT_TRUE(r.csv);
    // One value per --turn: the word after it is a file again.
    EXPECT_EQ(read({"--turn", "1", "2"}).files, std::vector<std::string>{"2"});
    // Help ends the reading with code 0 even when a loose word stands before it.
    for (const auto& words : {std::vector<std::string>{"x", "-h"}, std::vector<std::string>{"--help"}}) {
        const Read help = read(words);
        EXPECT_EQ(help.ended, 0);
        EXPECT_NE(help.out.find("--frames"), std::string::npos) << help.out;
        EXPECT_EQ(help.err, "");
    }
}

TEST(CommandLine, AMistakeIsOneLineNamingTheWord) {
    struct Case {
        std::vector<std::string> words;
        std::string says;
    };
    // The ranges in the messages are the ones read passes to wholeNumber and sizeText, so a change
    // there must be made here too.
    const std::vector<Case> cases = {
        {{"--turn"}, "tool: --turn: 1 required INT missing\n"},
        {{"--turn", "35"}, "tool: --turn: \"35\" is not a whole number from 0 to 34\n"},
        {{"--frames", "2.5"}, "tool: --frames: \"2.5\" is not a whole number from 1 to 1000\n"},
        {{"--size", "50x800"}, "tool: --size: \"50x800\" is not WIDTHxHEIGHT, each from 100 to 8192\n"},
        {{"a", "-x"}, "tool: The following argument was not expected: -x\n"},
    };
    for (const Case& c : cases) {
        const Read r = read(c.words);
        EXPECT_EQ(r.ended, kCommandLineError) << c.says;
        EXPECT_EQ(r.err, c.says);
        EXPECT_EQ(r.out, "");
    }
}

TEST(CommandLine, NumbersAndSizesAreWholeAndInRange) {
    EXPECT_EQ(intIn("4", 1, 4), 4);
    EXPECT_EQ(intIn("+2", 1, 4), 2);
    // 0 and 5 lie just outside 1 to 4, and 99999999999 is too large for a 32-bit int: it must be
    // refused, not wrapped.
    for (const char* bad : {"", "0", "5", "2.5", "7x", "x", "99999999999"}) EXPECT_FALSE(intIn(bad, 1, 4)) << bad;
    const auto size = sizeIn("720x1280", 100, 8192);
    ASSERT_TRUE(size);
    EXPECT_EQ(size->width, 720);
    EXPECT_EQ(size->height, 1280);
    for (const char* bad : {"720", "x1280", "720x", "50x800", "720x1280x2", "720X1280"})
        EXPECT_FALSE(sizeIn(bad, 100, 8192)) << bad;
}

}  // namespace
}  // namespace tw
