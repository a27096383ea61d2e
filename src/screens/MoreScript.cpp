#include "screens/MoreScript.h"

#include <cstdint>
#include <limits>

#include "data/PlayRecord.h"
#include "design/Endless.h"
#include "design/LevelCode.h"
#include "design/PlayRequest.h"
#include "platform/App.h"
#include "ui/ToastMessage.h"

namespace tw {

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
    // Two draws of 31 bits: seeds enough that a player never meets the
    // same puzzle twice by chance.
    Random& random = app().random();
    const int top = std::numeric_limits<int>::max();
    const std::uint64_t seed = static_cast<std::uint64_t>(random.range(0, top)) << 31 |
                               static_cast<std::uint64_t>(random.range(0, top));
    std::uint64_t used = seed;
    auto made = design::endlessLevel(difficulty, seed, &used);
    if (!made) {
        app().log().line("No endless puzzle came from seed " + std::to_string(seed));
        if (toast) toast->show("No puzzle could be made; try again");
        return;
    }
    PlayRequest r;
    r.kind = PuzzleKind::Endless;
    r.level = made->level;
    r.code = design::encodeGenerated({design::endlessKind(difficulty), difficulty + 1, used});
    r.difficulty = difficulty;
    r.seed = used;
    PlayRequest::current = r;
    app().loadScene("PlayScene");
}

void MoreScript::goToHome() { app().loadScene("MenuScene"); }

void MoreScript::playClickSound() { app().audio().play(kClickSound); }

}  // namespace tw
