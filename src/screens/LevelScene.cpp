#include "screens/LevelScene.h"

#include <functional>
#include <memory>
#include <string>

#include "board/SoilTemplates.h"
#include "data/MapHandler.h"
#include "platform/App.h"
#include "screens/LevelScript.h"
#include "screens/ScreensLayout.h"

namespace tw {

namespace {

constexpr float kButtonSize = 120;
constexpr float kTopRow = 570, kBottomRow = -560;
// Seconds of the two transitions.
constexpr float kCoverSeconds = 0.45f, kChangeSeconds = 0.4f;

std::function<void()> clicked(LevelScript& s, void (LevelScript::*op)()) {
    return [&s, op] {
        s.playClickSound();
        (s.*op)();
    };
}

// One look of a level button: its picture, the number on it and the lock
// laid over it.
LevelScript::ButtonTemplate buttonLook(int look) {
    return [look](const std::string& name) {
        auto b = std::make_unique<Node>(name);
        b->sprite = Sprite{"level-button-" + std::to_string(look), {}};
        b->button = Button{};
        b->button->normalSprite = b->sprite->name;
        b->button->width = kButtonSize;
        b->button->height = kButtonSize;
        Node& number = b->addChild("number");
        number.label = Label{"", 48, Color{1, 1, 1, 1}};
        Node& lock = b->addChild("disable");
        lock.sprite = Sprite{"level-lock", {}};
        return b;
    };
}

}  // namespace

void registerLevelScene(App& app) { app.scenes().registerScene("LevelScene", buildLevelScene); }

void buildLevelScene(Scene& scene) {
    Node& root = scene.root();
    Node& bg = addBackground(root, "background", "bg-section-1");

    Node& controller = root.addChild("levels");
    LevelScript& script = controller.addComponent<LevelScript>();
    // Starts after the controller (components start in tree order), so it
    // loads the section the controller has just made current.
    controller.addComponent<MapHandler>(static_cast<int>(soilTemplates().size()));
    script.sectionBg = &bg;
    script.bgList = {"bg-section-1", "bg-section-2", "bg-section-3", "bg-section-4"};
    for (int look = 1; look <= 5; ++look) script.levelButtonTemplates.push_back(buttonLook(look));

    Node& grid = root.addChild("grid");
    grid.position = {0, 20, 0};
    GridLayout& layout = grid.addComponent<GridLayout>();
    layout.columns = 5;
    layout.cellWidth = 135;
    layout.cellHeight = 150;
    script.levelGrid = &layout;

    addButton(root, "back", "button-back", {-280, kTopRow, 0}, clicked(script, &LevelScript::backToSection));
    addButton(root, "home", "button-home", {280, kTopRow, 0}, clicked(script, &LevelScript::goToHome));
    addButton(root, "next", "button-next", {0, kBottomRow, 0}, clicked(script, &LevelScript::nextSection), 140, 140);

    // Slides in from the right over the screen; the new section opens under it.
    Node& change = root.addChild("changeScene");
    change.texture = Texture{"panel", {}};
    Transition& changeMove = change.addComponent<Transition>();
    changeMove.tween.property = Tween::Property::Position;
    changeMove.tween.from = {kScreenWidth, 0, 0};
    changeMove.tween.to = {0, 0, 0};
    changeMove.tween.duration = kChangeSeconds;
    changeMove.tween.onEnd = [&script] { script.changeSection(); };
    change.setShown(false);
    script.changeScene = &change;

    // Covers the screen as it opens and slides away upwards.
    Node& cover = root.addChild("showScene");
    cover.texture = Texture{"panel", {}};
    Transition& coverMove = cover.addComponent<Transition>();
    coverMove.tween.property = Tween::Property::Position;
    coverMove.tween.from = {0, 0, 0};
    coverMove.tween.to = {0, kScreenHeight, 0};
    coverMove.tween.duration = kCoverSeconds;
    coverMove.tween.onEnd = [&script] { script.disableShowScene(); };
    script.showScene = &cover;
}

}  // namespace tw
