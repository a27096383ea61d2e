#include "play/MirrorFeed.h"

#include <memory>

#include "platform/App.h"
#include "play/GameScript.h"

namespace tw {

namespace {

// Rides on a screen's root from the first look at it and ends with it, so
// a screen opened afresh (a replay opens the same one again) is known as
// new, and the board's words follow their own board only.
class MirrorMark final : public Component {
public:
    std::unique_ptr<BoardWords> words;
};

}  // namespace

MirrorFeed::Update MirrorFeed::look(App& app) {
    Update update;
    Scene* scene = app.scene();
    if (!scene) return update;
    Node& root = scene->root();
    MirrorMark* mark = root.getComponent<MirrorMark>();
    if (!mark) {
        mark = &root.addComponent<MirrorMark>();
        update.newScreen = true;
        if (GameScript* game = findComponent<GameScript>(root); game && game->hasBoard())
            mark->words = std::make_unique<BoardWords>(*game);
    }
    MirrorView view;
    if (mark->words) {
        BoardWords& words = *mark->words;
        view = describeScreen(root, words.title(), [&words](const Node& n) { return words.cellOf(n); });
        update.news = words.news();
    } else {
        view = describeScreen(root, screenTitle(scene->name()));
    }
    // The words as the page gets them are what is compared.
    std::string json = view.json();
    if (json != lastJson_) {
        lastJson_ = json;
        update.view = std::move(json);
    }
    last_ = std::move(view);
    return update;
}

}  // namespace tw
