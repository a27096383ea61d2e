#pragma once
// The screen in words, for the web page's mirror that screen readers read:
// the screen's title, its texts, every button a tap can reach with a name,
// and on the play screen the board's cells by row. Built from the drawn
// node tree, so every screen is described by the same rules and none has to
// keep a second description of itself in step.
//
// What lies under a dialog's shade cannot be tapped, so it is not described:
// the description starts again at the last shade drawn.

#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "platform/Node.h"

namespace tw {

/// One button of the mirror: its path below the screen's root (what a tap
/// by path takes) and the words a screen reader says for it.
struct MirrorButton {
    std::string path;
    std::string label;
};

/// A board cell as the mirror shows it: its row and column counted from 1,
/// its words, and (once described) its path.
struct MirrorCell {
    int row = 0, column = 0;
    std::string label;
    std::string path;
};

/// The screen as the mirror shows it.
struct MirrorView {
    std::string title;
    std::vector<std::string> texts;                // what the screen says, in draw order
    std::vector<MirrorButton> buttons;             // every other button a tap reaches, in draw order
    std::vector<MirrorCell> cells;                 // the board's, in draw order; none off the board

    /// {"title", "texts": [...], "buttons": [[path, label]...], "cells": [[path, label, row, column]...]},
    /// what the page builds its mirror from; the page lays the cells out in rows.
    std::string json() const;
};

/// Words for the nodes of a board: a cell for a node that is one, none for
/// any other node (then it is an ordinary button).
using CellWords = std::function<std::optional<MirrorCell>(const Node&)>;

/// Describes the screen below `root`, titled `title`: the drawn texts and
/// the buttons whose hit box is on, from the last shade on. A node that
/// `cells` names a cell goes among the board's cells instead.
MirrorView describeScreen(Node& root, const std::string& title, const CellWords& cells = {});

/// The words for a button: its own text or the first text drawn below it,
/// else the name the mirror gives a button that is a picture only (by its
/// name, or its parent's and its own for a name that means two things);
/// "" when it has none of these (the mirror then reads out its name).
std::string buttonWords(const Node& button);

/// What a screen is called, by its registered name ("MenuScene": "Menu");
/// the name itself for one the mirror does not know.
std::string screenTitle(const std::string& sceneName);

}  // namespace tw
