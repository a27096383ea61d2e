#include "data/LevelSet.h"

#include "data/Constant.h"
#include "platform/Store.h"

namespace tw {

namespace {

// The levels whose fewest taps differ between set 2 and set 3. Filled in
// from the two sets' solved fewest taps when set 3's documents land; until
// then it holds a few of section 1's first levels.
constexpr LevelSet::Level kFewestChanged[] = {
    {1, 1},
    {1, 6},
    {1, 7},
};

}  // namespace

std::span<const LevelSet::Level> LevelSet::fewestChanged() { return kFewestChanged; }

bool LevelSet::migrate(Store& store) {
    if (SavedKeys::levelSet(store) >= kCurrent) return false;
    for (const Level& l : kFewestChanged)
        if (SavedKeys::levelStarred(store, l.section, l.level)) store.setInt(SavedKeys::starKey(l.section, l.level), 0);
    store.setInt(SavedKeys::LEVEL_SET, kCurrent);
    // One flush for the stars and the set's number: the number saved
    // without the stars would keep, for good, stars the new set took away.
    store.flush();
    return true;
}

}  // namespace tw
