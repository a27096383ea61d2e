#include "solve/OrientationSearch.h"

#include <algorithm>
#include <deque>
#include <functional>

#include "board/Hex.h"

namespace tw::solve {

OrientationSearch::OrientationSearch(BoardFlow& flow, const BoardModel& model, int maxCost, std::uint64_t nodeBudget,
                                     Mode mode)
    : flow_(flow), model_(model), maxCost_(maxCost), nodeBudget_(nodeBudget), mode_(mode) {
    for (int c = 0; c < kCells; ++c) {
        const TileModel& t = model_.tiles[c];
        turn_[c] = t.start;
        decided_[c] = !t.tappable;
        const Soil& s = *flow_.soilList[c];
        initPol_[c] = s.polutionID;
        initWater_[c] = s.hasWater;
    }
    // The turns every sprout needs for itself to face a neighbour at all.
    for (int s : model_.sprouts) {
        const TileModel& t = model_.tiles[s];
        int own = kInf;
        for (int e = 0; e < 6; ++e) {
            const int n = neighbourAcross(s, e);
            if (n >= 0 && model_.tiles[n].present) own = std::min(own, t.tappable ? t.rot[e] : 0);
        }
        own_[s] = own >= kInf ? 0 : own;
    }
    rankByDistance();
}

// Ranks tiles by their distance from the water, so that the search decides
// the tiles near a source first.
void OrientationSearch::rankByDistance() {
    rank_.fill(kInf);
    std::deque<int> q;
    for (int s : model_.sources) {
        rank_[s] = 0;
        q.push_back(s);
    }
    while (!q.empty()) {
        const int c = q.front();
        q.pop_front();
        for (int x = 0; x < 6; ++x) {
            const int n = neighbourAcross(c, x);
            if (n >= 0 && model_.tiles[n].present && rank_[n] >= kInf) {
                rank_[n] = rank_[c] + 1;
                q.push_back(n);
            }
        }
    }
}

// Water reached through decided and fixed tiles only; the undecided tiles it
// touches are the frontier.
void OrientationSearch::closure(CellSet& reached, std::vector<int>& frontier) const {
    reached.fill(false);
    CellSet front{};
    int queue[kCells];
    int head = 0, tail = 0;
    bool doorsOn = false;
    for (int s : model_.sources) {
        reached[s] = true;
        queue[tail++] = s;
    }
    while (head < tail) {
        const int c = queue[head++];
        if (model_.tiles[c].door && !doorsOn) {
            doorsOn = true;
            for (int d : model_.doors) {
                if (reached[d]) continue;
                if (decided_[d]) {
                    reached[d] = true;
                    queue[tail++] = d;
                } else {
                    front[d] = true;
                }
            }
        }
        const int m = model_.tiles[c].mask[turn_[c]];
        for (int x = 0; x < 6; ++x) {
            if (!(m >> x & 1)) continue;
            const int n = neighbourAcross(c, x);
            if (n < 0 || !model_.tiles[n].present || reached[n]) continue;
            if (!decided_[n]) {
                front[n] = true;
            } else if (model_.tiles[n].mask[turn_[n]] >> opposite(x) & 1) {
                reached[n] = true;
                queue[tail++] = n;
            }
        }
    }
    frontier.clear();
    for (int c = 0; c < kCells; ++c)
        if (front[c] && !decided_[c]) frontier.push_back(c);
}

// Taps to let water in by side e of cell c: none or never for a decided
// tile, its fewest turns otherwise.
int OrientationSearch::enterCost(int c, int e) const {
    const TileModel& t = model_.tiles[c];
    if (!decided_[c]) return t.rot[e];
    return (t.mask[turn_[c]] >> e & 1) ? 0 : kInf;
}

// Taps to carry water from side e of cell c on to side x.
int OrientationSearch::passCost(int c, int e, int x) const {
    const TileModel& t = model_.tiles[c];
    if (!decided_[c]) return t.pair[e][x];
    return (t.mask[turn_[c]] >> x & 1) ? 0 : kInf;
}

// What water of tint `in` is when it leaves tile c, at best. A pump fouls
// clean water with its colour, unless that water comes straight from a
// purifier's clean side (it then washes the pump's colour out) or the pump
// has none; a purifier is taken to clean whatever enters (it may not clean
// another colour: the bound stays below the truth); any other tile passes
// its water on as it came, and a tile without markers cannot pass
// pollution on at all.
OrientationSearch::Tint OrientationSearch::tintLeaving(int c, Tint in) const {
    const TileModel& t = model_.tiles[c];
    if (t.purifier) return Tint::Rinsed;
    if (!t.stains) return Tint::Clean;
    if (t.pump) return in == Tint::Dirty || (in == Tint::Clean && initPol_[c] != 0) ? Tint::Dirty : Tint::Clean;
    return in == Tint::Dirty ? Tint::Dirty : Tint::Clean;
}

int OrientationSearch::stateOf(int c, int e, Tint tint) { return (c * 6 + e) * kTints + static_cast<int>(tint); }

int OrientationSearch::hubOf(Tint tint) { return kHubs + (tint == Tint::Dirty ? 1 : 0); }

void OrientationSearch::relax(int state, int d) {
    if (d >= dist_[state]) return;
    dist_[state] = d;
    heap_.emplace_back(d, state);
    std::push_heap(heap_.begin(), heap_.end(), std::greater<std::pair<int, int>>());
}

void OrientationSearch::leave(int c, int x, int d, Tint tint) {
    const int n = neighbourAcross(c, x);
    if (n < 0 || !model_.tiles[n].present) return;
    relax(stateOf(n, opposite(x), tint), d);
}

void OrientationSearch::openDoor(int door, int base, Tint hub) {
    const Tint out = hub == Tint::Dirty && model_.tiles[door].stains ? Tint::Dirty : Tint::Clean;
    for (int x = 0; x < 6; ++x)
        if (const int k = enterCost(door, x); k < kInf) leave(door, x, base + k, out);
}

// The water sources leave every open side, clean, at no cost.
void OrientationSearch::seedBound() {
    dist_.fill(kInf);
    heap_.clear();
    for (int c : model_.sources) {
        if (model_.tiles[c].door) relax(hubOf(Tint::Clean), 0);
        const int m = model_.tiles[c].mask[turn_[c]];
        for (int x = 0; x < 6; ++x)
            if (m >> x & 1) leave(c, x, 0, Tint::Clean);
    }
}

// Cheapest first over (cell, entry side, tint): `best` gets the fewest taps
// that bring clean water into each sprout. Water ends in a sprout; a door it
// enters opens the other doors, fouled when it came in fouled. Decided tiles
// cost nothing to pass, so the water as it stands spreads at no cost.
void OrientationSearch::spreadBound(std::array<int, kCells>& best) {
    best.fill(kInf);
    while (!heap_.empty()) {
        std::pop_heap(heap_.begin(), heap_.end(), std::greater<std::pair<int, int>>());
        const auto [d, state] = heap_.back();
        heap_.pop_back();
        if (d > dist_[state]) continue;
        if (state >= kHubs) {
            const Tint hub = state == hubOf(Tint::Dirty) ? Tint::Dirty : Tint::Clean;
            for (int door : model_.doors) openDoor(door, d, hub);
            continue;
        }
        const int c = state / (6 * kTints), e = state / kTints % 6;
        const Tint tint = static_cast<Tint>(state % kTints);
        const TileModel& t = model_.tiles[c];
        const int enter = enterCost(c, e);
        if (enter >= kInf) continue;
        if (t.sprout) {
            if (tint != Tint::Dirty) best[c] = std::min(best[c], d + enter);
            continue;
        }
        if (t.door) {
            relax(hubOf(tint), d + enter);
            continue;
        }
        const Tint out = tintLeaving(c, tint);
        for (int x = 0; x < 6; ++x) {
            if (x == e) continue;
            if (const int k = passCost(c, e, x); k < kInf) leave(c, x, d + k, out);
        }
    }
}

// The cheapest way to bring clean water to the sprout that is hardest to
// reach, plus the turns every other sprout needs for itself. Sprouts end a
// path, so those turns are never counted twice.
int OrientationSearch::boundFromSprouts(const std::array<int, kCells>& best) const {
    int sumOwn = 0, worst = 0;
    for (int s : model_.sprouts) {
        if (best[s] >= kInf) return kInf;
        const int own = decided_[s] ? 0 : own_[s];
        sumOwn += own;
        worst = std::max(worst, best[s] - own);
    }
    return sumOwn + worst;
}

// The taps still needed, at least.
int OrientationSearch::lowerBound() {
    seedBound();
    std::array<int, kCells> best;
    spreadBound(best);
    return boundFromSprouts(best);
}

void OrientationSearch::resetLasting() {
    for (int c = 0; c < kCells; ++c) {
        Soil& s = *flow_.soilList[c];
        if (s.dirty) s.hideAllMarkers();
        s.polutionID = initPol_[c];
        if (s.soilID == 0 && !s.isEnd) s.hasWater = initWater_[c];
    }
}

// The flow of the board as the game computes it, the undecided tiles at
// their start turns, as if the board stood that way from the start.
bool OrientationSearch::evaluate() {
    for (int c = 0; c < kCells; ++c) {
        if (!model_.tiles[c].tappable) continue;
        Soil& s = *flow_.soilList[c];
        if (s.turns() != turn_[c]) s.turnBy(turn_[c] - s.turns());
    }
    resetLasting();
    return flow_.rebuildFlow();
}

// Sprouts first (they have the fewest useful turns), then the tile nearest
// the water.
int OrientationSearch::pickTile(const std::vector<int>& frontier) const {
    int f = frontier[0];
    for (int c : frontier) {
        const bool better =
            model_.tiles[c].sprout != model_.tiles[f].sprout ? model_.tiles[c].sprout : rank_[c] < rank_[f];
        if (better) f = c;
    }
    return f;
}

// The first tree's bound is the bound of the board as it stands.
bool OrientationSearch::startTree() {
    CellSet reached;
    std::vector<int> frontier;
    closure(reached, frontier);
    const int lb = frontier.empty() ? 0 : lowerBound();
    if (lb >= kInf) return false;
    bound_ = mode_ == Mode::Deepening ? lb : std::min(maxCost_, cap_);
    pendingCost_ = 0;
    return bound_ <= std::min(maxCost_, cap_);
}

// One node: a leaf that costs exactly the bound and waters every sprout is
// a candidate; an inner node within the bound decides one more tile.
OrientationSearch::Visit OrientationSearch::visit(int cost) {
    CellSet reached;
    std::vector<int> frontier;
    closure(reached, frontier);
    if (frontier.empty()) {
        // A deepening tree's cheaper leaves were candidates of earlier trees.
        if (mode_ == Mode::Deepening ? cost != bound_ : cost > bound_) return Visit::Dead;
        for (int s : model_.sprouts)
            if (!reached[s]) return Visit::Dead;
        return evaluate() ? Visit::Candidate : Visit::Dead;
    }
    const int lb = lowerBound();
    if (lb >= kInf) return Visit::Dead;
    if (cost + lb > bound_) {
        nextBound_ = std::min(nextBound_, cost + lb);
        return Visit::Dead;
    }
    const int f = pickTile(frontier);
    decided_[f] = true;
    order_.push_back(f);
    stack_.push_back({f, -1, cost});
    return Visit::Branched;
}

// The next turn of the innermost tile still within the bound, undoing the
// tiles whose turns are all tried. False when the whole tree is searched.
bool OrientationSearch::nextBranch() {
    while (!stack_.empty()) {
        Frame& top = stack_.back();
        const TileModel& t = model_.tiles[top.tile];
        ++top.k;
        if (top.k < t.period && top.cost + top.k <= bound_) {
            turn_[top.tile] = (t.start + top.k) % 6;
            pendingCost_ = top.cost + top.k;
            return true;
        }
        if (top.k < t.period) nextBound_ = std::min(nextBound_, top.cost + top.k);
        decided_[top.tile] = false;
        turn_[top.tile] = t.start;
        order_.pop_back();
        stack_.pop_back();
    }
    return false;
}

OrientationSearch::Status OrientationSearch::advance(const Deadline& deadline) {
    if (bound_ < 0 && !startTree()) return Status::Exhausted;
    for (;;) {
        if (pendingCost_ < 0 && !nextBranch()) {
            // The next tree's bound is the least cost that this one cut
            // off: no answer lies between, and the trees in between would
            // search the same nodes again for nothing.
            if (mode_ == Mode::BranchAndBound || nextBound_ >= kInf) return Status::Exhausted;
            bound_ = std::max(bound_ + 1, nextBound_);
            nextBound_ = kInf;
            if (bound_ > maxCost_) return Status::Exhausted;
            pendingCost_ = 0;
        }
        if (++nodes_ > nodeBudget_) return Status::GaveUp;
        const int cost = pendingCost_;
        pendingCost_ = -1;
        const Visit v = visit(cost);
        if (v == Visit::Candidate) return Status::Candidate;
        if (v == Visit::Branched) nextBranch();
        if (deadline.passed()) return Status::Paused;
    }
}

}  // namespace tw::solve
