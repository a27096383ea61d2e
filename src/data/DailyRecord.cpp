/*
 * Records daily wins in the store and derives the streak and the share text from them. recordWin
 * checks the date, updates the best figures, then decides once whether the win belongs to the
 * streak; streak later walks back over those marks day by day. A date's "won" field is what makes
 * its other fields count, since dailyRecord ignores them without it. recordWin does not flush, so
 * its several writes reach lasting storage only when the caller does.
 */
#include "data/DailyRecord.h"

#include <algorithm>

#include "data/Constant.h"
#include "platform/Store.h"

namespace tw {

namespace {

constexpr int kWonOnItsDay = 1;
constexpr int kWonLater = 2;

bool onItsDay(Store& store, const Date& date) {
    return store.getInt(SavedKeys::dailyKey(date, "won"), 0) == kWonOnItsDay;
}

// Which of two wins of one date to keep: a star first, then no hint, then
// fewer taps.
bool better(bool star, bool hinted, int taps, const DailyRecord& kept) {
    // Each test decides only when the two wins differ in it. On equal taps the last line gives
    // false, so the win already kept stays.
    if (star != kept.star) return star;
    if (hinted != kept.hinted) return !hinted;
    return taps < kept.taps;
}

}  // namespace

DailyRecord dailyRecord(Store& store, const Date& date) {
    DailyRecord r;
    const int won = store.getInt(SavedKeys::dailyKey(date, "won"), 0);
    if (won != kWonOnItsDay && won != kWonLater) return r;
    r.won = true;
    r.onItsDay = won == kWonOnItsDay;
    r.taps = store.getInt(SavedKeys::dailyKey(date, "taps"), 0);
    r.fewest = store.getInt(SavedKeys::dailyKey(date, "fewest"), 0);
    r.hinted = store.getInt(SavedKeys::dailyKey(date, "hint"), 0) != 0;
    r.star = store.getInt(SavedKeys::dailyKey(date, "star"), 0) != 0;
    return r;
}

DailyWin recordWin(Store& store, const Date& date, int taps, int fewest, bool hinted, const Date& today) {
    if (!isValidDate(date) || !isValidDate(today)) return DailyWin::Refused;
    const std::int64_t age = dayNumber(today) - dayNumber(date);
    // Both ends are included: a daily 30 days old is still taken, one 31 days old or dated
    // tomorrow is not.
    if (age < 0 || age > kDailyCatchUpDays) return DailyWin::Refused;

    const bool star = !hinted && taps <= fewest;
    // Read before any write below, because `kept` must describe the earlier win both for the
    // comparison and for the result returned.
    const DailyRecord kept = dailyRecord(store, date);
    if (!kept.won || better(star, hinted, taps, kept)) {
        store.setInt(SavedKeys::dailyKey(date, "taps"), taps);
        store.setInt(SavedKeys::dailyKey(date, "fewest"), fewest);
        store.setInt(SavedKeys::dailyKey(date, "hint"), hinted ? 1 : 0);
        store.setInt(SavedKeys::dailyKey(date, "star"), star ? 1 : 0);
    }
    // Returning here leaves "won" and the latest date untouched, so a replay can improve the
    // figures but never turn a late win into a streak day.
    if (kept.won) return kept.onItsDay ? DailyWin::Streak : DailyWin::Stats;

    // A clock set back behind the latest day won cannot win those days
    // again, nor days between them, for the streak.
    const auto latest = parseDate(store.getString(SavedKeys::DAILY_LATEST, ""));
    // The comparison is strict: with 2026-12-31 as the latest day, a first win on 2026-12-30 is
    // kept as won later. A latest date that does not parse sets no limit.
    const bool counts = age == 0 && (!latest || dayNumber(*latest) < dayNumber(date));
    store.setInt(SavedKeys::dailyKey(date, "won"), counts ? kWonOnItsDay : kWonLater);
    if (!counts) return DailyWin::Stats;
    store.setString(SavedKeys::DAILY_LATEST, dateText(date));
    // streak reads the "won" mark from the store, so that mark has to be written before this call
    // for today to be included.
    const int now = streak(store, today);
    if (now > bestStreak(store)) store.setInt(SavedKeys::DAILY_BEST_STREAK, now);
    return DailyWin::Streak;
}

int streak(Store& store, const Date& today) {
    if (!isValidDate(today)) return 0;
    std::int64_t day = dayNumber(today);
    // An unplayed today does not break the run. With 29 to 31 December won on their days, 1
    // January still gives 3; with the 31st missing it gives 0.
    if (!onItsDay(store, today)) --day;
    int run = 0;
    for (; onItsDay(store, dateOfDay(day)); --day) ++run;
    return run;
}

int bestStreak(Store& store) { return std::max(0, store.getInt(SavedKeys::DAILY_BEST_STREAK, 0)); }

std::string resultLine(const std::string& what, int taps, int fewest, bool hinted, bool star) {
    std::string text = "Tarnwell " + what + " ";
    if (star) text += "\u2605 ";
    text += std::to_string(taps) + (taps == 1 ? " tap" : " taps");
    if (fewest >= 0) text += " (fewest " + std::to_string(fewest) + ")";
    text += hinted ? " \u00b7 hint used" : " \u00b7 no hint";
    return text;
}

std::string shareText(const Date& date, const DailyRecord& record, int streakDays) {
    std::string text = resultLine("daily " + dateText(date), record.taps, record.fewest, record.hinted, record.star);
    if (streakDays > 0) text += " \u00b7 " + std::to_string(streakDays) + "-day streak";
    return text;
}

}  // namespace tw
