#include "screens/MenuScript.h"

#include "board/PlayState.h"
#include "data/Constant.h"
#include "data/SectionState.h"
#include "platform/App.h"
#include "ui/SoundSwitch.h"

namespace tw {

App& MenuScript::app() const { return scene().app(); }

void MenuScript::start() { checkSoundState(); }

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
    app().loadScene("PlayScene");
}

void MenuScript::playClickSound() { app().audio().play(kClickSound); }

}  // namespace tw
