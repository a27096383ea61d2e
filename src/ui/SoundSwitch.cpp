#include "ui/SoundSwitch.h"

#include "data/Constant.h"
#include "platform/App.h"

namespace tw {

namespace {

// The picture is set as shown and as the button's normal-state picture.
void showSound(Node* button, bool on) {
    if (!button) return;
    const char* sprite = on ? kSoundOnSprite : kSoundOffSprite;
    if (!button->sprite) button->sprite = Sprite{};
    button->sprite->name = sprite;
    if (button->button) button->button->normalSprite = sprite;
}

}  // namespace

int applySoundSetting(App& app, Node* button) {
    const int soundOn = SavedKeys::soundOn(app.store());
    app.audio().setMasterVolume(soundOn != 0 ? 1.0f : 0.0f);
    showSound(button, soundOn != 0);
    return soundOn;
}

int toggleSoundSetting(App& app, Node* button) {
    Store& store = app.store();
    const int soundOn = SavedKeys::soundOn(store);
    const bool on = soundOn != 1;
    app.audio().setMasterVolume(on ? 1.0f : 0.0f);
    // Not flushed: the setting is saved with the next flush.
    store.setInt(SavedKeys::SOUND_ON, on ? 1 : 0);
    showSound(button, on);
    return soundOn;
}

}  // namespace tw
