#pragma once
// A record of how well the player plays: per shipped level the fewest taps
// they ever won it with and when, endless wins and stars per difficulty,
// how many wins took no hint, how many dailies were played and won, and
// the figures of the statistics screen built from them. Everything lives in
// the store under keys of its own; a store from before the record reads as
// "no record yet". The caller flushes.

#include <array>
#include <cstdint>
#include <string>

#include "data/Date.h"

namespace tw {

class Store;

/// A shipped level's best win.
struct LevelBest {
    bool known = false;    // false: no win recorded since the record began
    int taps = 0;          // the fewest taps the player won it with
    int fewest = 0;        // the level's fewest taps, as known at that win; 0 unknown
    std::int64_t at = 0;   // when that best win was (seconds since 1970, UTC)
};

/// The best win of level n (1..30) of section s; known false without one.
LevelBest levelBest(Store& store, int section, int level);

/// Keeps a win of level n of section s in `taps` taps at `unixSeconds`:
/// replaces the best when it took fewer taps (the first win always),
/// and keeps `fewest` (the level's fewest taps, 0 when not yet known) with
/// it. A best kept without the fewest has it filled in by a later win
/// that knows it, and a known one is never replaced by 0.
void recordLevelWin(Store& store, int section, int level, int taps, int fewest, std::int64_t unixSeconds);

/// The level select's line for a level: "best 12 · fewest 10", "best 12"
/// while the fewest is unknown, "" without a recorded win.
std::string bestLine(const LevelBest& best);

/// Counts one win of any mode (a shipped level, a daily, an endless puzzle,
/// a link) for the share of wins without a hint.
void countWin(Store& store, bool hinted);

/// Counts an endless win at `difficulty` (0..3), and its star.
void recordEndlessWin(Store& store, int difficulty, bool star);

/// Counts `date`'s daily as played, once per date however often it opens.
void countDailyPlayed(Store& store, const Date& date);
/// Counts `date`'s daily as won, once per date.
void countDailyWon(Store& store, const Date& date);

/// The statistics screen's figures.
struct Statistics {
    std::array<int, 4> levelsWon{};  // per section
    std::array<int, 4> stars{};      // per section
    int dailiesPlayed = 0;
    int dailiesWon = 0;
    int streak = 0;  // as of `today`
    int bestStreak = 0;
    std::array<int, 4> endlessWins{};   // per difficulty
    std::array<int, 4> endlessStars{};  // per difficulty
    int wins = 0;          // every win counted by countWin
    int winsNoHint = 0;
    /// Per cent of wins without a hint, rounded; -1 before any win.
    int noHintShare() const;
};

Statistics statistics(Store& store, const Date& today);

}  // namespace tw
