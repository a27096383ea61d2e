#include "design/Endless.h"

#include <gtest/gtest.h>

#include <set>
#include <string>

#include "data/LevelValidation.h"
#include "design/LevelCode.h"

namespace tw::design {
namespace {

// What a board carries, counted off its cells.
struct Rules {
    int polluted = 0;        // pumps and polluted springs, each its own colour
    int doors = 0;
    int waterPurifiers = 0;
    int purifiers = 0;  // of one colour: a pump's own, or a wrong one on its bypass
};

Rules rulesOf(const LevelDoc& level) {
    Rules r;
    std::set<int> colours;
    for (const LevelCell& c : level.cells) {
        if (c.hasPolution) colours.insert(c.polutionID);
        r.doors += c.soilID == kDoorTemplate ? 1 : 0;
        if (c.hasPurifier) ++(c.purifierID == 5 ? r.waterPurifiers : r.purifiers);
    }
    r.polluted = static_cast<int>(colours.size());
    return r;
}

TEST(Endless, NamesItsDifficulties) {
    const char* const titles[] = {"Easy", "Medium", "Hard", "Expert"};
    for (int d = 0; d < kDifficultyCount; ++d) {
        EXPECT_EQ(difficultyTitle(d), std::string(titles[d]));
        EXPECT_EQ(endlessKind(d), "endless-" + std::string(difficultyName(d)));
        // After the kinds that were there before, whose places links carry.
        EXPECT_EQ(levelKinds()[levelKinds().size() - kDifficultyCount + static_cast<std::size_t>(d)], endlessKind(d));
    }
    EXPECT_EQ(levelKinds()[9], "combined");
    for (int d : {-1, kDifficultyCount}) {
        EXPECT_STREQ(difficultyName(d), "");
        EXPECT_STREQ(difficultyTitle(d), "");
        EXPECT_EQ(endlessKind(d), "");
        EXPECT_FALSE(endlessLevel(d, 1, nullptr).has_value());
    }
}

// Each difficulty gives a puzzle of its own rules, proven, with one winning
// arrangement, no search and no labour, its insight in its band; and the
// puzzles grow harder from easy to expert.
TEST(Endless, EachDifficultyMakesItsPuzzlesInItsBand) {
    struct Case {
        int polluted, doors, waterPurifiers;
        int purifiersLo, purifiersHi;
        LimitKind limit;
    };
    // The wrong purifiers are those beyond the pumps' own: on medium two
    // colours' own and one or two more, on expert (whose pumps the water
    // purifiers serve) one or two.
    const Case cases[kDifficultyCount] = {
        {1, 0, 0, 1, 1, LimitKind::None},   // easy: one pump
        {2, 0, 0, 3, 4, LimitKind::None},   // medium: two colours, wrong purifiers
        {1, 2, 0, 1, 1, LimitKind::Time},   // hard: a pump's water through the doors
        {3, 0, 2, 1, 2, LimitKind::Moves},  // expert: water purifiers, a polluted spring
    };
    int lastInsight = -1, lastLoss = -1;
    for (int d = 0; d < kDifficultyCount; ++d) {
        const LevelSpec spec = endlessSpec(d);
        EXPECT_EQ(spec.maxArrangements, 1);
        EXPECT_TRUE(spec.noSearch);
        EXPECT_TRUE(spec.noLabour);
        int insight = 0, loss = 0;
        for (std::uint64_t seed = 1; seed <= 4; ++seed) {
            SCOPED_TRACE(std::string(difficultyName(d)) + " seed " + std::to_string(seed));
            std::uint64_t used = 0;
            const auto made = endlessLevel(d, seed, &used);
            ASSERT_TRUE(made.has_value());
            EXPECT_EQ(used, seed);  // the next seed is for a seed that gives nothing
            const Grade g = grade();  // afresh, from the level left loaded
            EXPECT_TRUE(g.solvable);
            EXPECT_EQ(g.insight, made->grade.insight);
            EXPECT_GE(g.insight, spec.insightLo);
            EXPECT_LE(g.insight, spec.insightHi);
            EXPECT_EQ(g.arrangements, 1);
            EXPECT_NE(g.deduction.how, Deduced::Search);
            EXPECT_FALSE(g.labour);
            EXPECT_GE(g.fewestTaps, spec.tapsLo);
            EXPECT_LE(g.fewestTaps, spec.tapsHi);

            const Case& want = cases[d];
            const Rules rules = rulesOf(made->level);
            EXPECT_EQ(rules.polluted, want.polluted);
            EXPECT_EQ(rules.doors, want.doors);
            EXPECT_EQ(rules.waterPurifiers, want.waterPurifiers);
            EXPECT_GE(rules.purifiers, want.purifiersLo);
            EXPECT_LE(rules.purifiers, want.purifiersHi);
            EXPECT_EQ(made->level.turn > 0, want.limit == LimitKind::Moves);
            EXPECT_EQ(made->level.time > 0, want.limit == LimitKind::Time);
            insight += g.insight;
            loss += g.lossPercent();
        }
        EXPECT_GT(insight, lastInsight) << difficultyName(d);
        EXPECT_GT(loss, lastLoss) << difficultyName(d);
        lastInsight = insight;
        lastLoss = loss;
    }
}

// A puzzle's link carries its difficulty and the seed it was made from,
// and opens the same puzzle whatever section the link names.
TEST(Endless, LinksMakeThePuzzleAgain) {
    for (int d = 0; d < kDifficultyCount; ++d) {
        SCOPED_TRACE(difficultyName(d));
        std::uint64_t used = 0;
        const auto made = endlessLevel(d, 0xfeedfacecafe0000ULL + static_cast<std::uint64_t>(d), &used);
        ASSERT_TRUE(made.has_value());
        const auto again = generate(endlessSpec(d), used);
        ASSERT_TRUE(again.has_value());
        EXPECT_EQ(levelText(again->level), levelText(made->level));
        for (int section : {1, 4}) {
            const std::string code = encodeGenerated({endlessKind(d), section, used});
            ASSERT_NE(code, "");
            std::string why;
            const auto decoded = decodeLevel(code, &why);
            ASSERT_TRUE(decoded.has_value()) << why;
            ASSERT_TRUE(decoded->generated.has_value());
            EXPECT_EQ(decoded->generated->kind, endlessKind(d));
            EXPECT_EQ(decoded->generated->seed, used);
            EXPECT_EQ(levelText(decoded->level), levelText(made->level));
        }
    }
}

}  // namespace
}  // namespace tw::design
