#pragma once
// The daily level: one level a calendar date, the same on every platform,
// made by the generator from the date alone. The week climbs from a gentle
// Monday to the hardest level on Sunday, and by Sunday every rule of the
// game has had its day.

#include <cstdint>
#include <optional>

#include "data/Date.h"
#include "design/Generator.h"

namespace tw::design {

using Date = tw::Date;

/// The specification of the daily level on `date`'s day of the week:
/// Monday channels alone, Tuesday one pump, Wednesday two colours with
/// purifiers of the wrong colour, Thursday doors, Friday doors with a
/// polluted spring and a move limit, Saturday the water purifier against
/// the clock, Sunday the water purifier with wrong purifiers and a move
/// limit in the highest loss band. Every day asks for one winning
/// arrangement, deduction without search and no labour, and a local-fix
/// loss band that rises through the week.
LevelSpec dailySpec(const Date& date);

/// The seed of the daily level on `date`: FNV-1a 64 of "daily-YYYY-MM-DD".
std::uint64_t dailySeed(const Date& date);

/// The seed of the daily level's `attempt`-th try (0: dailySeed): the next
/// seeds are FNV-1a 64 of "daily-YYYY-MM-DD#1", "#2", ..., so a date that
/// finds nothing at first still has one level everywhere.
std::uint64_t dailySeed(const Date& date, int attempt);

/// How many seeds dailyLevel tries before it widens the loss band.
inline constexpr int kDailyAttempts = 6;

/// Makes the daily level of `date`: dailySpec from dailySeed, then from
/// the further seeds in turn; should all of those give nothing, the same
/// seeds again with the loss band opened to any rate. None only for a date
/// that does not exist or when even that fails. Like generate, leaves
/// catalogue entry 0 loaded with the level.
std::optional<Generated> dailyLevel(const Date& date);

}  // namespace tw::design
