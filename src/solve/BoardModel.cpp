#include "solve/BoardModel.h"

#include <deque>

#include "board/Hex.h"
#include "data/LevelValidation.h"

namespace tw::solve {

// A tile that cannot be turned has one orientation (a period of one), so its
// rot and pair tables hold 0 for the sides it opens as it stands and kInf
// elsewhere: every question below is answered by the tables alone.
void BoardModel::describe(const Soil& s, bool locked, TileModel& t) const {
    t.tappable = (s.isEnd || s.soilID != 0) && !locked;
    t.source = s.soilID == 0 && !s.isEnd && s.hasWater;
    t.deadEnd = s.soilID == 0 && !s.isEnd && !s.hasWater;
    t.sprout = s.isEnd;
    t.door = s.soilID == kDoorTemplate;
    t.pump = s.hasPolution;
    t.purifier = s.hasPurifier;
    t.stains = !s.markers().empty() && s.markers().size() >= s.openingSides().size();
    t.start = s.turns();
    t.period = t.tappable ? soilTemplates()[s.templateIndex].period() : 1;
    for (int turn = 0; turn < 6; ++turn) {
        int m = 0;
        for (int side : s.openingSides()) m |= 1 << facing(side, turn);
        t.mask[turn] = m;
    }
    for (int e = 0; e < 6; ++e) {
        t.rot[e] = kInf;
        for (int x = 0; x < 6; ++x) t.pair[e][x] = kInf;
    }
    for (int k = t.period - 1; k >= 0; --k) {
        const int m = t.mask[(t.start + k) % 6];
        for (int e = 0; e < 6; ++e) {
            if (!(m >> e & 1)) continue;
            t.rot[e] = k;
            for (int x = 0; x < 6; ++x)
                if (x != e && (m >> x & 1)) t.pair[e][x] = k;
        }
    }
}

BoardModel::BoardModel(const BoardFlow& flow, const CellSet& locked) {
    for (int c = 0; c < kCells; ++c) {
        const Soil& s = *flow.soilList[c];
        TileModel& t = tiles[c];
        t.present = s.cell >= 0 && s.node().isShown() && s.collisionCheck && !s.openingSides().empty();
        if (!t.present) continue;
        describe(s, locked[c], t);
        if (t.door) doors.push_back(c);
        if (t.sprout) sprouts.push_back(c);
        if (t.source) sources.push_back(c);
    }
}

bool BoardModel::opensFrom(const TileModel& t, int side) const { return t.rot[side] < kInf; }

CellSet BoardModel::optimisticReach(const std::vector<int>& from, int blocked) const {
    // Every state is (cell, side water enters by); a tile carries water from
    // side e to side x when some orientation it can be tapped to opens both.
    CellSet wet{};
    std::array<std::array<bool, 6>, kCells> seen{};
    std::deque<std::pair<int, int>> queue;
    auto leave = [&](int c, int x) {
        const int n = neighbourAcross(c, x);
        if (n < 0 || n == blocked || !tiles[n].present) return;
        const int e = opposite(x);
        if (seen[n][e]) return;
        seen[n][e] = true;
        queue.emplace_back(n, e);
    };
    // A door that holds water hands it to every other door, and each of
    // them may face any way to pass it on. The door the water came in by
    // is not free: it faces the way it was entered, so it passes water on
    // only by sides that open together with that one (for a door of one
    // opening, none), until water comes in by another door as well.
    CellSet passedOn{};
    auto leaveAll = [&](int c) {
        if (passedOn[c]) return;
        passedOn[c] = true;
        for (int x = 0; x < 6; ++x)
            if (opensFrom(tiles[c], x)) leave(c, x);
    };
    auto shareFrom = [&](int entry) {
        for (int d : doors) {
            if (d == blocked) continue;
            wet[d] = true;
            if (d != entry) leaveAll(d);
        }
    };
    for (int c : from) {
        if (c == blocked) continue;
        wet[c] = true;
        leaveAll(c);
        if (tiles[c].door) shareFrom(c);
    }
    while (!queue.empty()) {
        auto [c, e] = queue.front();
        queue.pop_front();
        const TileModel& t = tiles[c];
        if (!opensFrom(t, e)) continue;
        wet[c] = true;
        for (int x = 0; x < 6; ++x)
            if (x != e && t.pair[e][x] < kInf) leave(c, x);
        if (t.door) shareFrom(c);
    }
    return wet;
}

std::vector<int> BoardModel::unreachableSprouts() const {
    const auto wet = optimisticReach(sources, -1);
    std::vector<int> out;
    for (int s : sprouts)
        if (!wet[s]) out.push_back(s);
    return out;
}

std::vector<std::string> BoardModel::lastingEffectSites() const {
    std::vector<std::string> out;
    for (int c = 0; c < kCells; ++c) {
        const TileModel& t = tiles[c];
        if (!t.deadEnd) continue;
        for (int x = 0; x < 6; ++x) {
            if (!(t.mask[t.start] >> x & 1)) continue;
            const int n = neighbourAcross(c, x);
            if (n >= 0 && tiles[n].present)
                out.push_back("cell " + std::to_string(c) + ": an end tile that is neither a sprout nor a water source "
                              "lies beside a channel; once water reaches it, it keeps it for good");
        }
    }
    for (int p = 0; p < kCells; ++p) {
        if (!tiles[p].pump) continue;
        // Water from another pump or a purifier can enter this pump only when
        // that tile is wet while this one is dry: it must get water by a way
        // that avoids this pump, and then lead on to it.
        const auto wetWithout = optimisticReach(sources, p);
        for (int x = 0; x < kCells; ++x) {
            if (x == p || !(tiles[x].pump || tiles[x].purifier) || !wetWithout[x]) continue;
            const auto from = optimisticReach({x}, -1);
            if (!from[p]) continue;
            out.push_back("cell " + std::to_string(p) + ": water from the " +
                          (tiles[x].pump ? "pump" : "purifier") + " at cell " + std::to_string(x) +
                          " can reach this pump and change its colour for good");
        }
    }
    return out;
}

}  // namespace tw::solve
