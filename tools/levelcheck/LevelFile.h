#pragma once
// Loading one level document from a path into the catalogue, for the level
// makers' tools; solve::SimBoard then builds its board.

#include <array>
#include <string>

#include "data/LevelValidation.h"
#include "solve/SimBoard.h"

namespace tw::levelcheck {

/// The file's name without its directories, as messages name a level.
std::string levelName(const std::string& path);

/// Reads and validates the level at `path` and makes it entry 0 of the
/// catalogue. On failure returns false and sets `error` to the message.
bool loadLevelFile(const std::string& path, std::string* error);

/// Makes the level document `text` catalogue entry 0, read as a file's text
/// is read; `name` is the level's name in messages.
bool loadLevelText(const std::string& text, const std::string& name, std::string* error);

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

/// A level document as the board reads it, so the tools can change a rule
/// and load the changed level again.
struct LevelDoc {
    int turn = 0;  // 0: no move limit
    int time = 0;  // 0: no time limit
    std::array<LevelCell, kCellCount> cells{};
};

/// Catalogue entry 0 as the board reads it.
LevelDoc loadedLevel();

/// The document text of `level`, one cell a line as the shipped levels are
/// written; cells 31 and 33 are {}.
std::string levelText(const LevelDoc& level);

/// The tools build their boards of catalogue entry 0 with the solver's own.
using solve::SimBoard;

}  // namespace tw::levelcheck
