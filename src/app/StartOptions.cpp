/*
 * Puts the start options on a command line, then turns the parsed values into the shared section
 * and level state and the first screen's name.
 */
#include "app/StartOptions.h"

#include "app/Scenes.h"
#include "board/PlayState.h"
#include "data/LevelValidation.h"
#include "data/SectionState.h"
#include "platform/CommandLine.h"

namespace tw {

void StartOptions::addTo(CLI::App& line, const std::string& group) {
    CLI::Option* code =
        line.add_option("--play", play, "play the puzzle of a shared link's code (after the terms, on a first start)")
            ->type_name("CODE")
            ->group(group);
    // A named scene bypasses startScene, so a link's code given beside it would never be taken.
    line.add_option("--scene", scene, "open this screen instead of the start screen")
        ->type_name("NAME")
        ->excludes(code)
        ->group(group);
    line.add_option("--section", section,
                    "the current section, 1 to " + std::to_string(kSectionCount) + " (default: the saved one)")
        ->transform(wholeNumber(1, kSectionCount))
        ->type_name("S")
        ->group(group);
    line.add_option("--level", level,
                    "the level to play, 1 to " + std::to_string(kLevelsPerSection) + ", e.g. with --scene PlayScene")
        ->transform(wholeNumber(1, kLevelsPerSection))
        ->type_name("N")
        ->group(group);
}

std::string StartOptions::apply(App& app) const {
    std::string first = scene.empty() ? startScene(app, play) : scene;
    // Runs after startScene, which may make the saved section current, so --section wins.
    if (section) SectionState::sectionID = section;
    else SectionState::currentSection(app.store());
    // The state counts levels from 0: --level 1 stores 0, while 0 here leaves the selection alone.
    if (level) PlayState::selectedLevel = level - 1;
    return first;
}

}  // namespace tw
