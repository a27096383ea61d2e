#pragma once
// Loading one level document from a path into the catalogue, for the level
// makers' tools; solve::SimBoard then builds its board.

#include <string>

namespace tw::levelcheck {

/// The file's name without its directories, as messages name a level.
std::string levelName(const std::string& path);

/// Reads and validates the level at `path` and makes it entry 0 of the
/// catalogue. On failure returns false and sets `error` to the message.
bool loadLevelFile(const std::string& path, std::string* error);

}  // namespace tw::levelcheck
