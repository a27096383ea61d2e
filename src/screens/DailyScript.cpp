/*
 * Fills in the daily screen from the stored records and starts the puzzle of a chosen day. The
 * layout must set `today` and the node pointers before start() reads them; days are then counted
 * back from `today`, so an index in `days` and the argument of playDay mean the same date.
 */
#include "screens/DailyScript.h"

#include "data/PlayRecord.h"
#include "design/PlayRequest.h"
#include "platform/App.h"
#include "platform/Store.h"
#include "ui/ToastMessage.h"
#include "ui/Widgets.h"

namespace tw {

namespace {

// A won day's number stands white on its green cell.
constexpr Color kWonNumber{1, 1, 1, 1};

}  // namespace

App& DailyScript::app() const { return scene().app(); }

void DailyScript::start() {
    Store& store = app().store();
    for (int back = 0; back < static_cast<int>(days.size()); ++back) {
        Node* cell = days[static_cast<std::size_t>(back)];
        if (!cell) continue;
        const DailyRecord r = dailyRecord(store, dateOfDay(dayNumber(today) - back));
        // An unwon day keeps the plain cell and the hidden star the layout gave it.
        if (!r.won) continue;
        cell->sprite->name = "day-cell-won";
        cell->button->normalSprite = "day-cell-won";
        // Most cells have no "month" child, so a missing node is passed over.
        for (const char* writing : {"number", "month"})
            if (Node* n = cell->find(writing)) n->label->color = kWonNumber;
        if (Node* star = cell->find("star")) star->setShown(r.star);
    }
    const DailyRecord now = dailyRecord(store, today);
    if (todayStatus) todayStatus->label->text = statusText(now);
    if (todayWon) todayWon->setShown(now.won);
    if (todayStar) todayStar->setShown(now.star);
    if (streakLine)
        streakLine->label->text = "Streak " + std::to_string(streak(store, today)) + " \u00b7 best " +
                                  std::to_string(bestStreak(store));
}

std::string DailyScript::statusText(const DailyRecord& record) {
    if (!record.won) return "Not won yet";
    return "Won in " + std::to_string(record.taps) + (record.taps == 1 ? " tap" : " taps") + " (fewest " +
           std::to_string(record.fewest) + ")";
}

void DailyScript::playDay(int back) {
    // Going through day numbers carries the count across months: 1 back from 1 March is the last
    // day of February.
    const Date date = dateOfDay(dayNumber(today) - back);
    // Making the level takes a moment; the screen waits for it, as the
    // play screen could show nothing sooner.
    auto request = dailyRequest(date, today);
    // Without a puzzle the player stays here and the day is not counted as played.
    if (!request) {
        app().log().line("No daily puzzle could be made for " + dateText(date));
        if (toast) toast->show("This day's puzzle could not be made");
        return;
    }
    countDailyPlayed(app().store(), date);
    app().store().flush();
    // Set before the scene changes, so the play screen finds this puzzle waiting.
    PlayRequest::current = *request;
    app().loadScene("PlayScene");
}

void DailyScript::goToHome() { app().loadScene("MenuScene"); }

void DailyScript::playClickSound() { app().audio().play(kClickSound); }

}  // namespace tw
