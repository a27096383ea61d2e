#pragma once
// Where the play screen's level comes from and where its win goes. The
// board plays the same for a section's level, the day's level, an endless
// puzzle and one from a link; what differs is small and lives here: how the
// level is loaded and named, what a win keeps, what the share says and
// where the player goes next. Each mode is a component beside GameScript
// on the board's node, made from PlayRequest::current when the screen is
// built.

#include <string>

#include "design/PlayRequest.h"
#include "platform/Node.h"
#include "play/WinTally.h"

namespace tw {

class App;
class GameScript;
class Store;

class PlayMode : public Component {
public:

    /// Puts the level into the catalogue and returns its index there; a
    /// section's level is read as it is, whether it has a usable document
    /// or not (the screen then says why).
    virtual int loadLevel(App& app) = 0;
    /// The level's name on the completion dialog: "2 - 7", "2026-12-31", "Hard".
    virtual std::string name() const = 0;
    /// The caption above the board: "Level 2 - 7", "Daily 2026-12-31", ...
    virtual std::string caption() const = 0;
    /// The section whose backdrop the screen takes.
    virtual int look() const = 0;
    /// Once the board stands: the notice or tutorial of a new rule.
    virtual void opened(GameScript& /*game*/) {}
    /// Whether the screen asks the level service for newer levels: only
    /// the shipped ones have any.
    virtual bool checksForUpdates() const { return false; }
    /// True where the level teaches the tap (1-1 until it is first won).
    virtual bool teachesTap(Store& /*store*/) const { return false; }
    /// True where the seconds start only when the level's notice closes.
    virtual bool countdownWaitsForNotice() const { return false; }

    /// Keeps a win. Called when the level is won, and once more when the
    /// fewest taps become known after it (`tally.fewest` then set), so a
    /// mode keeps the best of what it is given. The caller flushes.
    virtual void keepWin(Store& store, const WinTally& tally) = 0;
    /// The completion dialog's title.
    virtual std::string winTitle() const { return "Level complete!"; }
    /// A line under it ("5-day streak"), "" for none.
    virtual std::string winLine(Store& /*store*/) const { return ""; }
    /// What a share after the win says.
    virtual std::string shareText(Store& store, const WinTally& tally) const = 0;
    /// Whether a share sends a picture of the screen; the daily's does not,
    /// as the won board would give its answer away.
    virtual bool sharesPicture() const { return true; }
    /// The level's link code.
    virtual std::string code() const = 0;

    /// The completion dialog's way on.
    virtual void next(App& app) = 0;
    /// The way back to where the level was chosen.
    virtual void leave(App& app) = 0;
    /// Whether the pause dialog offers "Edit a copy": a shared level, which
    /// a maker may take into the level editor as a draft of their own.
    virtual bool offersEditCopy() const { return false; }
    /// Makes the level a new draft and opens the level editor on it.
    virtual void editCopy(App& /*app*/) {}
};

/// Adds the mode `request` asks for to `node`.
PlayMode& addPlayMode(Node& node, const PlayRequest& request);

}  // namespace tw
