#pragma once
// A level document as plain data, so the level makers' tools and the
// generator can change a rule, write the document out and load it again
// into the catalogue, where the board, the flow and the solver read it.

#include <array>
#include <optional>
#include <string>

#include "data/LevelValidation.h"

namespace tw::design {

/// One cell of a level document, member by member.
struct LevelCell {
    int soilID = 0;
    int rotation = 0;
    bool hasWater = false;
    bool isEnd = false;
    bool hasPurifier = false;
    int purifierID = 0;
    bool hasPolution = false;
    int polutionID = 0;
};

/// A level document as the board reads it.
struct LevelDoc {
    int turn = 0;  // 0: no move limit
    int time = 0;  // 0: no time limit
    std::array<LevelCell, kCellCount> cells{};
};

/// Checks the level document `text` as loadLevelText does, loading nothing:
/// the one check every level passes, whichever way it reaches the game.
bool checkLevelText(const std::string& text, const std::string& name, std::string* error);

/// The level document `text`, checked as checkLevelText checks it, read
/// without loading it; none (and `error`) when it fails the check.
std::optional<LevelDoc> parseLevelDoc(const std::string& text, const std::string& name, std::string* error);

/// Makes the level document `text` catalogue entry 0, read as a file's text
/// is read, both as a shipped copy and as a downloaded one; `name` is the
/// level's name in messages. On failure returns false and sets `error`.
bool loadLevelText(const std::string& text, const std::string& name, std::string* error);

/// Makes `level` catalogue entry 0.
bool loadLevel(const LevelDoc& level, const std::string& name, std::string* error = nullptr);

/// Catalogue entry 0 as the board reads it.
LevelDoc loadedLevel();
/// Catalogue entry `index` (0..29) as the board reads it.
LevelDoc loadedLevelAt(int index);

/// The document text of `level`, one cell a line as the shipped levels are
/// written; cells 31 and 33 are {}.
std::string levelText(const LevelDoc& level);

}  // namespace tw::design
