// Every level that ships with the game validates, lints without error and is solved by
// a tap sequence that the game's own code replays to a win.

#include <gtest/gtest.h>

#include <string>

#include "data/LevelValidation.h"
#include "tools/levelcheck/LevelFile.h"
#include "tools/levelcheck/SolveCore.h"

namespace tw::levelcheck {
namespace {

std::string shippedPath(int section, int level) {
    return std::string(TARNWELL_LEVELS) + "/lv" + std::to_string(section) + "_" + std::to_string(level);
}

TEST(ShippedLevels, EveryLevelLintsWithoutErrorAndReplaysItsAnswer) {
    for (int section = 1; section <= kSectionCount; ++section) {
        for (int level = 1; level <= kLevelsPerSection; ++level) {
            const std::string path = shippedPath(section, level);
            SCOPED_TRACE(levelName(path));
            std::string error;
            ASSERT_TRUE(loadLevelFile(path, &error)) << error;
            for (const Finding& f : lintFile(path))
                if (!f.warning) ADD_FAILURE() << levelName(path) << ": error: " << f.text;
            ASSERT_TRUE(loadLevelFile(path, &error)) << error;
            const SolveResult r = solveLoaded();
            EXPECT_TRUE(r.solvable) << levelName(path) << " cannot be solved within its limits";
            EXPECT_GT(r.minTaps, 0) << levelName(path) << " needs no tap";
            EXPECT_EQ(replayTaps(r.taps), r.minTaps) << levelName(path) << ": the answer does not replay to a win";
        }
    }
}

}  // namespace
}  // namespace tw::levelcheck
