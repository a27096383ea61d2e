#include "screens/DailyScene.h"

#include <string>

#include "platform/App.h"
#include "screens/DailyScript.h"
#include "screens/MenuLooks.h"
#include "ui/ToastMessage.h"
#include "ui/Widgets.h"

namespace tw {

namespace {

// The big button is drawn larger than its art, its hit box with it.
constexpr float kTodayScale = 1.1f;
// The calendar: its panel's centre, and a week to a row from Monday, each
// day's hit box a thumb wide on a phone and touching the next, its art a
// little smaller so the days stand apart.
constexpr float kCalendarY = -195, kPanelScale = 1.15f;
constexpr float kCell = 90, kCellScale = 0.95f, kFirstRow = 172;

constexpr const char* kMonths[12] = {"January", "February", "March",     "April",   "May",      "June",
                                     "July",    "August",   "September", "October", "November", "December"};

// "March 2026", "February \u2013 March 2026" or "December 2026 \u2013 January 2027":
// the months the calendar's days fall in.
std::string monthsText(const Date& first, const Date& last) {
    const std::string lastText = std::string(kMonths[last.month - 1]) + " " + std::to_string(last.year);
    if (first.month == last.month && first.year == last.year) return lastText;
    std::string firstText = kMonths[first.month - 1];
    if (first.year != last.year) firstText += " " + std::to_string(first.year);
    return firstText + " \u2013 " + lastText;
}

void buildCalendar(Node& root, DailyScript& script) {
    Node& calendar = root.addChild("calendar");
    calendar.position = {0, kCalendarY, 0};
    addSprite(calendar, "panel", "panel-medium", {}).scale = {kPanelScale, kPanelScale, 1};
    script.streakLine = &addLabel(calendar, "streak", "", {0, 342, 0}, 36, kPanelTitle);
    addSprite(calendar, "rule", "divider", {0, 310, 0});

    const std::int64_t today = dayNumber(script.today);
    const Date first = dateOfDay(today - (DailyScript::kCalendarDays - 1));
    addLabel(calendar, "months", monthsText(first, script.today), {0, 276, 0}, 30, kPanelText);
    const char* weekdays[7] = {"M", "T", "W", "T", "F", "S", "S"};
    for (int c = 0; c < 7; ++c)
        addLabel(calendar, std::string("weekday") + std::to_string(c), weekdays[c],
                 {kCell * static_cast<float>(c - 3), 230, 0}, 26, kPanelCaption);

    // The oldest day opens the first row in its weekday's column. The
    // panel has room for six rows, enough for the days even when the
    // oldest is a Sunday.
    static_assert((DailyScript::kCalendarDays - 1 + 6) / 7 < 6);
    const int offset = weekday(first);
    script.days.assign(DailyScript::kCalendarDays, nullptr);
    for (int back = 0; back < DailyScript::kCalendarDays; ++back) {
        const Date date = dateOfDay(today - back);
        const int slot = static_cast<int>(dayNumber(date) - dayNumber(first)) + offset;
        const Vec3 at{kCell * static_cast<float>(slot % 7 - 3), kFirstRow - kCell * static_cast<float>(slot / 7), 0};
        Node& cell = addButton(
            calendar, "day" + std::to_string(back), "day-cell", at,
            [&script, back] {
                script.playClickSound();
                script.playDay(back);
            },
            kCell / kCellScale, kCell / kCellScale);
        cell.scale = {kCellScale, kCellScale, 1};
        if (back == 0) addSprite(cell, "ring", "day-ring", {});
        // The oldest day and each month's first carry the month's name, so
        // the 12th of one month is not taken for the 12th of the next.
        if (date.day == 1 || back == DailyScript::kCalendarDays - 1) {
            addLabel(cell, "month", std::string(kMonths[date.month - 1]).substr(0, 3), {0, 19, 0}, 20, kPanelText);
            addLabel(cell, "number", std::to_string(date.day), {0, -9, 0}, 28, kPanelText);
        } else {
            addLabel(cell, "number", std::to_string(date.day), {0, 1, 0}, 32, kPanelText);
        }
        Node& star = addSprite(cell, "star", "star-badge", {27, 27, 0});
        star.scale = {0.55f, 0.55f, 1};
        star.setShown(false);
        script.days[static_cast<std::size_t>(back)] = &cell;
    }
    addLabel(calendar, "hint", "Tap a day to play its puzzle", {0, -350, 0}, 24, kPanelCaption);
}

}  // namespace

void registerDailyScene(App& app) { app.scenes().registerScene("DailyScene", buildDailyScene); }

void buildDailyScene(Scene& scene) {
    Node& root = scene.root();
    addBackground(root, "background", "bg-menu");

    Node& controller = root.addChild("daily");
    DailyScript& script = controller.addComponent<DailyScript>();
    // The calendar is laid out from the player's date as the screen opens.
    script.today = localToday(scene.app().clock());

    addTitleRow(root, "Daily puzzle", script, &DailyScript::goToHome);

    Node& play = addButton(root, "today", "button-wide", {0, 425, 0}, clicked(script, &DailyScript::playToday), 520,
                           120);
    play.scale = {kTodayScale, kTodayScale, 1};
    addOnGreen(play, "caption", "Play today's puzzle", {0, 14, 0}, 34);
    addOnGreen(play, "date", dateText(script.today), {0, -28, 0}, 26);
    // Won, and in the fewest taps: the level select's badges, on the
    // button's right end.
    script.todayWon = &addSprite(play, "won", "level-won", {206, 46, 0});
    script.todayStar = &addSprite(play, "star", "star-badge", {246, 46, 0});
    script.todayWon->setShown(false);
    script.todayStar->setShown(false);

    Node& tag = addSprite(root, "statusTag", "toast", {0, 302, 0});
    tag.scale = {1.1f, 1, 1};
    script.todayStatus = &addLabel(root, "status", "", {0, 302, 0}, 30, kPanelText);

    buildCalendar(root, script);
    script.toast = &addToast(root, {0, -555, 0});
}

}  // namespace tw
