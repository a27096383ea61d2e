#include "screens/MenuScript.h"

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
    // Nothing chose a section yet in this run: play the one played last, as
    // the level select would, so the play screen has levels to load.
    if (SectionState::sectionID == 0) SectionState::sectionID = SectionState::getSectionID(app().store());
    app().loadScene("PlayScene");
}

void MenuScript::playClickSound() { app().audio().play(kClickSound); }

}  // namespace tw
