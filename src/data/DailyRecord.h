#pragma once
// What the player has done with the daily levels: each date's best win,
// the streak of days in a row won on their own day, the best streak, and
// the line the player shares. Everything lives in the store under the
// keys SavedKeys names; nothing is kept in memory.

#include <string>

#include "data/Date.h"

namespace tw {

class Store;

/// One date's daily level as saved.
struct DailyRecord {
    bool won = false;
    bool onItsDay = false;  // won on its own date, so it counts for the streak
    int taps = 0;           // the best win's taps
    int fewest = 0;         // the level's fewest taps
    bool hinted = false;    // the best win took a hint
    bool star = false;      // won in the fewest taps without a hint
};

/// How recordWin took a win.
enum class DailyWin {
    Streak,   // won on its own day: part of the streak
    Stats,    // kept for the date, but no part of the streak
    Refused,  // a date after today, or more than kDailyCatchUpDays before it: nothing kept
};

/// How far back an older daily may still be won and kept.
inline constexpr int kDailyCatchUpDays = 30;

/// The saved record of `date`'s daily; all false and zero when there is none.
DailyRecord dailyRecord(Store& store, const Date& date);

/// Keeps a win of `date`'s daily in `taps` taps (the level's fewest:
/// `fewest`). `today` is the player's date when the level was opened, so a
/// level finished past midnight still counts on its day. A win on its own
/// day joins the streak, unless a later date has already been won so
/// (the clock set back). A date already won keeps the way it was first won
/// and never counts twice; a better win (a star, no hint, fewer taps)
/// replaces the figures. An older date of the last kDailyCatchUpDays days
/// is kept for its figures only. The caller flushes the store.
DailyWin recordWin(Store& store, const Date& date, int taps, int fewest, bool hinted, const Date& today);

/// Days in a row whose daily was won on its day, ending today, or
/// yesterday while today's is still to play; 0 when neither was won.
int streak(Store& store, const Date& today);

/// The longest streak ever reached (kept as it grows, so it outlasts a
/// broken streak).
int bestStreak(Store& store);

/// How a win went, in the words every share uses: "Tarnwell `what` ★ 14
/// taps (fewest 14) · no hint"; no "★ " without a star, no fewest when
/// `fewest` is below 0, "hint used" when hinted. It never tells the answer.
std::string resultLine(const std::string& what, int taps, int fewest, bool hinted, bool star);

/// The line the player shares of a daily won:
/// "Tarnwell daily 2026-12-31 ★ 14 taps (fewest 14) · no hint · 5-day streak";
/// no "★ " without a star, "hint used" when hinted, no streak part when
/// `streakDays` is 0.
std::string shareText(const Date& date, const DailyRecord& record, int streakDays);

}  // namespace tw
