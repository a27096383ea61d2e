/*
 * Builds a column of setting buttons and keeps their captions in step with the settings. A press
 * plays the click, then runs the row's step, which changes the setting and calls refresh to
 * rewrite all the captions. Sound and theme are read back from the store, motion from the app, so
 * a stored motion choice has to be applied to the app before it shows.
 */
#include "ui/SettingsPanel.h"

#include "platform/App.h"
#include "ui/SoundSwitch.h"
#include "ui/Widgets.h"

namespace tw {

namespace {

// The rows stand this far apart, the title above the first.
constexpr float kRowStep = 135;
constexpr float kTitleRise = 125;

}  // namespace

void applyMotionSetting(App& app) {
    app.setReducedMotion(SavedKeys::reducedMotion(app.store(), app.screen().prefersReducedMotion()));
}

const char* themeName(SavedKeys::Theme theme) {
    switch (theme) {
    case SavedKeys::kThemeNight: return "Night";
    case SavedKeys::kThemeHighContrast: return "High contrast";
    default: return "Day";
    }
}

void SettingsPanel::setRow(const char* row, const std::string& text) {
    // A row or caption that isn't found is skipped silently, so the names here must match those
    // addSettingsRows gives.
    if (Node* n = node().findPath(std::string(row) + "/caption"); n && n->label) n->label->text = text;
}

void SettingsPanel::refresh() {
    App& app = scene().app();
    setRow("sound", std::string("Sound: ") + (SavedKeys::soundOn(app.store()) != 0 ? "On" : "Off"));
    setRow("motion", std::string("Reduced motion: ") + (app.reducedMotion() ? "On" : "Off"));
    setRow("theme", std::string("Theme: ") + themeName(SavedKeys::theme(app.store())));
}

void SettingsPanel::stepSound() {
    toggleSoundSetting(scene().app(), nullptr);
    refresh();
}

void SettingsPanel::stepMotion() {
    App& app = scene().app();
    // From now on the player's choice, whatever the system asks.
    app.store().setInt(SavedKeys::REDUCED_MOTION, app.reducedMotion() ? 0 : 1);
    // Must come before refresh, which reads the app's flag: otherwise the caption would keep the
    // old state.
    applyMotionSetting(app);
    refresh();
}

void SettingsPanel::stepTheme() {
    Store& store = scene().app().store();
    // Wraps round: from 2, (2 + 1) % 3 gives 0.
    store.setInt(SavedKeys::THEME, (SavedKeys::theme(store) + 1) % 3);
    refresh();
}

SettingsPanel& addSettingsRows(Node& parent, Vec3 at, bool withTitle) {
    Node& rows = parent.addChild("settings");
    rows.position = at;
    SettingsPanel& panel = rows.addComponent<SettingsPanel>();
    if (withTitle) addLabel(rows, "title", kSettingsTitle, {0, kRowStep + kTitleRise, 0}, 60, kPanelTitle);
    struct Row {
        const char* name;
        void (SettingsPanel::*step)();
    };
    const Row list[] = {{"sound", &SettingsPanel::stepSound},
                        {"motion", &SettingsPanel::stepMotion},
                        {"theme", &SettingsPanel::stepTheme}};
    // The rows land at 135, 0 and -135, the title at 135 + 125 = 260.
    float y = kRowStep;
    for (const Row& r : list) {
        // The step is copied because the list ends with this function; the panel is held by
        // reference, so it must outlive the button.
        Node& b = addButton(rows, r.name, "button-wide", {0, y, 0}, [&panel, step = r.step] {
            panel.scene().app().audio().play(SettingsPanel::kClickSound);
            (panel.*step)();
        }, 520, 120);
        addOnGreen(b, "caption", "", {0, 2, 0}, 40);
        y -= kRowStep;
    }
    return panel;
}

}  // namespace tw
