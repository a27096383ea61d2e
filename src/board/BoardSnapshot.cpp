/*
 * Copies the lasting state of each tile into plain values and puts it back through the tiles' own
 * setters, matching tiles by their place in soilList.
 */
#include "board/BoardSnapshot.h"

namespace tw {

BoardSnapshot BoardSnapshot::of(const Board& board) {
    BoardSnapshot snap;
    snap.tiles.reserve(board.soilList.size());
    for (const Soil* s : board.soilList) {
        TileSnapshot t{s->turns(), s->hasWater, s->polutionID, 0};
        // Bit k stands for marker k: markers 0 and 2 shown give 1 + 4 = 5.
        for (std::size_t k = 0; k < s->markers().size(); ++k)
            if (s->isMarkerShown(k)) t.markers |= 1u << k;
        snap.tiles.push_back(t);
    }
    return snap;
}

void BoardSnapshot::applyTo(Board& board) const {
    const std::size_t n = std::min(tiles.size(), board.soilList.size());
    for (std::size_t i = 0; i < n; ++i) {
        Soil& s = *board.soilList[i];
        const TileSnapshot& t = tiles[i];
        // turnBy is relative, so it gets the difference: from 4 turns back to 1 it is -3.
        if (s.turns() != t.turns) s.turnBy(t.turns - s.turns());
        if (s.polutionID != t.polutionID) s.PolutionID(t.polutionID);
        if (s.hasWater != t.hasWater) s.HasWater(t.hasWater);
        for (std::size_t k = 0; k < s.markers().size(); ++k) s.showMarker(k, (t.markers >> k & 1u) != 0);
    }
}

}  // namespace tw
