// The play record: each shipped level's best win, the counters of wins,
// endless wins and dailies, and the statistics read back from the store.

#include "data/PlayRecord.h"

#include <gtest/gtest.h>

#include <array>
#include <string>
#include <vector>

#include "data/Constant.h"
#include "data/DailyRecord.h"
#include "platform/Store.h"

namespace tw {
namespace {

Date at(const char* text) { return *parseDate(text); }

// Wins of one level in turn, and the best kept after each: fewer taps
// replace it (with their time), more or as many do not; the fewest, once
// known, stays and fills in a best kept without it.
TEST(PlayRecord, KeepsTheBestWinOfALevel) {
    struct Win {
        int taps, fewest;
        std::int64_t at;
        int keptTaps, keptFewest;
        std::int64_t keptAt;
        const char* line;
    };
    const std::vector<Win> wins = {
        {14, 0, 100, 14, 0, 100, "best 14"},              // the first win, its fewest still unknown
        {16, 0, 200, 14, 0, 100, "best 14"},              // more taps: nothing changes
        {14, 10, 300, 14, 10, 100, "best 14 \u00b7 fewest 10"},  // as many, and the fewest now known
        {12, 0, 400, 12, 10, 400, "best 12 \u00b7 fewest 10"},   // fewer taps, the fewest kept
        {13, 10, 500, 12, 10, 400, "best 12 \u00b7 fewest 10"},
        {10, 10, 600, 10, 10, 600, "best 10 \u00b7 fewest 10"},
    };
    MemoryStore store;
    EXPECT_FALSE(levelBest(store, 2, 7).known);
    EXPECT_EQ(bestLine(levelBest(store, 2, 7)), "");
    for (const Win& w : wins) {
        SCOPED_TRACE(std::to_string(w.taps) + " taps at " + std::to_string(w.at));
        recordLevelWin(store, 2, 7, w.taps, w.fewest, w.at);
        const LevelBest best = levelBest(store, 2, 7);
        EXPECT_TRUE(best.known);
        EXPECT_EQ(best.taps, w.keptTaps);
        EXPECT_EQ(best.fewest, w.keptFewest);
        EXPECT_EQ(best.at, w.keptAt);
        EXPECT_EQ(bestLine(best), w.line);
    }
    // Each level keeps its own; a time past 2038 reads back whole.
    EXPECT_FALSE(levelBest(store, 2, 8).known);
    EXPECT_FALSE(levelBest(store, 3, 7).known);
    recordLevelWin(store, 4, 30, 20, 18, 4102444800);
    EXPECT_EQ(levelBest(store, 4, 30).at, 4102444800);
    EXPECT_EQ(SavedKeys::bestKey(4, 30, "taps"), "best4_30_taps");
}

// Each date counts once as played and once as won, however often it is
// opened or won; other dates count on their own.
TEST(PlayRecord, CountsEachDailyOnce) {
    MemoryStore store;
    const Date today = at("2027-03-14");
    for (int i = 0; i < 3; ++i) countDailyPlayed(store, today);
    countDailyPlayed(store, at("2027-03-02"));
    countDailyWon(store, today);
    countDailyWon(store, today);
    const Statistics s = statistics(store, today);
    EXPECT_EQ(s.dailiesPlayed, 2);
    EXPECT_EQ(s.dailiesWon, 1);
}

// What a store written before the record holds (levels won, a section, a
// sound setting) gives the statistics of its levels and nothing else: no
// best, no dailies, no endless wins, no share of wins without a hint.
TEST(PlayRecord, AStoreFromBeforeTheRecordReadsAsNoRecord) {
    MemoryStore store;
    store.setInt("level1_1", 1);
    store.setInt("level1_2", 1);
    store.setInt("star1_1", 1);
    store.setInt(Constant::SECTION_ID, 1);
    store.setInt(SavedKeys::SOUND_ON, 0);
    EXPECT_FALSE(levelBest(store, 1, 1).known);
    EXPECT_EQ(bestLine(levelBest(store, 1, 1)), "");
    const Statistics s = statistics(store, at("2027-03-14"));
    EXPECT_EQ(s.levelsWon[0], 2);
    EXPECT_EQ(s.stars[0], 1);
    EXPECT_EQ(s.dailiesPlayed + s.dailiesWon + s.streak + s.bestStreak, 0);
    for (int d = 0; d < 4; ++d) EXPECT_EQ(s.endlessWins[d] + s.endlessStars[d], 0) << d;
    EXPECT_EQ(s.wins, 0);
    EXPECT_EQ(s.noHintShare(), -1);
}

// The statistics of a store prepared with play of every mode.
TEST(PlayRecord, StatisticsFromAPreparedStore) {
    MemoryStore store;
    for (int n = 1; n <= 30; ++n) store.setInt(SavedKeys::levelKey(1, n), 1);
    for (int n = 1; n <= 12; ++n) store.setInt(SavedKeys::starKey(1, n), 1);
    for (int n = 1; n <= 5; ++n) store.setInt(SavedKeys::levelKey(3, n), 1);
    store.setInt(SavedKeys::starKey(3, 2), 1);
    // Three days in a row won on their day, the last yesterday.
    const Date today = at("2027-03-14");
    for (const char* d : {"2027-03-11", "2027-03-12", "2027-03-13"}) {
        countDailyPlayed(store, at(d));
        ASSERT_EQ(recordWin(store, at(d), 10, 10, false, at(d)), DailyWin::Streak);
        countDailyWon(store, at(d));
    }
    countDailyPlayed(store, today);
    recordEndlessWin(store, 0, true);
    recordEndlessWin(store, 0, false);
    recordEndlessWin(store, 3, true);
    recordEndlessWin(store, 4, true);   // no such difficulty: not kept
    recordEndlessWin(store, -1, true);
    for (bool hinted : {false, false, true}) countWin(store, hinted);

    const Statistics s = statistics(store, today);
    EXPECT_EQ(s.levelsWon, (std::array<int, 4>{30, 0, 5, 0}));
    EXPECT_EQ(s.stars, (std::array<int, 4>{12, 0, 1, 0}));
    EXPECT_EQ(s.dailiesPlayed, 4);
    EXPECT_EQ(s.dailiesWon, 3);
    EXPECT_EQ(s.streak, 3);
    EXPECT_EQ(s.bestStreak, 3);
    EXPECT_EQ(s.endlessWins, (std::array<int, 4>{2, 0, 0, 1}));
    EXPECT_EQ(s.endlessStars, (std::array<int, 4>{1, 0, 0, 1}));
    EXPECT_EQ(s.wins, 3);
    EXPECT_EQ(s.winsNoHint, 2);
    EXPECT_EQ(s.noHintShare(), 67);
    // The streak as of two days on is broken; the best stays.
    EXPECT_EQ(statistics(store, at("2027-03-16")).streak, 0);
    EXPECT_EQ(statistics(store, at("2027-03-16")).bestStreak, 3);
}

// The share rounds to whole per cent, half up.
TEST(PlayRecord, NoHintShareRounds) {
    struct Case {
        int wins, noHint, share;
    };
    const Case cases[] = {{0, 0, -1}, {1, 0, 0}, {1, 1, 100}, {3, 1, 33}, {3, 2, 67}, {8, 1, 13}, {200, 1, 1},
                          {201, 1, 0}};
    for (const Case& c : cases) {
        Statistics s;
        s.wins = c.wins;
        s.winsNoHint = c.noHint;
        EXPECT_EQ(s.noHintShare(), c.share) << c.noHint << " of " << c.wins;
    }
}

}  // namespace
}  // namespace tw
