#pragma once
// The daily screen's controller: today's puzzle with how it went, the
// streak, and a calendar of the days before whose puzzles can still be
// won. Opening a date counts it as played and sends its puzzle to the
// play screen.

#include <string>
#include <vector>

#include "data/DailyRecord.h"
#include "data/Date.h"
#include "platform/Node.h"

namespace tw {

class App;
class ToastMessage;

class DailyScript : public Component {
public:
    static constexpr const char* kClickSound = "click";
    /// The calendar's days: today and every day before it whose puzzle may
    /// still be won and kept.
    static constexpr int kCalendarDays = kDailyCatchUpDays + 1;

    /// The player's date as the screen opened; the layout reads the clock.
    Date today;

    // Set by the layout.
    Node* todayStatus = nullptr;  // a label
    Node* todayWon = nullptr;     // the leaf on the big button
    Node* todayStar = nullptr;    // the star beside it
    Node* streakLine = nullptr;   // a label
    /// Element k is the calendar cell of the day k days before today, with
    /// the children "number", "star" and (today's only) "ring".
    std::vector<Node*> days;
    ToastMessage* toast = nullptr;

    /// Marks the won days and writes today's status and the streak.
    void start() override;

    /// Opens today's puzzle.
    void playToday() { playDay(0); }
    /// Opens the puzzle of the day `back` days before today.
    void playDay(int back);
    void goToHome();
    void playClickSound();

    /// What the status line says of a date's record: "Not won yet", or
    /// "Won in 14 taps (fewest 12)".
    static std::string statusText(const DailyRecord& record);

private:
    App& app() const;
};

}  // namespace tw
