#pragma once
// Where a run of the game starts, as the desktop game and the headless
// driver take it on their command lines: a screen or a puzzle link's code,
// and the section and level chosen.

#include <optional>
#include <string>

#include <CLI/CLI.hpp>

#include "platform/App.h"

namespace tw {

struct StartOptions {
    std::string scene;                // "": the start screen
    std::optional<std::string> play;  // a puzzle link's code
    int section = 0;                  // 0: the saved one
    int level = 0;                    // 0: as the screens choose it

    /// Adds --play, --scene, --section and --level to `line`, in `group`.
    void addTo(CLI::App& line, const std::string& group);
    /// Sets the section (the saved one when none was given) and the level
    /// on the screens' state, and returns the screen to open first.
    std::string apply(App& app) const;
};

}  // namespace tw
