/*
 * Fills in the endless screen's tallies when it opens, and turns a press on a difficulty into a
 * puzzle that reaches the play screen through the static PlayRequest::current.
 */
#include "screens/MoreScript.h"

#include <cstdint>

#include "data/PlayRecord.h"
#include "design/Endless.h"
#include "design/PlayRequest.h"
#include "platform/App.h"
#include "ui/ToastMessage.h"

namespace tw {

// The header spells the count out as 4; this stops the build if the design side's count moves away
// from it.
static_assert(MoreScript::kDifficulties == design::kDifficultyCount);

App& MoreScript::app() const { return scene().app(); }

void MoreScript::start() {
    // The record's figures as the statistics screen reads them.
    const Statistics s = statistics(app().store(), localToday(app().clock()));
    for (int d = 0; d < kDifficulties; ++d) {
        if (wins[d]) wins[d]->label->text = std::to_string(s.endlessWins[d]);
        if (stars[d]) stars[d]->label->text = std::to_string(s.endlessStars[d]);
    }
}

void MoreScript::playDifficulty(int difficulty) {
    const std::uint64_t seed = freshSeed(app().random());
    auto request = endlessRequest(difficulty, seed);
    // On failure the player stays on this screen and PlayRequest::current is left untouched.
    if (!request) {
        app().log().line("No endless puzzle came from seed " + std::to_string(seed));
        if (toast) toast->show("No puzzle could be made; try again");
        return;
    }
    // Stored before the scene is loaded, so the request is in place when the play screen opens.
    PlayRequest::current = std::move(*request);
    app().loadScene("PlayScene");
}

void MoreScript::goToHome() { app().loadScene("MenuScene"); }

void MoreScript::playClickSound() { app().audio().play(kClickSound); }

}  // namespace tw
