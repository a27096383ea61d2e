/*
 * Runs the level select: it reads the current section from the store, fills the grid with that
 * section's level buttons and routes a press either straight to the play screen or, for a level
 * already won, through a panel with its best result. The section travels between screens through
 * the store, so it is saved before this screen is loaded again and read back when it starts.
 * Methods take a level counted from 0, while saved records and button names count from 1.
 */
#include "screens/LevelScript.h"

#include "updates/LevelUpdate.h"

#include "board/PlayState.h"
#include "data/Constant.h"
#include "data/LevelValidation.h"
#include "data/PlayRecord.h"
#include "design/PlayRequest.h"
#include "platform/App.h"
#include "ui/Widgets.h"

namespace tw {

namespace {
constexpr int kLevelButtons = kLevelsPerSection;
constexpr int kLooks = 5;
}  // namespace

App& LevelScript::app() const { return scene().app(); }

void LevelScript::start() {
    sectionID = getSectionID(app().store());
    // Section ids count from 1 and the list from 0, so section 1 takes entry 0; an id outside the
    // list leaves the backdrop as built.
    if (sectionBg && sectionID >= 1 && sectionID <= static_cast<int>(bgList.size())) {
        if (!sectionBg->texture) sectionBg->texture = Texture{};
        sectionBg->texture->name = bgList[static_cast<std::size_t>(sectionID - 1)];
    }
    initLevelButtons(sectionID);
    if (nextButton) nextButton->setShown(followingSection() != 0);
    if (showScene)
        if (auto* cover = showScene->getComponent<Transition>()) cover->play();
    // Starts only while no more than five checks were answered in this run.
    startLevelUpdateCheck();
}

// Makes each button from a template and finds its parts by child name, so a template may leave out
// a part. Without a grid or templates nothing is built.
void LevelScript::initLevelButtons(int section) {
    if (!levelGrid || levelButtonTemplates.empty()) return;
    Store& store = app().store();
    Node& grid = levelGrid->node();
    for (int a = 0; a < kLevelButtons; ++a) {
        // The key of level a (1-based) opens button a, the button of level a + 1.
        const bool done = SavedKeys::levelWon(store, section, a);
        const int look = app().random().range(0, kLooks);
        // The remainder keeps the index inside the list when there are fewer templates than looks.
        const ButtonTemplate& make =
            levelButtonTemplates[static_cast<std::size_t>(look) % levelButtonTemplates.size()];
        std::unique_ptr<Node> made = make("level" + std::to_string(a + 1));
        // Refers to the node itself, so it can still be used after the grid has taken over the
        // pointer.
        Node& b = *made;
        if (Node* number = b.find("number")) {
            if (!number->label) number->label = Label{};
            number->label->text = std::to_string(a + 1);
        }
        if (!b.button) b.button = Button{};
        b.button->onClick = [this, a] { playLevel(a); };
        Node* disable = b.find("disable");
        if (Node* won = b.find("won")) won->setShown(SavedKeys::levelWon(store, section, a + 1));
        if (Node* star = b.find("star"))
            star->setShown(SavedKeys::levelWon(store, section, a + 1) && SavedKeys::levelStarred(store, section, a + 1));
        if (done) {
            if (disable) disable->setShown(false);
            if (section == 1 && a == 15) {
                // Level 15 of section 1 is won: section 2 opens with level 16.
                store.setInt(Constant::BUY_SECTION_2, 1);
                store.flush();
            }
        } else if (a != 0) {
            if (disable) disable->setShown(true);
            // A locked button takes no presses, so the handler bound above stays idle.
            b.button->hitBox = false;
        } else {
            // The first level has none before it to win, so it is open regardless of the lookup.
            if (disable) disable->setShown(false);
        }
        grid.adopt(std::move(made));
        b.scale = Vec3{1, 1, 1};
        levelGrid->layout();
    }
}

Node* LevelScript::levelButton(int level) const {
    if (!levelGrid) return nullptr;
    return levelGrid->node().find("level" + std::to_string(level + 1));
}

// The button marked 7 passes 6, and the record asked for is that of level 7.
void LevelScript::playLevel(int level) {
    playClickSound();
    if (SavedKeys::levelWon(app().store(), sectionID, level + 1)) openLevelPanel(level);
    else open(level, false);
}

void LevelScript::open(int level, bool showFewest) {
    // The choice is set before the play screen is loaded.
    PlayState::selectedLevel = level;
    PlayRequest::playSection(showFewest);
    app().loadScene("PlayScene");
}

// Remembers the level for the panel's buttons, which act on it later; without a panel the level
// opens at once.
void LevelScript::openLevelPanel(int level) {
    if (!levelPanel) {
        open(level, false);
        return;
    }
    chosen_ = level;
    Store& store = app().store();
    const int n = level + 1;
    if (Node* title = levelPanel->find("title"))
        title->label->text = "Level " + std::to_string(sectionID) + " - " + std::to_string(n);
    const LevelBest record = levelBest(store, sectionID, n);
    const std::string best = bestLine(record);
    if (Node* line = levelPanel->find("best")) line->label->text = best.empty() ? "Won" : best;
    // The day of the best win, on the player's calendar.
    if (Node* when = levelPanel->find("when")) {
        // The offset is asked for the moment of the win, not for now, so a change of clocks since
        // then doesn't shift the date.
        WallClock& clock = app().clock();
        when->label->text =
            record.known && record.at > 0 ? "on " + dateText(localDate(record.at, clock.utcOffsetMinutes(record.at))) : "";
    }
    if (Node* star = levelPanel->find("star")) star->setShown(SavedKeys::levelStarred(store, sectionID, n));
    levelPanel->setShown(true);
}

// Returns whether a panel was open to close. Forgetting the choice makes the panel's two play
// actions do nothing until another level is chosen.
bool LevelScript::closeLevelPanel() {
    if (!levelPanel || !levelPanel->isShown()) return false;
    levelPanel->setShown(false);
    chosen_ = -1;
    return true;
}

void LevelScript::playChosen() {
    if (chosen_ < 0) return;
    playClickSound();
    open(chosen_, false);
}

void LevelScript::showFewestOfChosen() {
    if (chosen_ < 0) return;
    playClickSound();
    open(chosen_, true);
}

void LevelScript::playClickSound() { app().audio().play(kClickSound); }

void LevelScript::backToSection() { app().loadScene("SectionScene"); }

void LevelScript::goToHome() { app().loadScene("MenuScene"); }

void LevelScript::nextSection() {
    Transition* change = changeScene ? changeScene->getComponent<Transition>() : nullptr;
    // A second press while the transition runs would skip a section.
    if (change && change->running()) return;
    const int next = followingSection();
    if (next == 0) return;  // section 4 is the last
    // Changed ahead of the transition, whose end calls changeSection to save it and reload.
    sectionID = next;
    if (change) change->play();
    else changeSection();
}

// Gives 0 when no section follows, which also hides the next button. Section 1 leads to 3 until
// section 2 has been opened.
int LevelScript::followingSection() const {
    switch (sectionID) {
    case 1: return SavedKeys::buySection2(app().store()) == 1 ? 2 : 3;
    case 2: return 3;
    case 3: return 4;
    default: return 0;
    }
}

void LevelScript::changeSection() {
    setSectionID(app().store(), sectionID);
    app().loadScene("LevelScene");
}

void LevelScript::disableShowScene() {
    if (showScene) showScene->setShown(false);
}

// Asks the level service for newer levels of this section; what arrives is
// used from the next time the section's levels are loaded.
void LevelScript::startLevelUpdateCheck() {
    // The prefix is needed: without it the name would find this method, which takes no arguments.
    tw::startLevelUpdateCheck(scene(), UpdateScreen::LevelSelect, needUpdateLevel);
}

}  // namespace tw
