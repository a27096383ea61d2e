#pragma once
// What the daily, endless and statistics screens share of their look: the
// top row with its back button and title, and the sections' names (the section and level screens' too).

#include <array>
#include <string>

#include "data/LevelValidation.h"
#include "ui/Widgets.h"

namespace tw {

/// The names of the four sections, as the player reads them.
inline constexpr std::array<const char*, kSectionCount> kSectionNames = {"Spring meadow", "Summer fields", "Autumn forest",
                                                             "Winter highlands"};

/// Dark slate: reads on the sky at the top of the backdrops.
inline constexpr Color kScreenTitle{0.14f, 0.22f, 0.32f, 1};
/// The sections' brown for small print on a panel: captions, weekdays.
inline constexpr Color kPanelCaption{0.55f, 0.38f, 0.2f, 1};

/// The height of the top row, as on the level select.
inline constexpr float kTopRowY = 570;

/// The top row: the button "back" at the left, running `back` on the
/// screen's controller, and the screen's "title" in the middle.
template <class Owner>
Node& addTitleRow(Node& root, const std::string& title, Owner& owner, void (Owner::*back)()) {
    addButton(root, "back", "button-back", {-280, kTopRowY, 0}, clicked(owner, back));
    return addLabel(root, "title", title, {0, kTopRowY, 0}, 56, kScreenTitle);
}


}  // namespace tw
