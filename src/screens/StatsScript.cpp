/*
 * Fills the statistics screen from a single reading of the play record. The layout must have set
 * the label pointers by the time start() runs. Each figure is written once there, and nothing here
 * refreshes it afterwards.
 */
#include "screens/StatsScript.h"

#include "data/LevelValidation.h"
#include "data/PlayRecord.h"
#include "platform/App.h"

namespace tw {

// start() loops over the columns, not the sections, so without this check an added section would
// go unshown.
static_assert(std::tuple_size_v<decltype(StatsScript::sectionWon)> == kSectionCount, "a column for every section");

namespace {

// Does nothing for a pointer the layout left null or a node that carries no label.
void write(Node* label, const std::string& text) {
    if (label && label->label) label->label->text = text;
}

}  // namespace

App& StatsScript::app() const { return scene().app(); }

void StatsScript::start() {
    const Statistics s = statistics(app().store(), localToday(app().clock()));
    for (std::size_t i = 0; i < sectionWon.size(); ++i) {
        write(sectionWon[i], std::to_string(s.levelsWon[i]) + "/" + std::to_string(kLevelsPerSection));
        write(sectionStars[i], std::to_string(s.stars[i]));
    }
    write(dailiesPlayed, std::to_string(s.dailiesPlayed));
    write(dailiesWon, std::to_string(s.dailiesWon));
    write(streak, std::to_string(s.streak));
    write(bestStreak, std::to_string(s.bestStreak));
    for (std::size_t d = 0; d < endlessWins.size(); ++d) {
        write(endlessWins[d], std::to_string(s.endlessWins[d]));
        write(endlessStars[d], std::to_string(s.endlessStars[d]));
    }
    write(noHint, shareText(s.noHintShare()));
    write(wins, winsText(s.wins));
}

// A negative share means there is no win to take a share of; 0 is a real result and reads "0%".
std::string StatsScript::shareText(int perCent) { return perCent < 0 ? "\u2014" : std::to_string(perCent) + "%"; }

std::string StatsScript::winsText(int count) {
    if (count <= 0) return "no wins yet";
    return "of " + std::to_string(count) + (count == 1 ? " win" : " wins");
}

void StatsScript::goToHome() { app().loadScene("MenuScene"); }

void StatsScript::playClickSound() { app().audio().play(kClickSound); }

}  // namespace tw
