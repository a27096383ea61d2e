#include "screens/SectionScene.h"

#include <functional>
#include <string>
#include <vector>

#include "data/Constant.h"
#include "data/LevelValidation.h"
#include "platform/Store.h"

#include "platform/App.h"
#include "ui/Widgets.h"
#include "screens/MenuLooks.h"
#include "screens/SectionScript.h"
#include "screens/TextComponents.h"
#include "ui/ToastMessage.h"

namespace tw {

namespace {

// The section cards: wide enough that the neighbours peek in at the sides.
constexpr float kCardWidth = 440, kCardHeight = 640, kCardGap = 480;
constexpr float kTopRow = 570;

// The cards are drawn larger than their art so the names on them read well.
constexpr float kCardScale = 1.3f;
constexpr Color kCardText{0.33f, 0.2f, 0.09f, 1};
constexpr Color kCardNumber{0.55f, 0.38f, 0.2f, 1};

// What a card says of its section when the screen opens: how many of its
// levels are won, or, while section 2 is still locked, its padlock, greyed
// writing and what unlocks it. The section select itself greys the card.
class SectionCardState : public Component {
public:
    int section = 1;
    Node* progress = nullptr;  // holds the "won" label
    Node* lock = nullptr;      // section 2 only
    Node* rule = nullptr;      // section 2 only
    std::vector<Node*> writing;

    /// Reads the section's progress and whether it is open.
    void start() override {
        Store& store = scene().app().store();
        const bool locked = section == 2 && SavedKeys::buySection2(store) == 0;
        if (lock) lock->setShown(locked);
        if (rule) rule->setShown(locked);
        if (progress) progress->setShown(!locked);
        if (locked) {
            for (Node* w : writing)
                if (w->label) w->label->color = Color{0.2f, 0.2f, 0.2f, 1};
            return;
        }
        if (Node* won = progress ? progress->find("won") : nullptr)
            won->label->text =
                std::to_string(SavedKeys::levelsWon(store, section)) + " / " + std::to_string(kLevelsPerSection);
        if (Node* stars = progress ? progress->find("stars") : nullptr)
            stars->label->text = std::to_string(SavedKeys::starsWon(store, section));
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
        SectionCardState& state = card.addComponent<SectionCardState>();
        state.section = i + 1;
        state.writing = {&number, &caption};
        // The won count sits on a cream tag at the foot of the picture, a
        // leaf beside it as on the level buttons.
        Node& progress = addSprite(card, "progress", "toast", {0, -72, 0});
        progress.scale = {0.42f, 0.5f, 1};
        // Beside the won count, the stars for the fewest taps.
        addSprite(progress, "leaf", "level-won", {-175, 0, 0}).scale = {1.3f, 1.1f, 1};
        Node& won = addLabel(progress, "won", "", {-45, 0, 0}, 26, kCardText);
        won.scale = {1 / 0.42f, 1 / 0.5f, 1};
        addSprite(progress, "star", "star-badge", {100, 0, 0}).scale = {1.3f, 1.1f, 1};
        Node& stars = addLabel(progress, "stars", "", {180, 0, 0}, 26, kCardText);
        stars.scale = {1 / 0.42f, 1 / 0.5f, 1};
        state.progress = &progress;
        if (i == 1) {
            Node& lock = addSprite(card, "lock", "level-lock", {0, 40, 0});
            lock.scale = {0.9f, 0.9f, 1};
            lock.setShown(false);
            Node& rule = addSprite(card, "rule", "toast", {0, -50, 0});
            rule.scale = {0.55f, 0.95f, 1};
            Node& text = addLabel(rule, "text", SectionScript::kLockedText, {}, 22, kCardText);
            text.scale = {1 / 0.55f, 1 / 0.95f, 1};
            text.label->wrapWidth = 220;
            rule.setShown(false);
            state.lock = &lock;
            state.rule = &rule;
        }
        script.sectionList[static_cast<std::size_t>(i)] = &card;
    }

    addButton(root, "home", "button-home", {-280, kTopRow, 0}, clicked(script, &SectionScript::goToHome));
    script.buttonSound = &addButton(root, "sound", "buuton-sound-1", {280, kTopRow, 0},
                                    clicked(script, &SectionScript::changeSoundState));

    script.toast = &addToast(root, {0, -520, 0});
}

}  // namespace tw
