// The daily record: each date's best win, the streak of days won on their
// own day and the best streak, all read back from the store.

#include "data/DailyRecord.h"

#include <gtest/gtest.h>

#include <string>

#include "data/Constant.h"
#include "platform/Store.h"

namespace tw {
namespace {

Date at(const char* text) { return *parseDate(text); }

// A player who wins each day's level on the day, from `first` to `last`.
void winEveryDay(Store& store, const char* first, const char* last) {
    for (Date d = at(first); dayNumber(d) <= dayNumber(at(last)); d = nextDay(d))
        ASSERT_EQ(recordWin(store, d, 10, 10, false, d), DailyWin::Streak) << dateText(d);
}

TEST(DailyRecord, AStoreWithoutDailyKeysReadsAsNoRecord) {
    MemoryStore store;
    // What a store written before daily play holds.
    store.setInt("level1_1", 1);
    store.setInt(Constant::SECTION_ID, 2);
    const DailyRecord r = dailyRecord(store, at("2026-12-31"));
    EXPECT_FALSE(r.won);
    EXPECT_FALSE(r.star);
    EXPECT_EQ(r.taps, 0);
    EXPECT_EQ(streak(store, at("2026-12-31")), 0);
    EXPECT_EQ(bestStreak(store), 0);
    // A value no version wrote is no win either.
    store.setInt(SavedKeys::dailyKey(at("2026-12-30"), "won"), 7);
    EXPECT_FALSE(dailyRecord(store, at("2026-12-30")).won);
    EXPECT_EQ(SavedKeys::dailyKey(at("2026-12-30"), "won"), "daily_2026-12-30_won");
}

// A win keeps its figures; a better replay replaces them, a worse one
// does not, and the star follows the kept win.
TEST(DailyRecord, KeepsTheBestWinOfADate) {
    MemoryStore store;
    const Date d = at("2027-03-14");
    EXPECT_EQ(recordWin(store, d, 16, 12, true, d), DailyWin::Streak);
    DailyRecord r = dailyRecord(store, d);
    EXPECT_TRUE(r.won && r.onItsDay && r.hinted && !r.star);
    EXPECT_EQ(r.taps, 16);
    EXPECT_EQ(r.fewest, 12);

    EXPECT_EQ(recordWin(store, d, 14, 12, false, d), DailyWin::Streak);  // no hint beats fewer taps with one
    EXPECT_EQ(recordWin(store, d, 13, 12, true, d), DailyWin::Streak);
    r = dailyRecord(store, d);
    EXPECT_EQ(r.taps, 14);
    EXPECT_FALSE(r.hinted);
    EXPECT_FALSE(r.star);

    EXPECT_EQ(recordWin(store, d, 12, 12, false, d), DailyWin::Streak);
    EXPECT_EQ(recordWin(store, d, 13, 12, false, d), DailyWin::Streak);
    r = dailyRecord(store, d);
    EXPECT_EQ(r.taps, 12);
    EXPECT_TRUE(r.star);
    EXPECT_EQ(streak(store, d), 1);  // four wins of one date: one day
    EXPECT_EQ(bestStreak(store), 1);
}

// Days in a row, across the end of a month, of a year and a leap day; the
// streak lives on through the next day while its level is still to play,
// and a missed day breaks it.
TEST(DailyRecord, CountsDaysInARowEndingTodayOrYesterday) {
    MemoryStore store;
    winEveryDay(store, "2027-12-29", "2028-01-02");
    EXPECT_EQ(streak(store, at("2028-01-02")), 5);
    EXPECT_EQ(streak(store, at("2028-01-03")), 5);  // today's not played yet
    EXPECT_EQ(streak(store, at("2028-01-04")), 0);  // a day missed
    EXPECT_EQ(streak(store, at("2027-12-31")), 3);  // as it stood on the last day of the year
    EXPECT_EQ(bestStreak(store), 5);

    MemoryStore leap;
    winEveryDay(leap, "2028-02-27", "2028-03-01");
    EXPECT_EQ(streak(leap, at("2028-03-01")), 4);
}

// The level of the day before, finished after midnight, counts on its own
// day when the screen passes the date it was opened on; the new day's
// level then carries the streak on.
TEST(DailyRecord, MidnightTurnsTheDay) {
    MemoryStore store;
    const std::int64_t midnight = dayNumber(at("2027-01-01")) * 86400;
    const Date opened = localDate(midnight - 60, 0);  // 23:59 on 31 December
    EXPECT_EQ(recordWin(store, opened, 9, 9, false, opened), DailyWin::Streak);
    const Date now = localDate(midnight + 60, 0);  // 00:01
    EXPECT_EQ(dateText(now), "2027-01-01");
    EXPECT_EQ(streak(store, now), 1);
    EXPECT_EQ(recordWin(store, now, 9, 9, false, now), DailyWin::Streak);
    EXPECT_EQ(streak(store, now), 2);
    // The same instants one time zone west are still the old year.
    EXPECT_EQ(dateText(localDate(midnight + 60, -60)), "2026-12-31");
}

// A gap breaks the streak; the best streak stays as it was, and a new
// streak passes it only when it is longer.
TEST(DailyRecord, AGapBreaksTheStreakButTheBestIsKept) {
    MemoryStore store;
    winEveryDay(store, "2027-05-01", "2027-05-04");
    EXPECT_EQ(bestStreak(store), 4);
    winEveryDay(store, "2027-05-06", "2027-05-07");
    EXPECT_EQ(streak(store, at("2027-05-07")), 2);
    EXPECT_EQ(bestStreak(store), 4);
    winEveryDay(store, "2027-05-08", "2027-05-10");
    EXPECT_EQ(streak(store, at("2027-05-10")), 5);
    EXPECT_EQ(bestStreak(store), 5);
}

// Older dates of the last 30 days are kept for their figures, but fill no
// gap in a streak; a date beyond them or after today is refused.
TEST(DailyRecord, OlderDatesCountForStatsNotForTheStreak) {
    MemoryStore store;
    const Date today = at("2027-01-10");
    winEveryDay(store, "2027-01-08", "2027-01-10");
    EXPECT_EQ(recordWin(store, at("2027-01-07"), 8, 8, false, today), DailyWin::Stats);
    const DailyRecord late = dailyRecord(store, at("2027-01-07"));
    EXPECT_TRUE(late.won && late.star);
    EXPECT_FALSE(late.onItsDay);
    EXPECT_EQ(streak(store, today), 3);
    EXPECT_EQ(recordWin(store, at("2026-12-11"), 8, 8, false, today), DailyWin::Stats);  // 30 days back
    EXPECT_EQ(recordWin(store, at("2026-12-10"), 8, 8, false, today), DailyWin::Refused);
    EXPECT_EQ(recordWin(store, at("2027-01-11"), 8, 8, false, today), DailyWin::Refused);
    EXPECT_FALSE(dailyRecord(store, at("2026-12-10")).won);
    EXPECT_FALSE(dailyRecord(store, at("2027-01-11")).won);
    // Won late first, then "on its day" by a clock set back: still late.
    EXPECT_EQ(recordWin(store, at("2027-01-07"), 8, 8, false, at("2027-01-07")), DailyWin::Stats);
    EXPECT_EQ(streak(store, today), 3);
}

// A clock set back: a date already won never grows the streak again, and
// days before the latest one won on its day cannot be won for the streak.
TEST(DailyRecord, AClockSetBackCannotGrowTheStreak) {
    MemoryStore store;
    winEveryDay(store, "2027-02-01", "2027-02-03");
    EXPECT_EQ(bestStreak(store), 3);
    // Back to the 2nd: a replay of it and its figures, no more days.
    EXPECT_EQ(recordWin(store, at("2027-02-02"), 10, 10, false, at("2027-02-02")), DailyWin::Streak);
    EXPECT_EQ(streak(store, at("2027-02-03")), 3);
    // Back before the first day won: the 31st of January is no part of it.
    EXPECT_EQ(recordWin(store, at("2027-01-31"), 10, 10, false, at("2027-01-31")), DailyWin::Stats);
    EXPECT_EQ(streak(store, at("2027-02-03")), 3);
    EXPECT_EQ(bestStreak(store), 3);
    // The clock put right: the next day goes on with the streak.
    EXPECT_EQ(recordWin(store, at("2027-02-04"), 10, 10, false, at("2027-02-04")), DailyWin::Streak);
    EXPECT_EQ(streak(store, at("2027-02-04")), 4);
    EXPECT_EQ(bestStreak(store), 4);
}

// The share text across the year's first and last days, stars, hints and
// streak lengths.
TEST(DailyRecord, ShareText) {
    struct Case {
        const char* date;
        DailyRecord record;
        int streak;
        const char* text;
    };
    const Case cases[] = {
        {"2026-12-31", {true, true, 14, 14, false, true}, 5,
         "Tarnwell daily 2026-12-31 \u2605 14 taps (fewest 14) \u00b7 no hint \u00b7 5-day streak"},
        {"2027-01-01", {true, true, 17, 14, false, false}, 1,
         "Tarnwell daily 2027-01-01 17 taps (fewest 14) \u00b7 no hint \u00b7 1-day streak"},
        {"2028-02-29", {true, true, 12, 9, true, false}, 12,
         "Tarnwell daily 2028-02-29 12 taps (fewest 9) \u00b7 hint used \u00b7 12-day streak"},
        {"2027-06-15", {true, false, 9, 9, true, false}, 0,
         "Tarnwell daily 2027-06-15 9 taps (fewest 9) \u00b7 hint used"},
        {"2027-06-16", {true, true, 1, 1, false, true}, 2,
         "Tarnwell daily 2027-06-16 \u2605 1 tap (fewest 1) \u00b7 no hint \u00b7 2-day streak"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.date);
        EXPECT_EQ(shareText(at(c.date), c.record, c.streak), c.text);
    }
    // From the store: the record and the streak as they were saved.
    MemoryStore store;
    winEveryDay(store, "2026-12-27", "2026-12-30");
    ASSERT_EQ(recordWin(store, at("2026-12-31"), 14, 14, false, at("2026-12-31")), DailyWin::Streak);
    EXPECT_EQ(shareText(at("2026-12-31"), dailyRecord(store, at("2026-12-31")), streak(store, at("2026-12-31"))),
              cases[0].text);
}

}  // namespace
}  // namespace tw
