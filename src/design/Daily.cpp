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
    bool pollutedSpring;
    LimitKind limit;
    int tapsLo, tapsHi;
    int lossLo, lossHi;
};

// Monday to Sunday. Each day brings one rule more than the day before, or
// the same rules harder; the loss bands overlap so every day finds levels
// quickly, and climb so the week feels like a climb. Sunday's board is the
// dearest to make, so its limit went to Saturday: a timed combined board
// took up to 400 ms to find, an untimed one half that.
constexpr DailyDay kWeek[7] = {
    {"channels", 1, 1, 2, false, LimitKind::None, 5, 9, 0, 35},
    {"section", 1, 0, 0, false, LimitKind::None, 6, 10, 10, 45},
    {"section", 2, 0, 0, false, LimitKind::None, 7, 12, 25, 60},
    {"section", 3, 0, 0, false, LimitKind::None, 8, 13, 30, 65},
    {"section", 3, 0, 0, true, LimitKind::Moves, 9, 14, 40, 75},
    {"section", 4, 0, 0, false, LimitKind::Time, 9, 14, 50, 85},
    {"combined", 4, 0, 0, false, LimitKind::None, 11, 16, 60, 100},
};

}  // namespace

LevelSpec dailySpec(const Date& date) {
    const DailyDay& d = kWeek[weekday(date)];
    LevelSpec spec = *kindSpec(d.kind, d.section);
    if (d.springs > 0) spec.springs = d.springs;
    if (d.sprouts > 0) spec.sprouts = d.sprouts;
    spec.pollutedSpring = d.pollutedSpring;
    spec.limit = d.limit;
    spec.tapsLo = d.tapsLo;
    spec.tapsHi = d.tapsHi;
    spec.maxArrangements = 1;
    spec.noSearch = true;
    spec.noLabour = true;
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
