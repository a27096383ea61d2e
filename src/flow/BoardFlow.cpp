#include "flow/BoardFlow.h"

#include "board/Hex.h"
#include "data/LevelValidation.h"

namespace tw {

namespace {
constexpr int kPasses = 6;
constexpr int kLast = kCellCount - 1;

// An opening box takes part only while it, its box holder and its tile are
// shown; the board itself is never hidden while it is played.
bool boxShown(const Soil& tile, std::size_t k) {
    return tile.node().isShown() && tile.collisionCheck->isShown() && tile.openingBoxes()[k]->isShown();
}

// The candidates of every position, in the fixed order in which water tries
// them (by raw index offset: -6 or +6, -4 or +4, -5, -1, +1, +5 as the
// column is even or odd), each with the side of the position it lies across.
// The sides come from the board's geometry: an offset that leaves the board
// or wraps to the far side of a row is no neighbour, gets no cell and side
// 6, which no opening faces.
struct Candidate {
    int cell;
    int side;
};
struct CandidateTable {
    Candidate of[kLast + 1][6];
};
constexpr CandidateTable makeCandidates() {
    CandidateTable t{};
    for (int i = 0; i <= kLast; ++i) {
        const bool odd = getJ(i) % 2 == 1;
        const int cells[6] = {odd ? i + 6 : i - 6, odd ? i + 4 : i - 4, i - 5, i - 1, i + 1, i + 5};
        for (int c = 0; c < 6; ++c) {
            t.of[i][c] = {-1, 6};
            for (int side = 0; side < 6; ++side)
                if (cells[c] >= 0 && neighbourAcross(i, side) == cells[c]) t.of[i][c] = {cells[c], side};
        }
    }
    return t;
}
constexpr CandidateTable kCandidates = makeCandidates();

constexpr bool isCandidate(int i, int cell, int side) {
    for (const Candidate& c : kCandidates.of[i])
        if (c.cell == cell && c.side == side) return true;
    return false;
}
// Cell 7 (column 2, even) touches 2 above it, 3 and 8 to its right, 12 below
// and 6 and 1 to its left; cell 8 (odd, half a row lower) touches 3, 9, 14,
// 13, 12 and 7. Cell 4 at the right edge has nothing to its right, though
// its raw offset +1 is cell 5 on the next row.
static_assert(isCandidate(7, 2, 0) && isCandidate(7, 3, 1) && isCandidate(7, 8, 2) && isCandidate(7, 12, 3) &&
              isCandidate(7, 6, 4) && isCandidate(7, 1, 5));
static_assert(isCandidate(8, 3, 0) && isCandidate(8, 9, 1) && isCandidate(8, 14, 2) && isCandidate(8, 13, 3) &&
              isCandidate(8, 12, 4) && isCandidate(8, 7, 5));
static_assert(!isCandidate(4, 5, 2) && kCandidates.of[4][4].cell == -1 && kCandidates.of[0][0].cell == -1);

// The sides that the tile's openings face now, one bit each: the sides of the
// unturned tile turned by its sixth turns, as openingFacing() gives them.
unsigned facingSides(const Soil& tile) {
    unsigned unturned = 0;
    for (int side : tile.openingSides()) unturned |= 1u << side;
    const int t = tile.turns();
    return ((unturned << t) | (unturned >> (6 - t))) & 0x3Fu;
}

}  // namespace

bool BoardFlow::touching(const Soil& from, std::size_t a, const Soil& to, std::size_t b) {
    if (from.cell < 0 || to.cell < 0) return false;
    const int side = from.openingFacing(a);
    if (to.openingFacing(b) != opposite(side)) return false;
    if (neighbourAcross(from.cell, side) != to.cell) return false;
    return boxShown(from, a) && boxShown(to, b);
}

void BoardFlow::resetWater(int i) {
    Soil& t = *soilList[i];
    if (t.soilID > 0 || (t.soilID == 0 && t.isEnd)) t.HasWater(false);
}

void BoardFlow::checkWater(int i) {
    Soil& from = *soilList[i];
    if (!from.hasWater) return;
    const std::size_t openings = from.openingSides().size();
    // Two openings can only touch when the first faces the candidate and the
    // second faces back, so the pairs of every other opening are not tried:
    // the touching test would refuse each of them, and it changes nothing.
    const unsigned facingMask = facingSides(from);
    for (const Candidate& c : kCandidates.of[i]) {
        if (!(facingMask & (1u << c.side))) continue;
        Soil& into = *soilList[c.cell];
        if (!into.collisionCheck || into.hasWater) continue;
        const int back = opposite(c.side);
        const std::size_t intoOpenings = into.openingSides().size();
        for (std::size_t a = 0; a < openings; ++a) {
            if (from.openingFacing(a) != c.side) continue;
            for (std::size_t b = 0; b < intoOpenings; ++b)
                if (into.openingFacing(b) == back && touching(from, a, into, b)) transfer(from, a, into, b);
        }
    }
}

void BoardFlow::transfer(Soil& from, std::size_t a, Soil& into, std::size_t b) {
    // Water entering a pump leaves it polluted through every other opening.
    if (into.hasPolution && into.dirty) {
        into.showAllMarkers();
        into.showMarker(b, false);
    }
    // Polluted water carries its colour across.
    if (from.polutionID != 0 && from.isMarkerShown(a)) into.PolutionID(from.polutionID);
    // A purifier that cleans this colour keeps it at the entry only.
    const bool cleans = (into.hasPurifier && into.purifierID == from.polutionID) ||
                        (into.purifierID == kWaterPurifier && from.polutionID != 0);
    if (cleans && into.dirty) {
        into.hideAllMarkers();
        into.showMarker(b, true);
    }
    // Water that leaves a purifier by a clean opening is clean.
    if (from.hasPurifier && !from.isMarkerShown(a)) into.PolutionID(0);
    into.HasWater(true);
    if (into.soilID == kDoorTemplate) stopFan = false;
}

void BoardFlow::checkWaterInDoor(int i) {
    Soil& door = *soilList[i];
    if (door.soilID != kDoorTemplate || !door.hasWater) return;
    for (Soil* t : soilList) {
        if (t->soilID != kDoorTemplate) continue;
        t->HasWater(true);
        if (door.polutionID != 0) t->PolutionID(door.polutionID);
    }
}

int BoardFlow::countSprout() const {
    int n = 0;
    for (const Soil* t : soilList) n += t->isEnd ? 1 : 0;
    return n;
}

int BoardFlow::countFreshSprout() const {
    int n = 0;
    for (const Soil* t : soilList) n += (t->isEnd && t->hasWater) ? 1 : 0;
    return n;
}

bool BoardFlow::checkDirtySprout() const {
    for (const Soil* t : soilList)
        if (t->isEnd && t->polutionID != 0) return false;
    return true;
}

void BoardFlow::resetDirty(int i) {
    Soil& t = *soilList[i];
    if (t.polutionID < 1) return;
    if (!t.hasPolution) t.PolutionID(0);
    else t.hideAllMarkers();
}

void BoardFlow::setDirtyColor(Soil& tile) {
    if (!tile.dirty) return;
    const std::string picture = overlayPicture(tile.polutionID);
    if (picture.empty()) return;
    for (auto& marker : tile.dirty->children())
        for (auto& part : marker->children())
            if (part->sprite) part->sprite->name = picture;
}

std::uint64_t BoardFlow::changes() const {
    std::uint64_t n = 0;
    for (const Soil* t : soilList) n += t->changes();
    return n;
}

bool BoardFlow::rebuildFlow(Passes passes) {
    stopFan = true;
    const int n = static_cast<int>(soilList.size());
    for (int i = 0; i < n; ++i) {
        resetWater(i);
        resetDirty(i);
    }
    // Most boards settle in a pass or two. A pass decides what it does from
    // the water, the pollution ids and the markers alone (the turns and which
    // tiles and openings are shown stay put during a rebuild), so a pass that changes none of
    // them leaves the next pass the very board it started from: that pass
    // would repeat it call for call, writing the pictures and spins it has
    // already written, and so would every pass after it. The fan flag needs
    // no check of its own: it falls only as water enters a door.
    std::uint64_t before = changes();
    passesRun = 0;
    for (int pass = 0; pass < kPasses; ++pass) {
        for (int j = 0; j < n; ++j) {
            checkWater(j);
            checkWaterInDoor(j);
        }
        for (int j = n - 1; j >= 1; --j) {
            checkWater(j);
            checkWaterInDoor(j);
        }
        ++passesRun;
        const std::uint64_t after = changes();
        if (passes == Passes::untilSettled && after == before) break;
        before = after;
    }
    for (Soil* t : soilList) {
        setDirtyColor(*t);
        if (stopFan) t->stopRotateFan();
    }
    const bool solved = isSolved();
    if (solved) isFinish = true;
    return solved;
}

bool BoardFlow::buildLevel(int level) {
    if (!initLevel(level)) return false;
    isFinish = false;
    sproutCount = countSprout();
    return true;
}

}  // namespace tw
