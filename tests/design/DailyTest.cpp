#include "design/Daily.h"

#include <gtest/gtest.h>

#include <fstream>
#include <set>
#include <sstream>
#include <string>
#include <vector>

#include "platform/Json.h"

namespace tw::design {
namespace {

Date at(const char* text) { return *parseDate(text); }

// The week climbs: Monday has no pump, every day asks for the insight
// filters, the loss band never falls, and by Sunday every rule has come.
TEST(Daily, TheWeekClimbsAndUsesEveryRule) {
    const Date monday = at("2027-01-04");
    ASSERT_EQ(weekday(monday), 0);
    bool pump = false, colours = false, wrong = false, doors = false, polluted = false, water = false,
         moves = false, time = false;
    int lastLoss = -1, lastTaps = 0;
    Date d = monday;
    for (int k = 0; k < 7; ++k, d = nextDay(d)) {
        SCOPED_TRACE(dateText(d));
        const LevelSpec s = dailySpec(d);
        EXPECT_EQ(s.maxArrangements, 1);
        EXPECT_TRUE(s.noSearch);
        EXPECT_TRUE(s.noLabour);
        EXPECT_GT(s.lossLo, lastLoss);
        EXPECT_GE(s.tapsLo, lastTaps);
        lastLoss = s.lossLo;
        lastTaps = s.tapsLo;
        if (k == 0) {
            EXPECT_EQ(s.pumps, 0);
        }
        pump = pump || s.pumps >= 1;
        colours = colours || s.pumps >= 2;
        wrong = wrong || s.wrongPurifiers;
        doors = doors || s.doors;
        polluted = polluted || s.pollutedSpring;
        water = water || s.waterPurifier;
        moves = moves || s.limit == LimitKind::Moves;
        time = time || s.limit == LimitKind::Time;
        // The same weekday a week on asks for the same.
        EXPECT_EQ(dailySpec(dateOfDay(dayNumber(d) + 7)).lossLo, s.lossLo);
    }
    EXPECT_TRUE(pump && colours && wrong && doors && polluted && water && moves && time);
    EXPECT_EQ(dailySpec(previousDay(monday)).lossHi, 100);  // Sunday the hardest
}

TEST(Daily, SeedsComeFromTheDateAlone) {
    // FNV-1a 64 of "daily-2026-12-31" and of "daily-2026-12-31#1".
    EXPECT_EQ(dailySeed(at("2026-12-31")), 0xe8fa7d788e2bd900ULL);
    EXPECT_EQ(dailySeed(at("2026-12-31"), 1), 0x6c3ddbb758d57c58ULL);
    std::set<std::uint64_t> seen;
    for (Date d = at("2027-12-01"); d.year == 2027; d = nextDay(d))
        for (int a = 0; a < kDailyAttempts; ++a) seen.insert(dailySeed(d, a));
    EXPECT_EQ(seen.size(), 31u * kDailyAttempts);
}

struct GoldenDay {
    std::string date, hash;
};

// One list, read here and by the browser test: the daily level of a date
// is the same level on the desktop and on the web.
std::vector<GoldenDay> goldenDays() {
    std::ifstream f(std::string(TARNWELL_FIXTURES) + "/daily-golden.json");
    std::stringstream text;
    text << f.rdbuf();
    const auto doc = JsonDocument::parse(text.str());
    std::vector<GoldenDay> out;
    if (!doc) return out;
    const JsonNode days = doc->root()["days"];
    for (std::size_t k = 0; k < days.size(); ++k) out.push_back({days[k]["date"].textOr(), days[k]["hash"].textOr()});
    return out;
}

// Every golden date has its level, the same one each time it is asked
// for, made to its weekday's filters; and the week's levels grow harder.
TEST(Daily, MakesTheGoldenLevels) {
    const auto golden = goldenDays();
    ASSERT_EQ(golden.size(), 60u);
    int lossSum[7] = {}, count[7] = {};
    for (const GoldenDay& g : golden) {
        SCOPED_TRACE(g.date);
        const auto date = parseDate(g.date);
        ASSERT_TRUE(date.has_value());
        const auto made = dailyLevel(*date);
        ASSERT_TRUE(made.has_value());
        EXPECT_EQ(hashText(levelHash(made->level)), g.hash);
        EXPECT_EQ(levelHash(dailyLevel(*date)->level), levelHash(made->level));

        const LevelSpec spec = dailySpec(*date);
        EXPECT_EQ(made->grade.arrangements, 1);
        EXPECT_GE(made->grade.fewestTaps, spec.tapsLo);
        EXPECT_LE(made->grade.fewestTaps, spec.tapsHi);
        EXPECT_EQ(made->level.turn > 0, spec.limit == LimitKind::Moves);
        EXPECT_EQ(made->level.time > 0, spec.limit == LimitKind::Time);
        lossSum[weekday(*date)] += made->grade.lossPercent();
        ++count[weekday(*date)];
    }
    for (int w = 0; w < 7; ++w) ASSERT_GT(count[w], 0);
    EXPECT_LT(lossSum[0] * count[6], lossSum[6] * count[0]);  // Monday's mean loss below Sunday's
}

TEST(Daily, NoLevelForADateThatDoesNotExist) { EXPECT_FALSE(dailyLevel(Date{2027, 2, 29}).has_value()); }

}  // namespace
}  // namespace tw::design
