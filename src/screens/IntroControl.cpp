#include "screens/IntroControl.h"

#include "data/Constant.h"
#include "platform/App.h"
#include "platform/SceneManager.h"
#include "ui/UIScaleAnimation.h"

namespace tw {

namespace {

void setSprite(Node* n, const std::string& name) {
    if (!n) return;
    if (n->sprite) n->sprite->name = name;
    else n->sprite = Sprite{name, {}};
}

}  // namespace

void IntroControl::start() {
    Scheduler& timers = scene().scheduler();
    timers.scheduleRepeating("AnimKhoiNho", kFrameSeconds, kFrameSeconds, [this] { AnimKhoiNho(); });
    timers.scheduleRepeating("AnimKhoiTo", kFrameSeconds, kFrameSeconds, [this] { AnimKhoiTo(); });
    timers.schedule("NextText", kPageSeconds, [this] { NextText(); });
    // Taps count towards a skip once the first page has popped in, so a
    // tap that opened the story does not count.
    const double popIn = otext ? static_cast<double>(otext->startDelay + otext->duration) : 0.0;
    timers.schedule("firstPageUp", popIn, [this] { firstPageUp_ = true; });
}

void IntroControl::AnimKhoiNho() {
    khoinhocount = khoinhocount > 2 ? 1 : khoinhocount + 1;
    setSprite(khoinho, "khoi" + std::to_string(khoinhocount));
}

void IntroControl::AnimKhoiTo() {
    khoitocount = khoitocount > 1 ? 1 : khoitocount + 1;
    setSprite(khoito, "khoito" + std::to_string(khoitocount));
}

void IntroControl::showPage(int index) {
    for (Node* page : textArray)
        if (page) page->setShown(false);
    if (index >= 0 && index < static_cast<int>(textArray.size()) && textArray[index])
        textArray[index]->setShown(true);
}

void IntroControl::NextText() {
    if (textCount > 2) {
        // The pages before the walk-in are done: the frame goes and the
        // character takes over. Nothing is scheduled here; the next page
        // waits for the end of the character's move.
        if (otext) otext->close();
        playNhanVat(textCount == 3 ? 0 : 1);
        return;
    }
    showPage(textCount);
    ++textCount;
    Scheduler& timers = scene().scheduler();
    timers.cancel("NextText");
    timers.schedule("NextText", kPageSeconds, [this] { NextText(); });
}

void IntroControl::AnimHieuUng() {
    Scheduler& timers = scene().scheduler();
    if (hieuUngCount > 7) {
        if (hieuung) hieuung->setShown(false);
        timers.cancel("AnimHieuUng");
        timers.scheduleRepeating("AnimWater", kFrameSeconds, kFrameSeconds, [this] { AnimWater(); });
        return;
    }
    // The frames pile up: each stays until the holder is hidden.
    if (hieuUngCount < static_cast<int>(hieuungArray.size()) && hieuungArray[hieuUngCount])
        hieuungArray[hieuUngCount]->setShown(true);
    ++hieuUngCount;
}

void IntroControl::AnimWater() {
    Scheduler& timers = scene().scheduler();
    if (waterCount > 8) {
        timers.cancel("AnimWater");
        timers.schedule("ChangeScene", kChangeSceneDelay, [this] { ChangeScene(); });
        return;
    }
    setSprite(water, "n" + std::to_string(waterCount));
    // The spring stays dry, and hidden, until its first frame of water.
    if (water) water->setShown(true);
    ++waterCount;
}

void IntroControl::ChangeScene() {
    if (changeScene) changeScene->setShown(true);
}

void IntroControl::showLastText() {
    if (otext) otext->open();
    showPage(textCount);
    ++textCount;
    Scheduler& timers = scene().scheduler();
    timers.cancel("NextText");
    timers.schedule("NextText", kPageSeconds, [this] { NextText(); });
}

void IntroControl::FloatNhanVat() {
    playNhanVat(2);
    scene().scheduler().scheduleRepeating("AnimHieuUng", kFrameSeconds, kFrameSeconds, [this] { AnimHieuUng(); });
}

void IntroControl::toLevelScene() {
    // The story's own end and a skip may both arrive; the record is made
    // and the screen asked for once.
    if (handedOver_) return;
    handedOver_ = true;
    App& app = scene().app();
    app.store().setInt(Constant::INTRO_SCENE_PLAYED, 1);
    app.store().flush();
    app.loadScene("LevelScene");
}

void IntroControl::skip() { toLevelScene(); }

void IntroControl::tapAnywhere() {
    if (!firstPageUp_) return;
    if (++tapsSinceFirstPage_ >= 2) skip();
}

void IntroControl::playNhanVat(int index) {
    if (!nhanvat || index < 0 || index >= static_cast<int>(nhanvatTweens.size())) return;
    Tween played = nhanvatTweens[index];
    played.elapsed = 0;
    played.done = false;
    // With less motion the character is simply there, and the story goes on.
    if (scene().app().reducedMotion()) played.duration = 0;
    nhanvat->tweens.push_back(std::move(played));
}

}  // namespace tw
