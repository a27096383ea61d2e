#pragma once
// The names of the saved keys, and one place that knows each key's default.

#include <string>

#include "data/Date.h"

namespace tw {

class Store;

/// Key names that several screens share.
struct Constant {
    static const std::string SECTION_ID;          // "sectionID"
    static const std::string BUY_SECTION_2;       // "buy_section_2"
    static const std::string INTRO_SCENE_PLAYED;  // "intro"
    static const std::string LEVEL_VERSION;       // "ver_level"
};

/// Every key the game keeps in the store, read with its default. Writers
/// use the key names directly; reading through here keeps each default in
/// one place.
struct SavedKeys {
    static constexpr int kDefaultSectionID = 1;
    static constexpr int kDefaultSoundOn = 1;
    static inline const std::string kDefaultVersion = "1";
    static inline const std::string SOUND_ON = "soundOn";
    /// Less motion on screen: 1 on, 0 off. Absent until the player
    /// chooses: the system's wish then (a page's prefers-reduced-motion),
    /// off where there is none.
    static inline const std::string REDUCED_MOTION = "reducedMotion";
    /// The look the player chose: one of Theme's values.
    static inline const std::string THEME = "theme";
    enum Theme { kThemeDay = 0, kThemeNight = 1, kThemeHighContrast = 2 };
    static constexpr int kDefaultTheme = kThemeDay;
    static inline const std::string TERMS_ACCEPTED = "terms_accepted";
    /// The set of shipped levels the progress was won on (see LevelSet);
    /// a store written before the key existed was won on set 2.
    static inline const std::string LEVEL_SET = "levelSet";
    static constexpr int kDefaultLevelSet = 2;

    /// "level" + s + "_" + n: level n (1..30) of section s is won.
    static std::string levelKey(int section, int level);
    /// "star" + s + "_" + n: level n (1..30) of section s was won in its
    /// fewest taps without a hint. A key of its own, so stores written
    /// before stars existed read as won levels without stars.
    static std::string starKey(int section, int level);
    /// "ver_level" + s + "_" + i: the version of the level at list position i (0-based).
    static std::string versionKey(int section, int position);

    /// "daily_" + YYYY-MM-DD + "_" + field: the daily level of that date.
    /// Fields: "won" (0 not won, 1 won on its own day, 2 won on a later
    /// day), "taps" and "hint" (the best win's taps and whether it took a
    /// hint), "fewest" (the level's fewest taps) and "star". A store
    /// written before daily play existed has none of them: no record.
    static std::string dailyKey(const Date& date, const char* field);
    /// The longest run of daily levels won on their own days.
    static inline const std::string DAILY_BEST_STREAK = "daily_best_streak";
    /// The latest date ("YYYY-MM-DD") whose daily was won on its own day;
    /// a clock set back behind it cannot add to a streak.
    static inline const std::string DAILY_LATEST = "daily_latest";
    /// Dailies played and won, each date counted once: the statistics'
    /// counts. A date's fields "played" and "counted" (1 once its opening
    /// and its win are counted) keep a replay from counting again.
    static inline const std::string DAILY_PLAYED = "daily_played_count";
    static inline const std::string DAILY_WON = "daily_won_count";

    /// "best" + s + "_" + n + "_" + field: the best win of level n (1..30)
    /// of section s. Fields: "taps" (the fewest taps it was won with; 0 or
    /// absent: no win recorded), "fewest" (the level's fewest taps as known
    /// then; 0 unknown) and "at" (when, seconds since 1970 as decimal text:
    /// the store's integers end in 2038).
    static std::string bestKey(int section, int level, const char* field);
    /// "endless" + d + "_" + field: endless wins at difficulty d (0 easy,
    /// 1 medium, 2 hard, 3 expert). Fields: "wins" and "stars".
    static std::string endlessKey(int difficulty, const char* field);
    /// Every win of any mode, and those that took no hint.
    static inline const std::string WINS = "wins";
    static inline const std::string WINS_NO_HINT = "wins_no_hint";

    /// The level editor's drafts, numbered from 0: how many there are, and
    /// "draft" + n + "_" + field for each. Fields: "doc" (the level
    /// document's text, saved after every edit) and "won" (1 once its maker
    /// has won the level as it now stands; an edit sets it back to 0),
    /// "figures" (1 while "taps" and "insight" hold the verdict's fewest
    /// taps, 0 when not winnable, and insight score on the level as it now
    /// stands; an edit sets it back to 0).
    static inline const std::string DRAFT_COUNT = "draft_count";
    static std::string draftKey(int draft, const char* field);
    /// The draft the editor has open, so a maker comes back to it.
    static inline const std::string DRAFT_OPEN = "draft_open";

    static int sectionID(Store& store);
    static bool levelWon(Store& store, int section, int level);
    /// Level index `index` (0..29) can be played: it is the first, or the
    /// level before it is won.
    static bool levelOpen(Store& store, int section, int index);
    /// How many of the section's levels are won.
    static int levelsWon(Store& store, int section);
    static bool levelStarred(Store& store, int section, int level);
    /// How many of the section's levels carry a star.
    static int starsWon(Store& store, int section);
    /// The level index a player picking up the section goes on with: the
    /// first open level not yet won, the last one when all are won.
    static int levelToPlay(Store& store, int section);
    static int buySection2(Store& store);
    static int introPlayed(Store& store);
    static std::string levelVersion(Store& store, int section, int position);
    static int soundOn(Store& store);
    /// On when stored as 1, off when stored as 0, else `systemAsks`.
    static bool reducedMotion(Store& store, bool systemAsks);
    /// The stored theme; the day's for a value the game does not know.
    static Theme theme(Store& store);
    static int termsAccepted(Store& store);
    static int levelSet(Store& store);
};

}  // namespace tw
