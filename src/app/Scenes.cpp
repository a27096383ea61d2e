#include "app/Scenes.h"

#include "data/Constant.h"
#include "data/SectionState.h"
#include "design/LevelCode.h"
#include "design/PlayRequest.h"
#include "platform/App.h"
#include "play/GameScript.h"
#include "play/PlayScene.h"
#include "screens/DailyScene.h"
#include "screens/EditorScene.h"
#include "screens/EditorScript.h"
#include "screens/DailyScript.h"
#include "screens/IntroControl.h"
#include "screens/IntroScene.h"
#include "screens/LevelScene.h"
#include "screens/LevelScript.h"
#include "screens/MenuScene.h"
#include "screens/MenuScript.h"
#include "screens/MoreScene.h"
#include "screens/MoreScript.h"
#include "screens/SectionScene.h"
#include "screens/SectionScript.h"
#include "screens/SettingsScene.h"
#include "screens/StatsScene.h"
#include "screens/StatsScript.h"
#include "ui/KeyFocus.h"
#include "ui/SettingsPanel.h"
#include "ui/ToastMessage.h"

namespace tw {

bool LinkStart::waitsForTerms = false;

void registerGameScenes(App& app) {
    registerMenuScene(app);
    registerIntroScene(app);
    registerSectionScene(app);
    registerLevelScene(app);
    registerPlayScene(app);
    registerDailyScene(app);
    registerMoreScene(app);
    registerStatsScene(app);
    registerEditorScene(app);
    registerSettingsScene(app);
    // Every screen answers the keyboard, and moves as little as the player asked.
    app.scenes().addToEveryScene(addKeyFocus);
    applyMotionSetting(app);
    // The frame after the player accepts the terms, a waiting link's play
    // screen opens, unless a tap in the same frame has already taken the
    // player off the menu.
    app.addPoller([&app] {
        if (!LinkStart::waitsForTerms || SavedKeys::termsAccepted(app.store()) != 1) return;
        LinkStart::waitsForTerms = false;
        Scene* scene = app.scene();
        if (scene && scene->name() == "MenuScene" && app.scenes().pending().empty()) app.loadScene("PlayScene");
    });
}

std::string startScene(App& app, const std::optional<std::string>& playCode) {
    if (playCode) return takeLink(app, *playCode);
    if (app.scenes().has("MenuScene")) return "MenuScene";
    // No menu: go straight to a level of the section played last, as the
    // level select would have set it up.
    SectionState::currentSection(app.store());
    return "PlayScene";
}

std::string takeLink(App& app, const std::string& code) {
    // The newest link is the one the player wants: an earlier one still
    // waiting for the terms is dropped, good or bad.
    LinkStart::waitsForTerms = false;
    std::string why;
    auto request = linkRequest(code, &why);
    if (!request) {
        app.log().line("the puzzle link was not opened: " + why);
        MenuScript::startMessage = design::kBadCodeText;
        return "MenuScene";
    }
    PlayRequest::current = std::move(*request);
    if (SavedKeys::termsAccepted(app.store()) == 1) return "PlayScene";
    // A first start from a link is still a first start: the terms come
    // before any puzzle.
    LinkStart::waitsForTerms = true;
    return "MenuScene";
}

void openLink(App& app, const std::string& code) { app.loadScene(takeLink(app, code)); }

namespace {

// Escape on the play screen answers the dialog on top, or pauses.
void backOnPlay(Scene& scene) {
    if (auto* game = findComponent<GameScript>(scene.root())) game->onBack();
}

}  // namespace

void goBack(App& app) {
    Scene* scene = app.scene();
    // A screen switch is already on its way: the key belongs to no screen.
    if (!scene || !app.scenes().pending().empty()) return;
    const std::string& name = scene->name();
    if (name == "PlayScene") {
        backOnPlay(*scene);
    } else if (name == "LevelScene") {
        // A won level's panel closes first.
        if (auto* levels = findComponent<LevelScript>(scene->root()); levels && !levels->closeLevelPanel())
            levels->backToSection();
    } else if (name == "SectionScene") {
        if (auto* sections = findComponent<SectionScript>(scene->root())) sections->goToHome();
    } else if (name == "DailyScene") {
        if (auto* daily = findComponent<DailyScript>(scene->root())) daily->goToHome();
    } else if (name == "MoreScene") {
        if (auto* more = findComponent<MoreScript>(scene->root())) more->goToHome();
    } else if (name == "StatsScene") {
        if (auto* stats = findComponent<StatsScript>(scene->root())) stats->goToHome();
    } else if (name == "EditorScene") {
        if (auto* editor = findComponent<EditorScript>(scene->root())) editor->back();
    } else if (name == "IntroScene") {
        // The player wants out of the story: it ends as if it had played.
        if (auto* intro = findComponent<IntroControl>(scene->root())) intro->skip();
    } else if (name == "SettingsScene") {
        app.loadScene("MenuScene");
    } else if (name == "MenuScene") {
        // Nothing is behind the menu but leaving, where the game can leave;
        // no question asked, the progress is saved as it goes.
        app.quit();
    }
}

void showToast(App& app, const std::string& text) {
    app.log().line(text);
    Scene* scene = app.scene();
    if (!scene) return;
    if (auto* toast = findComponent<ToastMessage>(scene->root())) toast->show(text);
}

}  // namespace tw
