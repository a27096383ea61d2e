#pragma once
// The daily screen's layout, built in code. Paths the front-end and tests
// use: "back", "today" (the big button; its "date", "won" and "star"),
// "status", "calendar/streak", "calendar/months", and "calendar/day0" (today)
// to "calendar/day30" (30 days before), each with its "number" and "star",
// and the oldest and each month's first day its "month".

namespace tw {

class App;
class Scene;

/// Registers the screen "DailyScene" with the app.
void registerDailyScene(App& app);
/// Builds the daily screen into `scene`; registerDailyScene's builder.
void buildDailyScene(Scene& scene);

}  // namespace tw
