#include "design/Daily.h"

#include <string>

namespace tw::design {

namespace {

std::uint64_t fnv1a(const std::string& text) {
    std::uint64_t h = 0xcbf29ce484222325ULL;
    for (const char ch : text) {
        h ^= static_cast<std::uint8_t>(ch);
        h *= 0x100000001b3ULL;
    }
    return h;
}

// One day of the week's level: the kind and section it starts from, the
// board's size, the rules added, the taps and the loss band.
struct DailyDay {
    const char* kind;
    int section;
    int springs, sprouts;  // 0: the kind's own
    bool wrongPurifiers, pollutedSpring;
    LimitKind limit;
    int tapsLo, tapsHi;
    int lossLo, lossHi;
};

// Monday to Sunday. Each day brings one rule more than the day before, or
// the same rules harder, and the loss bands climb. The level is made when
// the player opens it, so it must come within 150 ms on every date: each
// band lets through most of what its board gives (every candidate a band
// turns away has cost a full grade), and Sunday is two waters, not three
// (a board of three with doors and the water purifier, whose test solves
// the board once for every colour, took up to 650 ms).
constexpr DailyDay kWeek[7] = {
    {"channels", 1, 1, 2, false, false, LimitKind::None, 5, 9, 0, 40},
    {"section", 1, 0, 0, false, false, LimitKind::None, 6, 10, 5, 55},
    {"section", 2, 0, 0, false, false, LimitKind::None, 7, 12, 15, 70},
    {"section", 3, 0, 0, false, false, LimitKind::None, 8, 13, 20, 80},
    {"section", 3, 0, 0, false, true, LimitKind::Moves, 9, 14, 30, 90},
    {"section", 4, 0, 0, false, false, LimitKind::Time, 9, 14, 40, 95},
    {"section", 4, 0, 0, true, false, LimitKind::Moves, 11, 16, 50, 100},
};

}  // namespace

LevelSpec dailySpec(const Date& date) {
    const DailyDay& d = kWeek[weekday(date)];
    LevelSpec spec = *kindSpec(d.kind, d.section);
    if (d.springs > 0) spec.springs = d.springs;
    if (d.sprouts > 0) spec.sprouts = d.sprouts;
    spec.wrongPurifiers = spec.wrongPurifiers || d.wrongPurifiers;
    spec.pollutedSpring = d.pollutedSpring;
    spec.limit = d.limit;
    spec.tapsLo = d.tapsLo;
    spec.tapsHi = d.tapsHi;
    askForInsight(spec);
    spec.lossLo = d.lossLo;
    spec.lossHi = d.lossHi;
    return spec;
}

std::uint64_t dailySeed(const Date& date) { return dailySeed(date, 0); }

std::uint64_t dailySeed(const Date& date, int attempt) {
    std::string text = "daily-" + dateText(date);
    if (attempt > 0) text += "#" + std::to_string(attempt);
    return fnv1a(text);
}

std::optional<Generated> dailyLevel(const Date& date) {
    if (!isValidDate(date)) return std::nullopt;
    LevelSpec spec = dailySpec(date);
    for (int round = 0; round < 2; ++round) {
        for (int attempt = 0; attempt < kDailyAttempts; ++attempt)
            if (auto made = generate(spec, dailySeed(date, attempt))) return made;
        // The band is the one figure a board may miss by chance alone; the
        // rules and the insight filters stay.
        spec.lossLo = 0;
        spec.lossHi = 100;
    }
    return std::nullopt;
}

}  // namespace tw::design
