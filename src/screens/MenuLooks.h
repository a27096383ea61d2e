#pragma once
// What the daily, endless and statistics screens share of their look: the
// top row with its back button and title, white writing on the green
// buttons, and the sections' names (the section and level screens' too).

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
/// White writing on a green button, with a dark green rim so it reads on
/// the button's highlight too.
inline constexpr Color kOnGreen{1, 1, 1, 1};
inline constexpr TextOutline kOnGreenOutline{2, {0.12f, 0.3f, 0.08f, 0.9f}, 3, {0.1f, 0.2f, 0.05f, 0.45f}};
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

/// A label in white on a green button.
inline Node& addOnGreen(Node& parent, const std::string& name, const std::string& text, Vec3 at, float size) {
    Node& label = addLabel(parent, name, text, at, size, kOnGreen);
    label.label->outline = kOnGreenOutline;
    return label;
}

}  // namespace tw
