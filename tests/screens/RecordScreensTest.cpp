// The daily, endless and statistics screens driven through a headless app:
// what they show of the play record, and the puzzle each tap sends to the
// play screen.

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "data/Constant.h"
#include "data/DailyRecord.h"
#include "data/PlayRecord.h"
#include "design/Endless.h"
#include "design/LevelCode.h"
#include "design/LevelDoc.h"
#include "design/PlayRequest.h"
#include "platform/Store.h"
#include "screens/DailyScript.h"
#include "ScreensFixture.h"

namespace tw::testing {
namespace {

Date daysBefore(int back) { return dateOfDay(dayNumber(kToday) - back); }

class RecordScreensTest : public ScreensFixture {
public:
    RecordScreensTest() { makeApp(); }

    std::string text(const std::string& path) { return at(path).label->text; }

    /// What a store written before the record holds: progress, settings.
    void oldStore() {
        store->setInt(SavedKeys::levelKey(1, 1), 1);
        store->setInt(SavedKeys::levelKey(1, 2), 1);
        store->setInt(SavedKeys::starKey(1, 1), 1);
        store->setInt(Constant::SECTION_ID, 1);
        store->setInt(SavedKeys::TERMS_ACCEPTED, 1);
    }

    /// Dailies: five days in a row in January, for the best streak; the
    /// last three days won on their days (today among them), today's and
    /// the one before in the fewest taps; 20 days back won late with a star.
    void dailies() {
        for (int day = 1; day <= 5; ++day) {
            const Date d{2027, 1, day};
            ASSERT_EQ(recordWin(*store, d, 10, 10, false, d), DailyWin::Streak);
        }
        for (int back : {2, 1, 0}) {
            const Date d = daysBefore(back);
            ASSERT_EQ(recordWin(*store, d, back == 2 ? 15 : 12, 12, false, d), DailyWin::Streak);
        }
        ASSERT_EQ(recordWin(*store, daysBefore(20), 9, 9, false, kToday), DailyWin::Stats);
    }

    /// The level each tap sends: its document as text.
    static std::string levelOf(const PlayRequest& r) { return design::levelText(r.level); }
};

// Today is the player's own date, not UTC's; the calendar holds today and
// the 30 days before, each on its weekday, won days green, starred ones
// with the star, and today ringed.
TEST_F(RecordScreensTest, DailyScreenShowsTodayAndTheLastDays) {
    dailies();
    open("DailyScene");
    EXPECT_EQ(text("today/date"), "2027-03-14");
    EXPECT_EQ(text("status"), "Won in 12 taps (fewest 12)");
    EXPECT_TRUE(at("today/won").isShown());
    EXPECT_TRUE(at("today/star").isShown());
    EXPECT_EQ(text("calendar/streak"), "Streak 3 \u00b7 best 5");
    EXPECT_EQ(text("calendar/months"), "February \u2013 March 2027");
    EXPECT_EQ(node("calendar/day31"), nullptr);
    struct Day {
        int back;
        const char* number;
        bool won, star;
    };
    for (const Day& d : std::vector<Day>{{0, "14", true, true},
                                         {1, "13", true, true},
                                         {2, "12", true, false},
                                         {3, "11", false, false},
                                         {20, "22", true, true},
                                         {30, "12", false, false}}) {
        SCOPED_TRACE("day " + std::to_string(d.back));
        Node& cell = at("calendar/day" + std::to_string(d.back));
        EXPECT_EQ(cell.find("number")->label->text, d.number);
        EXPECT_EQ(cell.sprite->name, d.won ? "day-cell-won" : "day-cell");
        EXPECT_EQ(cell.find("star")->isShown(), d.star);
        EXPECT_EQ(cell.find("ring") != nullptr, d.back == 0);
    }
    // The oldest day and each month's first name their month.
    EXPECT_EQ(at("calendar/day30/month").label->text, "Feb");
    EXPECT_EQ(at("calendar/day13/month").label->text, "Mar");
    EXPECT_EQ(at("calendar/day13/number").label->text, "1");
    EXPECT_EQ(node("calendar/day12/month"), nullptr);
    // A week to a row: the same weekday, one row apart.
    EXPECT_FLOAT_EQ(at("calendar/day0").position.x, at("calendar/day7").position.x);
    EXPECT_GT(at("calendar/day7").position.y, at("calendar/day0").position.y);
    EXPECT_EQ(DailyScript::kCalendarDays, kDailyCatchUpDays + 1);
}

// A tap on a day sends that date's puzzle, opened today, and counts the
// date as played once however often it opens; the big button is today's.
TEST_F(RecordScreensTest, ADayOpensItsOwnPuzzle) {
    struct Tap {
        const char* path;
        int back;
        int playedAfter;
    };
    const std::vector<Tap> taps = {
        {"calendar/day3", 3, 1}, {"calendar/day3", 3, 1}, {"today", 0, 2}, {"calendar/day30", 30, 3}};
    for (const Tap& t : taps) {
        SCOPED_TRACE(t.path);
        PlayRequest::playSection();
        open("DailyScene");
        const int flushes = memory->flushes;
        tap(t.path);
        EXPECT_EQ(current(), "PlayScene");
        const PlayRequest& r = PlayRequest::current;
        EXPECT_EQ(r.kind, PuzzleKind::Daily);
        EXPECT_EQ(r.date, daysBefore(t.back));
        EXPECT_EQ(r.today, kToday);
        const auto expected = dailyRequest(daysBefore(t.back), kToday);
        ASSERT_TRUE(expected);
        EXPECT_EQ(levelOf(r), levelOf(*expected));
        EXPECT_EQ(r.code, expected->code);
        EXPECT_EQ(statistics(*store, kToday).dailiesPlayed, t.playedAfter);
        EXPECT_GT(memory->flushes, flushes);
    }
}

// After a daily or endless puzzle, the ways into a section's level send
// the section's level again.
TEST_F(RecordScreensTest, SectionLevelsReplaceAnEarlierRequest) {
    for (const char* path : {"menu/demo", "grid/level1"}) {
        SCOPED_TRACE(path);
        open("DailyScene");
        tap("calendar/day1");
        ASSERT_EQ(PlayRequest::current.kind, PuzzleKind::Daily);
        open(path[0] == 'm' ? "MenuScene" : "LevelScene");
        app->advance(0.5);  // the level select's cover slides away
        tap(path);
        EXPECT_EQ(current(), "PlayScene");
        EXPECT_EQ(PlayRequest::current.kind, PuzzleKind::Section);
    }
}

// Each difficulty shows its wins and stars; a tap sends a new puzzle of
// that difficulty whose link makes the same level again, and the next tap
// another one.
TEST_F(RecordScreensTest, EndlessButtonsMakeANewPuzzleEachTime) {
    recordEndlessWin(*store, 1, true);
    recordEndlessWin(*store, 1, false);
    recordEndlessWin(*store, 3, true);
    open("MoreScene");
    const char* names[4] = {"easy", "medium", "hard", "expert"};
    const char* wins[4] = {"0", "2", "0", "1"};
    const char* stars[4] = {"0", "1", "0", "1"};
    for (int d = 0; d < 4; ++d) {
        SCOPED_TRACE(names[d]);
        EXPECT_EQ(text(std::string(names[d]) + "/caption"), design::difficultyTitle(d));
        EXPECT_EQ(text(std::string(names[d]) + "/wins"), wins[d]);
        EXPECT_EQ(text(std::string(names[d]) + "/stars"), stars[d]);
    }

    std::vector<std::string> levels;
    for (int i = 0; i < 2; ++i) {
        open("MoreScene");
        tap("medium");
        ASSERT_EQ(current(), "PlayScene");
        const PlayRequest& r = PlayRequest::current;
        EXPECT_EQ(r.kind, PuzzleKind::Endless);
        EXPECT_EQ(r.difficulty, 1);
        const auto decoded = design::decodeLevel(r.code);
        ASSERT_TRUE(decoded && decoded->generated) << r.code;
        EXPECT_EQ(decoded->generated->kind, design::endlessKind(1));
        EXPECT_EQ(decoded->generated->section, 2);
        EXPECT_EQ(decoded->generated->seed, r.seed);
        EXPECT_EQ(design::levelText(decoded->level), levelOf(r));
        levels.push_back(levelOf(r));
    }
    EXPECT_NE(levels[0], levels[1]);
}

// The statistics screen shows the figures of a prepared store.
TEST_F(RecordScreensTest, StatisticsShowThePreparedRecord) {
    for (int n = 1; n <= 30; ++n) store->setInt(SavedKeys::levelKey(1, n), 1);
    for (int n = 1; n <= 12; ++n) store->setInt(SavedKeys::starKey(1, n), 1);
    for (int n = 1; n <= 7; ++n) store->setInt(SavedKeys::levelKey(3, n), 1);
    dailies();
    for (int back : {0, 1, 2, 20, 25}) countDailyPlayed(*store, daysBefore(back));
    for (int back : {0, 1, 2, 20}) countDailyWon(*store, daysBefore(back));
    recordEndlessWin(*store, 0, true);
    recordEndlessWin(*store, 0, false);
    recordEndlessWin(*store, 2, false);
    for (bool hinted : {false, false, false, true}) countWin(*store, hinted);
    open("StatsScene");
    const std::vector<std::pair<std::string, std::string>> shown = {
        {"panel/sections/section1/value", "30/30"}, {"panel/sections/section1/stars", "12"},
        {"panel/sections/section2/value", "0/30"},  {"panel/sections/section3/value", "7/30"},
        {"panel/sections/section3/stars", "0"},     {"panel/sections/section4/caption", "Winter highlands"},
        {"panel/daily/played/value", "5"},          {"panel/daily/won/value", "4"},
        {"panel/daily/streak/value", "3"},          {"panel/daily/best/value", "5"},
        {"panel/endless/easy/value", "2"},          {"panel/endless/easy/stars", "1"},
        {"panel/endless/hard/value", "1"},          {"panel/endless/expert/value", "0"},
        {"panel/noHint/value", "75%"},              {"panel/noHint/caption", "of 4 wins"},
    };
    for (const auto& [path, value] : shown) EXPECT_EQ(text(path), value) << path;
}

// A store from before the record: its levels count, and everything else
// reads as nothing yet, on every screen.
TEST_F(RecordScreensTest, AnOldStoreShowsNoRecord) {
    oldStore();
    open("StatsScene");
    EXPECT_EQ(text("panel/sections/section1/value"), "2/30");
    EXPECT_EQ(text("panel/sections/section1/stars"), "1");
    for (const char* path : {"panel/daily/played/value", "panel/daily/won/value", "panel/daily/streak/value",
                             "panel/daily/best/value", "panel/endless/easy/value", "panel/endless/expert/stars"})
        EXPECT_EQ(text(path), "0") << path;
    EXPECT_EQ(text("panel/noHint/value"), "\u2014");
    EXPECT_EQ(text("panel/noHint/caption"), "no wins yet");

    open("DailyScene");
    EXPECT_EQ(text("status"), "Not won yet");
    EXPECT_FALSE(at("today/won").isShown());
    EXPECT_EQ(text("calendar/streak"), "Streak 0 \u00b7 best 0");
    for (int back = 0; back < DailyScript::kCalendarDays; ++back) {
        Node& cell = at("calendar/day" + std::to_string(back));
        EXPECT_EQ(cell.sprite->name, "day-cell") << back;
        EXPECT_FALSE(cell.find("star")->isShown()) << back;
    }

    open("MoreScene");
    EXPECT_EQ(text("easy/wins"), "0");
    EXPECT_EQ(text("expert/stars"), "0");
}

}  // namespace
}  // namespace tw::testing
