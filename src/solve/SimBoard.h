#pragma once
// A board of a level of the loaded catalogue, standing alone: the solver's
// and the level makers' tools' own copy, never drawn.

#include <memory>

#include "flow/BoardFlow.h"
#include "platform/Node.h"

namespace tw::solve {

struct SimBoard {
    std::unique_ptr<Node> root = std::make_unique<Node>("board");
    BoardFlow flow;

    /// Builds the board of `level` afresh (the limits included).
    bool build(int level = 0) {
        root = std::make_unique<Node>("board");
        flow.setBoardNode(*root);
        return flow.buildLevel(level);
    }
};

}  // namespace tw::solve
