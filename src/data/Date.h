#pragma once
// A calendar date (proleptic Gregorian), worked out with integer arithmetic
// alone: the web build's standard library has no calendar of its own, and a
// date must name the same day, and the same daily level, everywhere.

#include <cstdint>
#include <optional>
#include <string>

namespace tw {

class WallClock;

struct Date {
    int year = 1970;
    int month = 1;  // 1 to 12
    int day = 1;    // 1 to the month's length

    friend bool operator==(const Date&, const Date&) = default;
};

/// Whether `year` has a 29 February: every fourth year, but not a century
/// unless it divides by 400.
bool isLeapYear(int year);

/// The days in `month` (1 to 12) of `year`; 0 for a month out of range.
int daysInMonth(int year, int month);

/// Whether the date exists: a year of four digits (1 to 9999), a month of
/// 1 to 12 and a day within it.
bool isValidDate(const Date& date);

/// The date written as exactly "YYYY-MM-DD" (four, two and two digits), or
/// none for any other text or a date that does not exist ("2027-02-29").
std::optional<Date> parseDate(const std::string& text);

/// The date as "YYYY-MM-DD", zero-padded.
std::string dateText(const Date& date);

/// Days from 1970-01-01 to `date` (negative before it).
std::int64_t dayNumber(const Date& date);

/// The date `days` days after 1970-01-01: dayNumber's inverse.
Date dateOfDay(std::int64_t days);

/// The day of the week: 0 Monday, 1 Tuesday, ... 6 Sunday.
int weekday(const Date& date);

/// The day after `date` and the day before it.
Date nextDay(const Date& date);
Date previousDay(const Date& date);

/// The date on the player's calendar at `unixSeconds` (seconds since
/// 1970-01-01 00:00 UTC) where clocks run `utcOffsetMinutes` ahead of UTC.
/// The daily level changes at the player's own midnight.
Date localDate(std::int64_t unixSeconds, int utcOffsetMinutes);

/// The date on the player's calendar now, by `clock`.
Date localToday(WallClock& clock);

}  // namespace tw
