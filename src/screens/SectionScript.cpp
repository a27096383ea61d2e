#include "screens/SectionScript.h"

#include "ui/SoundSwitch.h"

#include "data/Constant.h"
#include "data/SectionState.h"
#include "platform/App.h"
#include "ui/Widgets.h"
#include "ui/ToastMessage.h"

namespace tw {

App& SectionScript::app() const { return scene().app(); }

void SectionScript::start() {
    checkSoundState();
    if (SavedKeys::buySection2(app().store()) == 0 && sectionList[1] && sectionList[1]->button) {
        // Still pressable: the press explains what unlocks it.
        sectionList[1]->button->defaultColor = kLockedColor;
        sectionList[1]->button->pressedColor = kLockedColor;
    }
    clickedSection = 0;
    scene().scheduler().schedule("centerOnLastSection", 0.2, [this] { centerOnLastSection(); });
}

void SectionScript::openSection(int id) {
    clickedSection = id;
    SectionState::setSectionID(app().store(), id);
    app().loadScene("LevelScene");
}

void SectionScript::openSection1() { openSection(1); }

void SectionScript::openSection2() {
    if (SavedKeys::buySection2(app().store()) == 0) {
        clickedSection = 2;
        if (toast) toast->show(kLockedText);
        return;
    }
    openSection(2);
}

void SectionScript::openSection3() { openSection(3); }

void SectionScript::openSection4() { openSection(4); }

void SectionScript::goToHome() { app().loadScene("MenuScene"); }

void SectionScript::changeSoundState() {
    // soundOn keeps the value read before the toggle.
    soundOn = toggleSoundSetting(app(), buttonSound);
}

void SectionScript::checkSoundState() { soundOn = applySoundSetting(app(), buttonSound); }

void SectionScript::centerOnLastSection() {
    const int s = SectionState::getSectionID(app().store());
    // Sections 1 and 2 both centre the second card, so the first and the
    // locked second are in view together.
    int index = s - 1;
    if (s == 1) index = 1;
    if (s == 5) index = 3;
    if (index < 0 || index >= static_cast<int>(sectionList.size()) || !sectionList[index] || !scrollView) return;
    scrollView->centerOn(*sectionList[index]);
}

void SectionScript::playClickSound() { app().audio().play(kClickSound); }

}  // namespace tw
