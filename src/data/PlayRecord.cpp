/*
 * Keeps the player's results as small values in the store and reads them back as figures. Wins go
 * through read-modify-write helpers: a level's best is compared with the kept one before anything
 * is written, and a daily passes a per-date flag before its counter goes up. The counters are
 * independent, so recording a level or endless win does not raise the overall win count; countWin
 * does that. Reading treats absent or unreadable values as zero or "no record".
 */
#include "data/PlayRecord.h"

#include <algorithm>
#include <charconv>
#include <tuple>

#include "data/Constant.h"
#include "data/DailyRecord.h"
#include "data/LevelValidation.h"
#include "platform/Store.h"

namespace tw {

// statistics() walks both arrays with one index and takes index + 1 as the section, so their sizes
// must agree with the section count.
static_assert(std::tuple_size_v<decltype(Statistics::levelsWon)> == kSectionCount &&
                  std::tuple_size_v<decltype(Statistics::stars)> == kSectionCount,
              "the statistics count every section");

namespace {

// The difficulties the record keeps, as many as the statistics show.
constexpr int kDifficulties = static_cast<int>(std::tuple_size_v<decltype(Statistics::endlessWins)>);

void addOne(Store& store, const std::string& key) { store.setInt(key, store.getInt(key, 0) + 1); }

// Sets a date's flag and says whether it was still unset, so each date
// counts once however often it comes.
bool firstTime(Store& store, const Date& date, const char* field) {
    // The field is part of the key, so "played" and "counted" are separate flags and one date can
    // count once for each.
    const std::string key = SavedKeys::dailyKey(date, field);
    if (store.getInt(key, 0) != 0) return false;
    store.setInt(key, 1);
    return true;
}

// The whole text must be a number in range: "", "12x" and an overflowing value all give 0.
std::int64_t readSeconds(const std::string& text) {
    std::int64_t value = 0;
    const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), value);
    return error == std::errc{} && end == text.data() + text.size() ? value : 0;
}

}  // namespace

LevelBest levelBest(Store& store, int section, int level) {
    LevelBest best;
    best.taps = store.getInt(SavedKeys::bestKey(section, level, "taps"), 0);
    // Taps decide whether a record exists; without them a stray "fewest" or "at" is ignored.
    if (best.taps <= 0) return LevelBest{};
    best.known = true;
    best.fewest = std::max(0, store.getInt(SavedKeys::bestKey(section, level, "fewest"), 0));
    best.at = readSeconds(store.getString(SavedKeys::bestKey(section, level, "at"), ""));
    return best;
}

void recordLevelWin(Store& store, int section, int level, int taps, int fewest, std::int64_t unixSeconds) {
    // A stored 0 would read back as "no record".
    if (taps <= 0) return;
    const LevelBest kept = levelBest(store, section, level);
    // The fewest belongs to the level, not to one win: a known one is never
    // given up for an unknown one, and fills in a best that lacked it.
    const int knownFewest = fewest > 0 ? fewest : kept.fewest;
    // A tie keeps the earlier win and its time. With 12 taps kept and the fewest unknown, a win in
    // 14 with fewest 10 leaves taps and time alone and only stores the 10 below.
    if (!kept.known || taps < kept.taps) {
        store.setInt(SavedKeys::bestKey(section, level, "taps"), taps);
        store.setString(SavedKeys::bestKey(section, level, "at"), std::to_string(unixSeconds));
    }
    if (knownFewest != kept.fewest) store.setInt(SavedKeys::bestKey(section, level, "fewest"), knownFewest);
}

std::string bestLine(const LevelBest& best) {
    if (!best.known) return "";
    std::string line = "best " + std::to_string(best.taps);
    if (best.fewest > 0) line += " \u00b7 fewest " + std::to_string(best.fewest);
    return line;
}

void countWin(Store& store, bool hinted) {
    addOne(store, SavedKeys::WINS);
    // Raised only together with WINS, which keeps the share between 0 and 100.
    if (!hinted) addOne(store, SavedKeys::WINS_NO_HINT);
}

void recordEndlessWin(Store& store, int difficulty, bool star) {
    // Keeps out difficulties that statistics() would not read back.
    if (difficulty < 0 || difficulty >= kDifficulties) return;
    addOne(store, SavedKeys::endlessKey(difficulty, "wins"));
    if (star) addOne(store, SavedKeys::endlessKey(difficulty, "stars"));
}

void countDailyPlayed(Store& store, const Date& date) {
    if (firstTime(store, date, "played")) addOne(store, SavedKeys::DAILY_PLAYED);
}

void countDailyWon(Store& store, const Date& date) {
    if (firstTime(store, date, "counted")) addOne(store, SavedKeys::DAILY_WON);
}

// One win of three gives 203 / 6 = 33, two of three 403 / 6 = 67, and one of eight 208 / 16 = 13,
// up from 12.5.
int Statistics::noHintShare() const {
    if (wins <= 0) return -1;
    // Rounded half up, in whole numbers.
    return (200 * winsNoHint + wins) / (2 * wins);
}

Statistics statistics(Store& store, const Date& today) {
    Statistics s;
    for (int i = 0; i < static_cast<int>(s.levelsWon.size()); ++i) {
        s.levelsWon[i] = SavedKeys::levelsWon(store, i + 1);
        s.stars[i] = SavedKeys::starsWon(store, i + 1);
    }
    s.dailiesPlayed = store.getInt(SavedKeys::DAILY_PLAYED, 0);
    s.dailiesWon = store.getInt(SavedKeys::DAILY_WON, 0);
    s.streak = streak(store, today);
    s.bestStreak = bestStreak(store);
    for (int d = 0; d < kDifficulties; ++d) {
        s.endlessWins[d] = store.getInt(SavedKeys::endlessKey(d, "wins"), 0);
        s.endlessStars[d] = store.getInt(SavedKeys::endlessKey(d, "stars"), 0);
    }
    s.wins = store.getInt(SavedKeys::WINS, 0);
    s.winsNoHint = store.getInt(SavedKeys::WINS_NO_HINT, 0);
    return s;
}

}  // namespace tw
