#pragma once
// Which set of the shipped levels the saved progress was won on, and the
// one step that brings progress won on the set before to the current one.

#include <span>

namespace tw {

class Store;

struct LevelSet {
    /// The set of level documents this build ships.
    static constexpr int kCurrent = 3;

    /// A level by section (1..4) and number (1..30), as the keys name it.
    struct Level {
        int section;
        int level;
    };

    /// The levels whose fewest taps differ between set 2 and set 3: a star
    /// there was won against another fewest and says nothing of this one.
    static std::span<const Level> fewestChanged();

    /// Brings progress won on set 2 to the current set, once: clears the
    /// stars of fewestChanged() and records the current set, all in one
    /// flush, so an end midway leaves all of it or none. A won level stays
    /// won, and so does a star whose level still has the same fewest taps.
    /// Returns true when it ran, false when it was
    /// already on the current set.
    static bool migrate(Store& store);
};

}  // namespace tw
