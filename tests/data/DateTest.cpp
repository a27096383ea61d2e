#include "data/Date.h"

#include <gtest/gtest.h>

#include <stdlib.h>
#include <time.h>

#include <cstdint>
#include <string>

#include "platform/Services.h"

namespace tw {
namespace {

Date at(const char* text) { return *parseDate(text); }

TEST(Date, ReadsAndWritesOnlyRealDatesInItsOneForm) {
    struct Case {
        const char* text;
        bool valid;
    };
    const Case cases[] = {
        {"2026-12-31", true},  {"2027-01-01", true},   {"2028-02-29", true},  {"2000-02-29", true},
        {"0001-01-01", true},  {"9999-12-31", true},   {"2027-02-29", false}, {"2100-02-29", false},
        {"1900-02-29", false}, {"2027-04-31", false},  {"2027-13-01", false}, {"2027-00-10", false},
        {"2027-01-00", false}, {"0000-01-01", false},  {"2027-4-05", false},  {"2027-04-05 ", false},
        {"2027/04/05", false}, {"+027-04-05", false},  {"2027-0a-05", false}, {"", false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text);
        const auto d = parseDate(c.text);
        ASSERT_EQ(d.has_value(), c.valid);
        if (d) {
            EXPECT_EQ(dateText(*d), c.text);
        }
    }
    EXPECT_EQ(dateText(Date{33, 7, 4}), "0033-07-04");
}

// Every day of eight centuries, counted the slow way (a day at a time, a
// month rolling over at its length), agrees with the day numbers, the
// weekdays and the next and previous day.
TEST(Date, CountsEveryDayOfEightCenturies) {
    Date slow{1600, 1, 1};
    std::int64_t n = dayNumber(slow);
    EXPECT_EQ(n, -135140);
    EXPECT_EQ(weekday(slow), 5);  // a Saturday
    int week = weekday(slow);
    while (slow.year <= 2400) {
        ASSERT_EQ(dateOfDay(n), slow) << dateText(slow);
        ASSERT_EQ(dayNumber(slow), n) << dateText(slow);
        ASSERT_EQ(weekday(slow), week) << dateText(slow);
        Date next = slow;
        if (++next.day > daysInMonth(next.year, next.month)) {
            next.day = 1;
            if (++next.month > 12) {
                next.month = 1;
                ++next.year;
            }
        }
        ASSERT_EQ(nextDay(slow), next) << dateText(slow);
        ASSERT_EQ(previousDay(next), slow) << dateText(slow);
        slow = next;
        ++n;
        week = (week + 1) % 7;
    }
    EXPECT_EQ(dayNumber(at("1970-01-01")), 0);
    EXPECT_EQ(weekday(at("1970-01-01")), 3);  // a Thursday
    EXPECT_EQ(weekday(at("2026-12-31")), 3);
    EXPECT_EQ(weekday(at("2028-02-29")), 1);  // a Tuesday
    EXPECT_EQ(dayNumber(at("0001-01-01")), -719162);
    EXPECT_EQ(dayNumber(at("9999-12-31")), 2932896);
}

// The date turns at the player's own midnight, on either side of UTC and
// before 1970.
TEST(Date, TurnsAtLocalMidnight) {
    struct Case {
        const char* name;
        std::int64_t seconds;
        int offsetMinutes;
        const char* date;
    };
    const std::int64_t newYear = dayNumber(at("2027-01-01")) * 86400;
    const Case cases[] = {
        {"last second of the year, UTC", newYear - 1, 0, "2026-12-31"},
        {"first second of the year, UTC", newYear, 0, "2027-01-01"},
        {"UTC new year is evening in New York", newYear + 3600, -300, "2026-12-31"},
        {"New York's midnight", newYear + 5 * 3600, -300, "2027-01-01"},
        {"Kiribati is a day ahead", newYear - 10 * 3600, 840, "2027-01-01"},
        {"half-hour zone, a minute early", newYear - 330 * 60 - 60, 330, "2026-12-31"},
        {"half-hour zone, on the minute", newYear - 330 * 60, 330, "2027-01-01"},
        {"before 1970", -1, 0, "1969-12-31"},
        {"leap day", dayNumber(at("2028-02-29")) * 86400 + 86399, 0, "2028-02-29"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(dateText(localDate(c.seconds, c.offsetMinutes)), c.date);
    }
}

// The player's day as the machine's clock and zone name it: the zone's
// offset at that instant, summer time included, turns the date.
TEST(Date, TodayFollowsTheMachinesZone) {
    const char* saved = std::getenv("TZ");
    const std::string before = saved ? saved : "";
    struct Case {
        const char* zone;  // POSIX rules, so no zone files are needed
        const char* instant;
        int offsetMinutes;
    };
    const Case cases[] = {
        {"UTC0", "2027-01-15", 0},
        {"IST-5:30", "2027-01-15", 330},
        {"EST5EDT,M3.2.0,M11.1.0", "2027-01-15", -300},
        {"EST5EDT,M3.2.0,M11.1.0", "2027-07-15", -240},
    };
    SystemClock clock;
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.zone) + " " + c.instant);
        setenv("TZ", c.zone, 1);
        tzset();
        const std::int64_t noon = dayNumber(at(c.instant)) * 86400 + 12 * 3600;
        EXPECT_EQ(clock.utcOffsetMinutes(noon), c.offsetMinutes);
    }
    // A quarter to midnight UTC is already tomorrow in India.
    FixedClock late(dayNumber(at("2027-01-15")) * 86400 + 23 * 3600 + 45 * 60, 330);
    EXPECT_EQ(dateText(localToday(late)), "2027-01-16");
    late.offsetMinutes = 0;
    EXPECT_EQ(dateText(localToday(late)), "2027-01-15");
    if (saved) setenv("TZ", before.c_str(), 1);
    else unsetenv("TZ");
    tzset();
}

}  // namespace
}  // namespace tw
