#include "screens/SectionScript.h"

#include "data/Constant.h"
#include "data/SectionState.h"
#include "platform/App.h"
#include "screens/ScreensLayout.h"
#include "screens/ToastMessage.h"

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

void SectionScript::setSoundSprite(const char* sprite) {
    if (!buttonSound) return;
    if (!buttonSound->sprite) buttonSound->sprite = Sprite{};
    buttonSound->sprite->name = sprite;
    if (buttonSound->button) buttonSound->button->normalSprite = sprite;
}

void SectionScript::changeSoundState() {
    Store& store = app().store();
    soundOn = SavedKeys::soundOn(store);
    // Only exactly 1 is on here, so a stray stored value turns sound on.
    if (soundOn == 1) {
        app().audio().setMasterVolume(0);
        store.setInt(SavedKeys::SOUND_ON, 0);
        setSoundSprite(kSoundOffSprite);
    } else {
        app().audio().setMasterVolume(1);
        store.setInt(SavedKeys::SOUND_ON, 1);
        setSoundSprite(kSoundOnSprite);
    }
}

void SectionScript::checkSoundState() {
    soundOn = SavedKeys::soundOn(app().store());
    if (soundOn != 0) {
        app().audio().setMasterVolume(1);
        setSoundSprite(kSoundOnSprite);
    } else {
        app().audio().setMasterVolume(0);
        setSoundSprite(kSoundOffSprite);
    }
}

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
