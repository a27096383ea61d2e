#include "screens/LevelScene.h"

#include <cmath>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "board/SoilTemplates.h"
#include "data/LevelValidation.h"
#include "data/MapHandler.h"
#include "platform/App.h"
#include "screens/LevelScript.h"
#include "screens/MenuLooks.h"
#include "ui/Widgets.h"

namespace tw {

namespace {

constexpr float kButtonSize = 120;
constexpr float kTopRow = 570, kBottomRow = -560;
// Seconds of the two transitions.
constexpr float kCoverSeconds = 0.45f, kChangeSeconds = 0.4f;

constexpr Color kNumberColor{1, 1, 1, 1};
// The number's dark rim and its soft drop shadow.
constexpr Color kOutlineBrown{0.12f, 0.08f, 0.05f, 0.9f};
constexpr TextOutline kNumberOutline{2.5f, kOutlineBrown, 4, {0.12f, 0.08f, 0.05f, 0.55f}};
// A locked button is darker, its picture in the background.
constexpr Color kLockedTint{0.42f, 0.42f, 0.42f, 1};
// Dark slate: reads on the sky at the top of every section's backdrop.
constexpr Color kTitleColor{0.14f, 0.22f, 0.32f, 1};

// Keeps a level button's look in step with what the level select decided
// after building it: a locked button (its lock shown) is dimmed and shows
// a large padlock in place of its number, so open and locked levels differ
// at a glance, in grey as in colour.
class LevelButtonLook : public Component {
public:
    Node* lock = nullptr;
    Node* number = nullptr;

    /// Dims a locked button and trades its number for the padlock.
    void update(float) override {
        Node& b = node();
        const bool locked = lock && lock->isShown();
        const Color tint = locked ? kLockedTint : Color{};
        if (b.sprite && b.sprite->tint != tint) b.sprite->tint = tint;
        if (number && number->isShown() == locked) number->setShown(!locked);
    }
};

// One look of a level button: its picture, the number on it with a soft
// dark outline so it reads on every picture, and the padlock of a locked one.
LevelScript::ButtonTemplate buttonLook(int look) {
    return [look](const std::string& name) {
        auto b = std::make_unique<Node>(name);
        b->sprite = Sprite{"level-button-" + std::to_string(look), {}};
        b->button = Button{};
        b->button->normalSprite = b->sprite->name;
        b->button->width = kButtonSize;
        b->button->height = kButtonSize;
        LevelButtonLook& looks = b->addComponent<LevelButtonLook>();
        Node& number = b->addChild("number");
        number.position = {0, 4, 0};
        number.label = Label{"", 50, kNumberColor};
        number.label->outline = kNumberOutline;
        // A won level carries a leaf in the corner beside its number.
        Node& won = b->addChild("won");
        won.position = {-38, 38, 0};
        won.scale = {0.8f, 0.8f, 1};
        won.sprite = Sprite{"level-won", {}};
        won.setShown(false);
        // Won in the fewest taps: a star in the other corner.
        Node& star = b->addChild("star");
        star.position = {38, 38, 0};
        star.scale = {0.8f, 0.8f, 1};
        star.sprite = Sprite{"star-badge", {}};
        star.setShown(false);
        Node& lock = b->addChild("disable");
        lock.position = {0, 2, 0};
        lock.scale = {1.15f, 1.15f, 1};
        lock.sprite = Sprite{"level-lock", {}};
        looks.lock = &lock;
        looks.number = &number;
        return b;
    };
}

// Names the section the level select shows, once the controller has
// chosen it.
class SectionTitle : public Component {
public:
    Node* name = nullptr;

    /// Writes "Section N" and the section's name.
    void start() override {
        const int id = LevelScript::sectionID;
        if (node().label) node().label->text = "Section " + std::to_string(id);
        if (name && name->label && id >= 1 && id <= kSectionCount) name->label->text = kSectionNames[id - 1];
    }
};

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

    // After the controller, so the section is chosen when the title starts.
    Node& title = root.addChild("title");
    title.position = {0, kTopRow + 10, 0};
    title.label = Label{"", 60, kTitleColor};
    Node& sectionName = addLabel(root, "sectionName", "", {0, kTopRow - 62, 0}, 36, kTitleColor);
    title.addComponent<SectionTitle>().name = &sectionName;

    Node& grid = root.addChild("grid");
    grid.position = {0, 20, 0};
    GridLayout& layout = grid.addComponent<GridLayout>();
    layout.columns = 5;
    layout.cellWidth = 135;
    layout.cellHeight = 150;
    script.levelGrid = &layout;

    addButton(root, "back", "button-back", {-280, kTopRow, 0}, clicked(script, &LevelScript::backToSection));
    addButton(root, "home", "button-home", {280, kTopRow, 0}, clicked(script, &LevelScript::goToHome));
    script.nextButton =
        &addButton(root, "next", "button-next", {0, kBottomRow, 0}, clicked(script, &LevelScript::nextSection), 140, 140);

    // A won level's panel: its best win beside its star, and the ways on.
    Node& panel = root.addChild("levelPanel");
    addShade(panel);
    addSprite(panel, "panel", "panel", {});
    addLabel(panel, "title", "", {0, 120, 0}, 52, kPanelTitle);
    addSprite(panel, "star", "star-badge", {-150, 45, 0}).scale = {0.9f, 0.9f, 1};
    addLabel(panel, "best", "", {20, 58, 0}, 32, kPanelText);
    addLabel(panel, "when", "", {20, 18, 0}, 24, kPanelText);
    Node& play = addButton(panel, "play", "button-next", {-100, -75, 0}, clicked(script, &LevelScript::playChosen));
    addLabel(play, "caption", "Play", {0, -72, 0}, 24, kPanelText);
    Node& fewest =
        addButton(panel, "fewest", "button-play", {100, -75, 0}, clicked(script, &LevelScript::showFewestOfChosen));
    addLabel(fewest, "caption", "Show the fewest", {0, -72, 0}, 24, kPanelText);
    addButton(panel, "close", "button-close", {240, 170, 0}, [&script] { script.closeLevelPanel(); });
    panel.setShown(false);
    script.levelPanel = &panel;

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
