#include "solve/OrientationSearch.h"

#include <algorithm>
#include <deque>
#include <functional>

#include "board/Hex.h"

namespace tw::solve {

namespace {
constexpr int kHub = kCells * 6;  // the state "water has reached a door"
}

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

void OrientationSearch::relax(int state, int d) {
    if (d >= dist_[state]) return;
    dist_[state] = d;
    heap_.emplace_back(d, state);
    std::push_heap(heap_.begin(), heap_.end(), std::greater<std::pair<int, int>>());
}

void OrientationSearch::leave(const CellSet& reached, int c, int x, int d) {
    const int n = neighbourAcross(c, x);
    if (n < 0 || !model_.tiles[n].present || reached[n]) return;
    relax(n * 6 + opposite(x), d);
}

void OrientationSearch::openDoor(const CellSet& reached, int door, int base) {
    for (int x = 0; x < 6; ++x)
        if (const int k = enterCost(door, x); k < kInf) leave(reached, door, x, base + k);
}

// The water as it stands leaves every open side of a reached tile at no
// cost; a reached door opens the others. Returns whether a door is reached.
bool OrientationSearch::seedBound(const CellSet& reached) {
    dist_.fill(kInf);
    heap_.clear();
    bool doorsOn = false;
    for (int c = 0; c < kCells; ++c) {
        if (!reached[c]) continue;
        if (model_.tiles[c].door) doorsOn = true;
        const int m = model_.tiles[c].mask[turn_[c]];
        for (int x = 0; x < 6; ++x)
            if (m >> x & 1) leave(reached, c, x, 0);
    }
    if (doorsOn)
        for (int d : model_.doors)
            if (!reached[d]) openDoor(reached, d, 0);
    return doorsOn;
}

// Cheapest first: `best` gets the fewest taps that bring water into each
// sprout. Water ends in a sprout; a door it enters opens the other doors.
void OrientationSearch::spreadBound(const CellSet& reached, bool doorsOn, std::array<int, kCells>& best) {
    best.fill(kInf);
    while (!heap_.empty()) {
        std::pop_heap(heap_.begin(), heap_.end(), std::greater<std::pair<int, int>>());
        const auto [d, state] = heap_.back();
        heap_.pop_back();
        if (d > dist_[state]) continue;
        if (state == kHub) {
            for (int door : model_.doors)
                if (!reached[door]) openDoor(reached, door, d);
            continue;
        }
        const int c = state / 6, e = state % 6;
        const TileModel& t = model_.tiles[c];
        const int enter = enterCost(c, e);
        if (enter >= kInf) continue;
        if (t.sprout) {
            best[c] = std::min(best[c], d + enter);
            continue;
        }
        if (t.door) {
            if (!doorsOn) relax(kHub, d + enter);
            continue;
        }
        for (int x = 0; x < 6; ++x) {
            if (x == e) continue;
            if (const int k = passCost(c, e, x); k < kInf) leave(reached, c, x, d + k);
        }
    }
}

// The cheapest way to bring water to the sprout that is hardest to reach,
// plus the turns every other dry sprout needs for itself. Sprouts end a
// path, so those turns are never counted twice.
int OrientationSearch::boundFromSprouts(const CellSet& reached, const std::array<int, kCells>& best) const {
    int sumOwn = 0, worst = 0;
    for (int s : model_.sprouts) {
        if (reached[s]) continue;
        if (best[s] >= kInf) return kInf;
        const int own = decided_[s] ? 0 : own_[s];
        sumOwn += own;
        worst = std::max(worst, best[s] - own);
    }
    return sumOwn + worst;
}

// The taps still needed, at least.
int OrientationSearch::lowerBound(const CellSet& reached) {
    const bool doorsOn = seedBound(reached);
    std::array<int, kCells> best;
    spreadBound(reached, doorsOn, best);
    return boundFromSprouts(reached, best);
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
    const int lb = frontier.empty() ? 0 : lowerBound(reached);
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
    const int lb = lowerBound(reached);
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
