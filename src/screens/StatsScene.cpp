#include "screens/StatsScene.h"

#include <string>

#include "design/Endless.h"
#include "platform/App.h"
#include "screens/MenuLooks.h"
#include "screens/StatsScript.h"
#include "ui/Widgets.h"

namespace tw {

namespace {

// One panel, drawn larger than its art, holding four groups of four
// columns and the share of wins without a hint.
constexpr float kPanelY = -45, kPanelScale = 1.1f;
constexpr float kColumnStep = 140;
constexpr float kCaptionWidth = 130;

float columnX(int i) { return kColumnStep * (static_cast<float>(i) - 1.5f); }

// A group's heading and the node its columns hang from.
Node& addGroup(Node& panel, const std::string& name, const char* heading, float y) {
    addLabel(panel, name + "Heading", heading, {0, y, 0}, 34, kPanelTitle);
    Node& group = panel.addChild(name);
    group.position = {0, y, 0};
    return group;
}

// A column of a group: its figure, then (where stars are counted) a star
// with their number, then its caption. Returns the figure's label.
Node& addColumn(Node& group, const std::string& name, int i, const std::string& caption, Node** stars,
                float valueSize = 44) {
    Node& column = group.addChild(name);
    column.position = {columnX(i), 0, 0};
    Node& value = addLabel(column, "value", "", {0, -56, 0}, valueSize, kPanelText);
    float captionY = -100;
    if (stars) {
        addSprite(column, "star", "star-badge", {-20, -102, 0}).scale = {0.6f, 0.6f, 1};
        *stars = &addLabel(column, "stars", "", {16, -102, 0}, 28, kPanelText);
        captionY = -150;
    }
    Node& text = addLabel(column, "caption", caption, {0, captionY, 0}, 22, kPanelCaption);
    text.label->wrapWidth = kCaptionWidth;
    return value;
}

}  // namespace

void registerStatsScene(App& app) { app.scenes().registerScene("StatsScene", buildStatsScene); }

void buildStatsScene(Scene& scene) {
    Node& root = scene.root();
    addBackground(root, "background", "bg-menu");

    Node& controller = root.addChild("stats");
    StatsScript& script = controller.addComponent<StatsScript>();

    addTitleRow(root, "Statistics", script, &StatsScript::goToHome);

    Node& panel = root.addChild("panel");
    panel.position = {0, kPanelY, 0};
    addSprite(panel, "art", "panel-tall", {}).scale = {kPanelScale, kPanelScale, 1};

    Node& sections = addGroup(panel, "sections", "Sections", 395);
    for (int i = 0; i < 4; ++i)
        script.sectionWon[i] = &addColumn(sections, "section" + std::to_string(i + 1), i, kSectionNames[i],
                                          &script.sectionStars[i], 36);
    addSprite(panel, "rule1", "divider", {0, 190, 0});

    Node& daily = addGroup(panel, "daily", "Daily puzzles", 155);
    script.dailiesPlayed = &addColumn(daily, "played", 0, "Played", nullptr);
    script.dailiesWon = &addColumn(daily, "won", 1, "Won", nullptr);
    script.streak = &addColumn(daily, "streak", 2, "Streak", nullptr);
    script.bestStreak = &addColumn(daily, "best", 3, "Best streak", nullptr);
    addSprite(panel, "rule2", "divider", {0, 22, 0});

    Node& endless = addGroup(panel, "endless", "More puzzles won", -13);
    for (int d = 0; d < 4; ++d)
        script.endlessWins[d] = &addColumn(endless, design::difficultyName(d), d, design::difficultyTitle(d),
                                           &script.endlessStars[d]);
    addSprite(panel, "rule3", "divider", {0, -205, 0});

    // The share, and how many wins it is of.
    Node& noHint = addGroup(panel, "noHint", "Won without a hint", -240);
    script.noHint = &addLabel(noHint, "value", "", {0, -68, 0}, 60, kPanelText);
    script.wins = &addLabel(noHint, "caption", "", {0, -122, 0}, 24, kPanelCaption);
}

}  // namespace tw
