#pragma once
// Reaching a node a test expects: a missing one fails the test with its
// path (GoogleTest reports the exception) instead of crashing the run on a
// null pointer.

#include <stdexcept>
#include <string>

#include "platform/Node.h"

namespace tw::testing_support {

inline Node& nodeAt(Node& root, const std::string& path) {
    Node* n = root.findPath(path);
    if (!n) throw std::runtime_error("no node " + path + " below " + root.name());
    return *n;
}

}  // namespace tw::testing_support
