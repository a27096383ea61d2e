#pragma once
// The level select's controller: the 30 level buttons of the current
// section with their locks, the section 2 unlock, moving on to the next
// section, and the ways back. It owns the current section that the other
// screens read as LevelScript::sectionID.

#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "data/SectionState.h"
#include "platform/Node.h"
#include "updates/ServerLevel.h"

namespace tw {

class App;
class GridLayout;
class Transition;

class LevelScript : public Component, public SectionState {
public:
    static constexpr const char* kClickSound = "click";
    /// Makes a level button named `name`, with the children "number" (a
    /// label), "disable" (the lock) and "won" (the won badge, optional) and
    /// a button hit box.
    using ButtonTemplate = std::function<std::unique_ptr<Node>(const std::string& name)>;

    // Set by the screen layout.
    GridLayout* levelGrid = nullptr;
    std::vector<ButtonTemplate> levelButtonTemplates;  // five looks
    Node* sectionBg = nullptr;          // carries the background texture
    std::vector<std::string> bgList;    // one background per section, in order
    Node* changeScene = nullptr;        // carries a Transition ending in changeSection()
    Node* showScene = nullptr;          // carries a Transition ending in disableShowScene()
    Node* nextButton = nullptr;         // hidden where no section follows
    /// A won level's panel: child labels "title" and "best", the star, and
    /// the buttons "play" and "fewest".
    Node* levelPanel = nullptr;

    /// Levels the level update check found newer on the service.
    std::vector<ServerLevel> needUpdateLevel;

    /// Opens the screen on the stored section: background, buttons, cover,
    /// level update check.
    void start() override;
    /// Builds the 30 buttons of `section`, each in a look drawn at random,
    /// locked unless the level before it is won.
    void initLevelButtons(int section);
    /// Plays level index `level` (0..29) of the current section; a won
    /// level first shows its panel: the best win, play, show the fewest.
    void playLevel(int level);
    /// The panel's ways on, for the level it shows.
    void playChosen();
    void showFewestOfChosen();
    /// Closes the panel; true when it was open (the back key's answer).
    bool closeLevelPanel();
    void playClickSound();
    void backToSection();
    void goToHome();
    /// Moves on to the section after this one (skipping a locked section 2);
    /// from section 4 it does nothing.
    void nextSection();
    /// At the end of the next-section transition: saves the section and
    /// opens the level select afresh on it.
    void changeSection();
    /// At the end of the opening cover: hides it.
    void disableShowScene();

    /// The button node of level index `level`, or null.
    Node* levelButton(int level) const;

private:
    App& app() const;
    void openLevelPanel(int level);
    void open(int level, bool showFewest);
    int chosen_ = -1;
    /// The section the next-section button leads to; 0 after the last.
    int followingSection() const;
    /// Starts the level select's level update check.
    void startLevelUpdateCheck();
};

}  // namespace tw
