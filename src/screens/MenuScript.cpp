#include "screens/MenuScript.h"

#include "board/PlayState.h"
#include "data/Constant.h"
#include "data/SectionState.h"
#include "design/PlayRequest.h"
#include "platform/App.h"
#include "platform/Store.h"
#include "ui/SoundSwitch.h"
#include "ui/ToastMessage.h"

namespace tw {

App& MenuScript::app() const { return scene().app(); }

bool MenuScript::toldNotSaving = false;
bool MenuScript::toldSetAside = false;
std::string MenuScript::startMessage;

void MenuScript::start() {
    checkSoundState();
    // The answer to what the player has just done comes first; the store's
    // news keeps for the next time the menu opens.
    if (!startMessage.empty()) {
        const std::string message = std::move(startMessage);
        startMessage.clear();
        app().log().line(message);
        if (toast) toast->show(message);
        return;
    }
    // Each once per run: the store has logged why, and the player can still
    // play. A store that saves nothing makes "a new one was started" moot.
    Store& store = app().store();
    const char* say = nullptr;
    if (!store.savesProgress()) {
        if (!toldNotSaving) say = kNotSavingText;
        toldNotSaving = true;
    } else if (store.startedAfresh() && !toldSetAside) {
        say = kSetAsideText;
        toldSetAside = true;
    }
    if (!say) return;
    app().log().line(say);
    if (toast) toast->show(say);
}

void MenuScript::checkSoundState() { soundOn = applySoundSetting(app(), nullptr); }

void MenuScript::playLastLevel() {
    if (SavedKeys::introPlayed(app().store()) != 0) app().loadScene("LevelScene");
    else app().loadScene("IntroScene");
}

void MenuScript::openSectionScene() { app().loadScene("SectionScene"); }

void MenuScript::playDemo() {
    // Picks up where the player is: the section played last, at its first
    // open level not yet won.
    SectionState::sectionID = SectionState::getSectionID(app().store());
    PlayState::selectedLevel = SavedKeys::levelToPlay(app().store(), SectionState::sectionID);
    PlayRequest::playSection();
    app().loadScene("PlayScene");
}

void MenuScript::openDaily() { app().loadScene("DailyScene"); }

void MenuScript::openMore() { app().loadScene("MoreScene"); }

void MenuScript::openStats() { app().loadScene("StatsScene"); }

void MenuScript::openSettings() { app().loadScene("SettingsScene"); }

void MenuScript::openEditor() { app().loadScene("EditorScene"); }

void MenuScript::quitGame() { app().quit(); }

void MenuScript::playClickSound() { app().audio().play(kClickSound); }

}  // namespace tw
