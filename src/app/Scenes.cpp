#include "app/Scenes.h"

#include "data/Constant.h"
#include "data/SectionState.h"
#include "platform/App.h"

#if __has_include("play/PlayScene.h")
#include "play/PlayScene.h"
#define TARNWELL_HAS_PLAY 1
#endif

namespace tw {

void registerGameScenes(App& app) {
#ifdef TARNWELL_HAS_PLAY
    registerPlayScene(app);
#endif
    (void)app;
}

std::string startScene(App& app) {
    if (app.scenes().has("MenuScene")) return "MenuScene";
    // No menu yet: go straight to a level of the section played last, as
    // the level select would have set it up.
    SectionState::sectionID = SavedKeys::sectionID(app.store());
    return "PlayScene";
}

}  // namespace tw
