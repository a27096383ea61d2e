#include "screens/SectionScene.h"

#include <functional>
#include <string>
#include <vector>

#include "data/Constant.h"

#include "platform/App.h"
#include "ui/Widgets.h"
#include "screens/SectionScript.h"
#include "screens/TextComponents.h"
#include "ui/ToastMessage.h"
#include "ui/UIScaleAnimation.h"

namespace tw {

namespace {

// The section cards: wide enough that the neighbours peek in at the sides.
constexpr float kCardWidth = 440, kCardHeight = 640, kCardGap = 480;
constexpr float kTopRow = 570;

// The cards are drawn larger than their art so the names on them read well.
constexpr float kCardScale = 1.3f;
constexpr const char* kSectionNames[4] = {"Spring meadow", "Summer fields", "Autumn forest", "Winter highlands"};
constexpr Color kCardText{0.33f, 0.2f, 0.09f, 1};
constexpr Color kCardNumber{0.55f, 0.38f, 0.2f, 1};

// Shows the padlock on the section-2 card and greys its writing while that
// section is still locked; the section select itself greys the card.
class SectionLockBadge : public Component {
public:
    Node* lock = nullptr;
    std::vector<Node*> writing;

    /// Reads whether section 2 is open yet.
    void start() override {
        const bool locked = SavedKeys::buySection2(scene().app().store()) == 0;
        if (lock) lock->setShown(locked);
        if (!locked) return;
        for (Node* w : writing)
            if (w->label) w->label->color = Color{0.2f, 0.2f, 0.2f, 1};
    }
};

}  // namespace

void registerSectionScene(App& app) { app.scenes().registerScene("SectionScene", buildSectionScene); }

void buildSectionScene(Scene& scene) {
    Node& root = scene.root();
    addBackground(root, "background", "bg-menu");

    Node& controller = root.addChild("section");
    SectionScript& script = controller.addComponent<SectionScript>();

    addLabel(root, "title", "Choose a section", {0, 440, 0}, 60);

    Node& list = root.addChild("list");
    list.position = {0, -40, 0};
    ScrollView& view = list.addComponent<ScrollView>();
    Node& content = list.addChild("content");
    view.content = &content;
    content.addComponent<CenterOnObject>().dragPanel = &view;
    script.scrollView = &view;

    using Op = void (SectionScript::*)();
    const Op opens[4] = {&SectionScript::openSection1, &SectionScript::openSection2, &SectionScript::openSection3,
                         &SectionScript::openSection4};
    for (int i = 0; i < 4; ++i) {
        const std::string n = std::to_string(i + 1);
        Node& card = addButton(content, "section" + n, "section-" + n, {kCardGap * static_cast<float>(i), 0, 0},
                               clicked(script, opens[i]), kCardWidth / kCardScale, kCardHeight / kCardScale);
        card.scale = {kCardScale, kCardScale, 1};
        // The strip under the card's picture holds its number and name.
        Node& number = addLabel(card, "number", "Section " + n, {0, -118, 0}, 24, kCardNumber);
        Node& caption = addLabel(card, "caption", kSectionNames[i], {0, -148, 0}, 30, kCardText);
        if (i == 1) {
            Node& lock = addSprite(card, "lock", "level-lock", {0, 20, 0});
            lock.scale = {0.9f, 0.9f, 1};
            lock.setShown(false);
            SectionLockBadge& badge = card.addComponent<SectionLockBadge>();
            badge.lock = &lock;
            badge.writing = {&number, &caption};
        }
        script.sectionList[static_cast<std::size_t>(i)] = &card;
    }

    addButton(root, "home", "button-home", {-280, kTopRow, 0}, clicked(script, &SectionScript::goToHome));
    script.buttonSound = &addButton(root, "sound", "buuton-sound-1", {280, kTopRow, 0},
                                    clicked(script, &SectionScript::changeSoundState));

    script.toast = &addToast(root);
}

}  // namespace tw
