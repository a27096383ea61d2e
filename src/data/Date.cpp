/*
 * Converts between calendar dates, their text and a plain count of days, and finds the player's
 * local date. dayNumber and dateOfDay are the core: stepping a day, the weekday and the local date
 * all go through the day count, so month ends and leap years are handled in one place. parseDate
 * and isValidDate screen input; the arithmetic itself does no checking and expects a real date.
 */
#include "data/Date.h"

#include "platform/Services.h"

namespace tw {

namespace {

// Integer division rounding down, for days and seconds before 1970.
std::int64_t floorDiv(std::int64_t a, std::int64_t b) { return a / b - ((a % b != 0) && ((a < 0) != (b < 0)) ? 1 : 0); }

}  // namespace

bool isLeapYear(int year) { return (year % 4 == 0 && year % 100 != 0) || year % 400 == 0; }

int daysInMonth(int year, int month) {
    static const int lengths[12] = {31, 28, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};
    // Guards the table index below. The 0 also makes isValidDate fail, as no day from 1 up fits a
    // month of length 0.
    if (month < 1 || month > 12) return 0;
    return month == 2 && isLeapYear(year) ? 29 : lengths[month - 1];
}

bool isValidDate(const Date& date) {
    return date.year >= 1 && date.year <= 9999 && date.day >= 1 && date.day <= daysInMonth(date.year, date.month);
}

std::optional<Date> parseDate(const std::string& text) {
    // The length is tested first, so the fixed positions read below exist.
    if (text.size() != 10 || text[4] != '-' || text[7] != '-') return std::nullopt;
    auto number = [&](std::size_t from, std::size_t count, int* out) {
        int v = 0;
        for (std::size_t k = from; k < from + count; ++k) {
            // Only digits pass, so a sign or a space inside a field is refused.
            if (text[k] < '0' || text[k] > '9') return false;
            v = v * 10 + (text[k] - '0');
        }
        *out = v;
        return true;
    };
    Date d;
    if (!number(0, 4, &d.year) || !number(5, 2, &d.month) || !number(8, 2, &d.day)) return std::nullopt;
    if (!isValidDate(d)) return std::nullopt;
    return d;
}

std::string dateText(const Date& date) {
    std::string text = "0000-00-00";
    // Fills digits from the right over the zeros: month 7 puts '7' at position 6 and '0' at
    // position 5.
    auto put = [&](std::size_t last, std::size_t width, int v) {
        for (std::size_t k = 0; k < width; ++k, v /= 10) text[last - k] = static_cast<char>('0' + v % 10);
    };
    put(3, 4, date.year);
    put(6, 2, date.month);
    put(9, 2, date.day);
    return text;
}

// Days are counted in eras of 400 years (146097 days), each starting on
// 1 March, so the leap day falls at the end of its year.
std::int64_t dayNumber(const Date& date) {
    // January and February count with the year before, as years here start in March. 1970-01-01
    // gives y 1969, era 4, yoe 369, doy 306 and doe 135080; 4 * 146097 + 135080 - 719468 is 0.
    const std::int64_t y = date.year - (date.month <= 2 ? 1 : 0);
    const std::int64_t era = floorDiv(y, 400);
    const std::int64_t yoe = y - era * 400;                                    // 0 to 399
    const std::int64_t mp = (date.month + 9) % 12;                             // March 0 ... February 11
    const std::int64_t doy = (153 * mp + 2) / 5 + date.day - 1;                // 0 to 365
    const std::int64_t doe = yoe * 365 + yoe / 4 - yoe / 100 + doy;            // 0 to 146096
    return era * 146097 + doe - 719468;                                        // 1970-01-01 is day 0
}

Date dateOfDay(std::int64_t days) {
    const std::int64_t z = days + 719468;
    const std::int64_t era = floorDiv(z, 146097);
    const std::int64_t doe = z - era * 146097;
    // Takes the leap days out before dividing by 365. The last term matters on an era's final day,
    // 146096: (146096 - 100 + 4 - 1) / 365 is 399, where without it the result would be 400.
    const std::int64_t yoe = (doe - doe / 1460 + doe / 36524 - doe / 146096) / 365;
    const std::int64_t doy = doe - (365 * yoe + yoe / 4 - yoe / 100);
    const std::int64_t mp = (5 * doy + 2) / 153;
    Date d;
    d.day = static_cast<int>(doy - (153 * mp + 2) / 5 + 1);
    d.month = static_cast<int>(mp < 10 ? mp + 3 : mp - 9);
    d.year = static_cast<int>(yoe + era * 400 + (d.month <= 2 ? 1 : 0));
    return d;
}

// 1970-01-01 was a Thursday (3 counting from Monday).
int weekday(const Date& date) {
    const std::int64_t w = (dayNumber(date) + 3) % 7;
    // The remainder is negative for earlier dates: 1969-12-28 is day -4, giving -1, then 6 for
    // Sunday.
    return static_cast<int>(w < 0 ? w + 7 : w);
}

Date nextDay(const Date& date) { return dateOfDay(dayNumber(date) + 1); }

Date previousDay(const Date& date) { return dateOfDay(dayNumber(date) - 1); }

Date localDate(std::int64_t unixSeconds, int utcOffsetMinutes) {
    // Rounding down matters west of UTC: second 0 at offset -60 is -3600, which is day -1,
    // 1969-12-31.
    return dateOfDay(floorDiv(unixSeconds + static_cast<std::int64_t>(utcOffsetMinutes) * 60, 86400));
}

Date localToday(WallClock& clock) {
    const std::int64_t now = clock.unixSeconds();
    // The offset is asked for the same instant as the time, so both agree around a clock change.
    return localDate(now, clock.utcOffsetMinutes(now));
}

}  // namespace tw
