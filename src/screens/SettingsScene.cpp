/*
 * Lays out the settings screen: a background, a back button that clicks and returns to the menu, a
 * title, and the rows that addSettingsRows supplies.
 */
#include "screens/SettingsScene.h"

#include "platform/App.h"
#include "screens/MenuLooks.h"
#include "ui/SettingsPanel.h"
#include "ui/Widgets.h"

namespace tw {

void registerSettingsScene(App& app) { app.scenes().registerScene("SettingsScene", buildSettingsScene); }

void buildSettingsScene(Scene& scene) {
    Node& root = scene.root();
    App& app = scene.app();
    addBackground(root, "background", "bg-menu");
    // The handler keeps a reference to the app, so the app must outlive this button.
    addButton(root, "back", "button-back", {-280, kTopRowY, 0}, [&app] {
        app.audio().play(SettingsPanel::kClickSound);
        app.loadScene("MenuScene");
    });
    addLabel(root, "title", kSettingsTitle, {0, kTopRowY, 0}, 56, kScreenTitle);
    addSettingsRows(root, {0, 120, 0}, false);
}

}  // namespace tw
