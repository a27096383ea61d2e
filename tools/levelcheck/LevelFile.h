#pragma once
// Loading one level document from a path into the catalogue, for the level
// makers' tools; solve::SimBoard then builds its board.

#include <string>

#include "design/LevelDoc.h"
#include "solve/SimBoard.h"

namespace tw::levelcheck {

/// The file's name without its directories, as messages name a level.
std::string levelName(const std::string& path);

/// Reads and validates the level at `path` and makes it entry 0 of the
/// catalogue. On failure returns false and sets `error` to the message.
bool loadLevelFile(const std::string& path, std::string* error);

// The level document as data, and loading it, belong to the design layer,
// which the generator shares.
using design::LevelCell;
using design::LevelDoc;
using design::levelText;
using design::loadedLevel;
using design::loadLevelText;

/// The tools build their boards of catalogue entry 0 with the solver's own.
using solve::SimBoard;

}  // namespace tw::levelcheck
