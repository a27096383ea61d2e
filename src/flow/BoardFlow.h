#pragma once
// Water, doors, pollution and fans on a built board. The whole flow is
// rebuilt from scratch every frame by a fixed schedule of sweeps, cut short
// once a pass changes nothing (the rest would change nothing either); these
// are the operations of that rebuild, shared by the play screen, the tools
// and the benchmarks.

#include <cstddef>
#include <cstdint>

#include "board/Board.h"

namespace tw {

class BoardFlow : public Board {
public:
    /// Raised at the start of every rebuild; lowered when water enters a
    /// door through its openings. Still raised after the sweeps: the fans stop.
    bool stopFan = true;
    /// The last rebuild found the level solved.
    bool isFinish = false;
    /// Sprouts on the board, counted once when the board is built.
    int sproutCount = 0;

    /// Takes the water off tile i unless it is a water source.
    void resetWater(int i);
    /// Passes tile i's water (and its pollution) into every dry neighbour
    /// whose openings meet its own.
    void checkWater(int i);
    /// A watered door gives water, and its pollution, to every door.
    void checkWaterInDoor(int i);
    int countSprout() const;
    int countFreshSprout() const;
    /// True when no sprout holds polluted water.
    bool checkDirtySprout() const;
    /// Clears tile i's pollution; a pump keeps its colour but hides its markers.
    void resetDirty(int i);
    /// Paints the tile's overlay in the colour of its pollution.
    static void setDirtyColor(Soil& tile);

    /// Every sprout holds water and none of it is polluted.
    bool isSolved() const { return countFreshSprout() == sproutCount && checkDirtySprout(); }

    /// How many of the six passes a rebuild runs: all of them, or only
    /// until a whole pass changes nothing, which ends the same way.
    enum class Passes { untilSettled, all };

    /// One frame's rebuild: raise the fan flag, reset every tile, up to six
    /// passes of a forward and a backward sweep, colour the overlays and stop
    /// the fans when no door was fed, then the win test, which sets isFinish.
    /// Returns whether the level is solved.
    bool rebuildFlow(Passes passes = Passes::untilSettled);

    /// The passes the last rebuild ran, the one that changed nothing included.
    int passesRun = 0;

    /// Builds the board of `level` and counts its sprouts, as the play
    /// screen does when it opens. False when the level has no document.
    bool buildLevel(int level);

    /// Whether opening `a` of tile `from` and opening `b` of tile `to` meet
    /// across the common side of their cells. Hidden tiles touch nothing.
    static bool touching(const Soil& from, std::size_t a, const Soil& to, std::size_t b);

private:
    std::uint64_t changes() const;
    void transfer(Soil& from, std::size_t a, Soil& into, std::size_t b);
};

}  // namespace tw
