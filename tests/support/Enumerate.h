#pragma once
// The plain check of the solver: every tap sequence of each length in turn,
// replayed through the game's own code.

#include <functional>
#include <vector>

#include "solve/Solver.h"

namespace tw::testlevels {

/// The fewest taps over `cells` that win from the request's board; -1 when
/// none up to `maxLength` does.
inline int fewestTapsByEnumeration(const solve::SolveRequest& from, const std::vector<int>& cells, int maxLength) {
    for (int length = 0; length <= maxLength; ++length) {
        std::vector<int> taps(static_cast<std::size_t>(length));
        std::function<bool(std::size_t)> tryFrom = [&](std::size_t at) {
            if (at == taps.size()) return solve::replayTaps(from, taps) >= 0;
            for (int c : cells) {
                taps[at] = c;
                if (tryFrom(at + 1)) return true;
            }
            return false;
        };
        if (tryFrom(0)) return length;
    }
    return -1;
}

}  // namespace tw::testlevels
