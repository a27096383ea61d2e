#pragma once
// What the web page's mirror hears from the game after each frame: the
// screen in words when it has changed since the last look, and the news
// to speak. The words are built here, in the game, so they are tested
// without a browser; the page only lays them out (platform/sdl/WebPlatform).

#include <optional>
#include <string>

#include "play/BoardWords.h"
#include "ui/ScreenMirror.h"

namespace tw {

class App;

class MirrorFeed {
public:
    struct Update {
        /// The screen in words (MirrorView::json), when it differs from the
        /// last one handed out.
        std::optional<std::string> view;
        /// True when the screen shown is another than at the last look.
        bool newScreen = false;
        BoardWords::News news;
    };

    /// Looks at the screen shown. The description is a walk over the drawn
    /// tree, a few dozen nodes: cheap enough after every frame the game
    /// runs, and the page is touched only when it changed.
    Update look(App& app);
    /// The screen as last described.
    const MirrorView& view() const { return last_; }

private:
    MirrorView last_;
    std::string lastJson_;
};

}  // namespace tw
