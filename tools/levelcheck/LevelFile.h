#pragma once
// Loading one level document from a path into the catalogue and building
// its board with the game's own code, for the level makers' tools.

#include <memory>
#include <optional>
#include <string>

#include "flow/BoardFlow.h"
#include "platform/Node.h"

namespace tw::levelcheck {

/// The file's name without its directories, as messages name a level.
std::string levelName(const std::string& path);

/// Reads and validates the level at `path` and makes it entry 0 of the
/// catalogue. On failure returns false and sets `error` to the message.
bool loadLevelFile(const std::string& path, std::string* error);

/// A board of the level loaded by loadLevelFile, standing alone.
struct SimBoard {
    std::unique_ptr<Node> root = std::make_unique<Node>("board");
    BoardFlow flow;

    /// Builds the board afresh from catalogue entry 0 (the limits included).
    bool build() {
        root = std::make_unique<Node>("board");
        flow.setBoardNode(*root);
        return flow.buildLevel(0);
    }
};

}  // namespace tw::levelcheck
