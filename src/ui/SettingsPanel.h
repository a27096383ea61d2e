#pragma once
// The settings: sound, less motion and the theme, each a row that steps
// its setting on when pressed and says what it is now. The menu's settings
// screen and the play screen's settings dialog lay out the same rows.

#include <string>

#include "data/Constant.h"
#include "platform/Node.h"

namespace tw {

class App;

/// The rows' title.
inline constexpr const char* kSettingsTitle = "Settings";

/// Reads the motion setting into the app: the player's choice, else the
/// system's wish (App::screen()).
void applyMotionSetting(App& app);

/// The words of a theme, as its row shows them.
const char* themeName(SavedKeys::Theme theme);

class SettingsPanel : public Component {
public:
    /// The clip a row plays when pressed, as every button does.
    static constexpr const char* kClickSound = "click";

    /// Each row's step of its setting: sound on or off (the sound switch's
    /// own key and rule), less motion on or off, the next theme. Stored
    /// without a flush, as the sound switch is.
    void stepSound();
    void stepMotion();
    void stepTheme();

    /// Shows each setting as stored.
    void start() override { refresh(); }
    void refresh();

private:
    void setRow(const char* row, const std::string& text);
};

/// Adds the three rows to `parent` as its child "settings" ("sound",
/// "motion", "theme", each with its "caption"), the middle one at `at`, and
/// the title above them when asked; returns the rows' component.
SettingsPanel& addSettingsRows(Node& parent, Vec3 at, bool withTitle);

}  // namespace tw
