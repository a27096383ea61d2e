/*
 * Turns a press on a section card into a stored section number followed by a change to the level
 * screen. Section 2's lock is read from the store twice, at start for the greying and again at the
 * press, so the colour alone never decides. The stored number also picks the card the list is
 * centred on when this screen opens.
 */
#include "screens/SectionScript.h"

#include <algorithm>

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
        // A refused press leaves the stored section alone, so the next centring is unaffected.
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
    // The section's own card; a stored value out of range centres the
    // nearest end of the list.
    const int count = static_cast<int>(sectionList.size());
    // Sections count from 1 and the array from 0: 3 gives index 2, while 0 gives -1, clamped to 0,
    // and 9 gives 8, clamped to 3.
    const int index = std::clamp(SectionState::getSectionID(app().store()) - 1, 0, count - 1);
    if (!sectionList[index] || !scrollView) return;
    scrollView->centerOn(*sectionList[index]);
}

void SectionScript::playClickSound() { app().audio().play(kClickSound); }

}  // namespace tw
