#include "design/Grade.h"

#include <algorithm>
#include <array>
#include <memory>
#include <set>
#include <string>
#include <tuple>
#include <unordered_map>
#include <unordered_set>

#include "board/Hex.h"
#include "board/PlayState.h"
#include "design/Limits.h"
#include "design/SeededRandom.h"
#include "solve/BoardModel.h"
#include "solve/OrientationSearch.h"
#include "solve/SimBoard.h"
#include "solve/Solver.h"

namespace tw::design {

using solve::kCells;

namespace {

// Steps between every two cells of the board, over the grid whatever stands
// on it: how near the water has come to a dry sprout, as a player sees it.
using DistanceTable = std::array<std::array<std::uint8_t, kCells>, kCells>;

const DistanceTable& distances() {
    static const DistanceTable table = [] {
        DistanceTable t{};
        for (int from = 0; from < kCells; ++from) {
            auto& d = t[static_cast<std::size_t>(from)];
            d.fill(0xFF);
            std::array<int, kCells> queue{};
            int head = 0, tail = 0;
            d[static_cast<std::size_t>(from)] = 0;
            queue[static_cast<std::size_t>(tail++)] = from;
            while (head < tail) {
                const int c = queue[static_cast<std::size_t>(head++)];
                for (int side = 0; side < 6; ++side) {
                    const int n = neighbourAcross(c, side);
                    if (n < 0 || d[static_cast<std::size_t>(n)] != 0xFF) continue;
                    d[static_cast<std::size_t>(n)] = static_cast<std::uint8_t>(d[static_cast<std::size_t>(c)] + 1);
                    queue[static_cast<std::size_t>(tail++)] = n;
                }
            }
        }
        return t;
    }();
    return table;
}

// What a player reads off the board after a tap: clean watered sprouts,
// then how near the water comes to the others (the sum of their steps from
// the nearest wet tile, negated so that more is better), then wet tiles.
struct View {
    int clean = -1;
    int near = 0;
    int wet = 0;
    bool won = false;
};

bool better(const View& a, const View& b) {
    return std::tie(a.clean, a.near, a.wet) > std::tie(b.clean, b.near, b.wet);
}
bool same(const View& a, const View& b) { return std::tie(a.clean, a.near, a.wet) == std::tie(b.clean, b.near, b.wet); }

// What the board keeps from one frame to the next, to try a tap and take it back.
struct Lasting {
    std::array<int, kCells> pollution{};
    std::array<bool, kCells> water{};
};

// One board the players share: built once, put back to its start for every
// play, and each tap tried on it through the game's own rebuild. Where the
// board keeps nothing from frame to frame, what a tap shows depends on the
// tiles' turns alone, so each arrangement is rebuilt once and remembered:
// the plays go over the same first arrangements again and again.
class PlayerBoard {
public:
    bool build() {
        if (!sim_.build()) return false;
        PlayState::hasRotateCount = false;
        model_ = std::make_unique<solve::BoardModel>(sim_.flow);
        for (int c = 0; c < kCells; ++c)
            if (model_->tiles[static_cast<std::size_t>(c)].tappable) tappable_.push_back(c);
        pure_ = model_->lastingEffectSites().empty();
        for (int c = 0; c < kCells; ++c) {
            const auto& t = model_->tiles[static_cast<std::size_t>(c)];
            if (!t.present) continue;
            int towards = 0;
            for (int side = 0; side < 6; ++side) {
                const int n = neighbourAcross(c, side);
                if (n >= 0 && model_->tiles[static_cast<std::size_t>(n)].present) towards |= 1 << side;
            }
            for (int turn = 0; turn < 6; ++turn) {
                auto& shape = shape_[static_cast<std::size_t>(c)];
                shape.open[static_cast<std::size_t>(turn)] = t.mask[turn] & towards;
                shape.canonical[static_cast<std::size_t>(turn)] = turn;
                for (int earlier = 0; earlier < turn; ++earlier)
                    if (shape.open[static_cast<std::size_t>(earlier)] == shape.open[static_cast<std::size_t>(turn)]) {
                        shape.canonical[static_cast<std::size_t>(turn)] = earlier;
                        break;
                    }
            }
        }
        wonAtStart_ = sim_.flow.rebuildFlow();
        start_ = keep();
        startView_ = read(wonAtStart_);
        reset();
        return true;
    }

    bool wonAtStart() const { return wonAtStart_; }
    const std::vector<int>& tappable() const { return tappable_; }
    const View& view() const { return now_; }

    /// Back to the board as the level starts.
    void reset() {
        for (int c : tappable_) {
            Soil& t = tile(c);
            const int start = model_->tiles[static_cast<std::size_t>(c)].start;
            if (t.turns() != start) t.turnBy(start - t.turns());
        }
        restore(start_);
        sim_.flow.rebuildFlow();
        lasting_ = start_;
        now_ = startView_;
    }

    /// Whether the tile holds water or touches a tile that does: where a
    /// tap can change what the water does.
    bool atWater(int c) const {
        if (tile(c).hasWater) return true;
        for (int side = 0; side < 6; ++side) {
            const int n = neighbourAcross(c, side);
            if (n >= 0 && tile(n).hasWater) return true;
        }
        return false;
    }

    /// Sixth turns after which tile `c`'s shape repeats.
    int period(int c) const { return model_->tiles[static_cast<std::size_t>(c)].period; }

    /// The sides tile `c` opens towards its neighbours after `taps` more
    /// taps. Openings that face no tile never pass water, so two turns that
    /// open the same sides here make the same flow.
    int opensAfter(int c, int taps) const {
        return shape_[static_cast<std::size_t>(c)].open[static_cast<std::size_t>((tile(c).turns() + taps) % 6)];
    }

    /// What `taps` taps of `c` would show; the board stays as it is.
    View tryTap(int c, int taps = 1) {
        Soil& t = tile(c);
        t.turnBy(taps);
        View v;
        if (pure_) {
            const Key key = arrangementKey();
            const auto found = seen_.find(key);
            if (found != seen_.end()) {
                v = found->second;
            } else {
                v = read(sim_.flow.rebuildFlow());
                seen_.emplace(key, v);
                stale_ = true;
            }
        } else {
            restore(lasting_);
            v = read(sim_.flow.rebuildFlow());
            stale_ = true;
        }
        t.turnBy(-taps);
        return v;
    }

    /// Taps `c` `taps` times; returns whether that wins. (The water is
    /// rebuilt once: the shapes in between show nothing a player would keep.)
    bool tap(int c, int taps = 1) {
        tile(c).turnBy(taps);
        restore(lasting_);
        now_ = read(sim_.flow.rebuildFlow());
        lasting_ = keep();
        stale_ = false;
        return now_.won;
    }

    /// Brings the board's water back in step with its tiles after tries.
    void settle() {
        if (!stale_) return;
        restore(lasting_);
        sim_.flow.rebuildFlow();
        stale_ = false;
    }

private:
    struct Key {
        std::uint64_t low = 0, high = 0;
        bool operator==(const Key& o) const { return low == o.low && high == o.high; }
    };
    struct KeyHash {
        std::size_t operator()(const Key& k) const {
            return static_cast<std::size_t>(k.low * 0x9E3779B97F4A7C15ULL ^ (k.high + 0x632BE59BD9B4E019ULL));
        }
    };

    Soil& tile(int c) const { return *sim_.flow.soilList[static_cast<std::size_t>(c)]; }

    // Three bits a turning tile, the first of its turns that opens the same
    // sides: at most 35 of them fit in two words.
    Key arrangementKey() const {
        Key k;
        int bit = 0;
        for (int c : tappable_) {
            const auto turns = static_cast<std::uint64_t>(
                shape_[static_cast<std::size_t>(c)].canonical[static_cast<std::size_t>(tile(c).turns())]);
            if (bit < 64) {
                k.low |= turns << bit;
                if (bit + 3 > 64) k.high |= turns >> (64 - bit);
            } else {
                k.high |= turns << (bit - 64);
            }
            bit += 3;
        }
        return k;
    }

    View read(bool won) const {
        const auto& d = distances();
        View v;
        v.won = won;
        v.clean = 0;
        std::array<int, kCells> wetCells{};
        int wet = 0;
        for (int c = 0; c < kCells; ++c) {
            const Soil& t = tile(c);
            if (t.cell < 0 || !t.hasWater) continue;
            wetCells[static_cast<std::size_t>(wet++)] = c;
            if (t.isEnd && t.polutionID == 0) ++v.clean;
        }
        v.wet = wet;
        for (int s : model_->sprouts) {
            const Soil& t = tile(s);
            if (t.hasWater) {
                // Polluted water at a sprout: near, and still to be put right.
                if (t.polutionID != 0) v.near -= 1;
                continue;
            }
            int nearest = 0xFF;
            for (int k = 0; k < wet; ++k)
                nearest = std::min<int>(nearest, d[static_cast<std::size_t>(s)][static_cast<std::size_t>(wetCells[static_cast<std::size_t>(k)])]);
            v.near -= nearest;
        }
        return v;
    }

    Lasting keep() const {
        Lasting l;
        for (int c = 0; c < kCells; ++c) {
            l.pollution[static_cast<std::size_t>(c)] = tile(c).polutionID;
            l.water[static_cast<std::size_t>(c)] = tile(c).hasWater;
        }
        return l;
    }

    void restore(const Lasting& l) {
        for (int c = 0; c < kCells; ++c) {
            Soil& t = tile(c);
            if (t.dirty) t.hideAllMarkers();
            t.polutionID = l.pollution[static_cast<std::size_t>(c)];
            if (t.soilID == 0 && !t.isEnd) t.hasWater = l.water[static_cast<std::size_t>(c)];
        }
    }

    struct Shape {
        std::array<int, 6> open{};       // sides opened towards tiles, by turn
        std::array<int, 6> canonical{};  // the first turn that opens the same
    };

    solve::SimBoard sim_;
    std::unique_ptr<solve::BoardModel> model_;
    std::array<Shape, kCells> shape_{};
    std::vector<int> tappable_;
    bool pure_ = false;
    bool wonAtStart_ = false;
    bool stale_ = false;
    Lasting start_, lasting_;
    View startView_, now_;
    std::unordered_map<Key, View, KeyHash> seen_;
};

bool inBandOf(int v, int lo, int hi) { return v >= lo && v <= hi; }

// One play of the noisy local-fix player: it looks at every tile at the
// water's edge, each turned to each of its shapes, and turns the one that
// shows the most improvement (in the fewest taps among equals). It fixes
// what looks wrong one tile at a time, so a level that asks to make things
// look worse first beats it. Now and then it settles for another tile that
// improves things, or taps at the edge of the water without looking; where
// no turn improves anything it taps a tile at the edge at random.
constexpr int kBlindTap = 8;     // one tap in this many is made without looking
constexpr int kNearBest = 4;     // one look in this many settles for any improving turn

bool playLocalFix(PlayerBoard& board, int budget, SeededRandom& random) {
    struct Turn {
        int cell;
        int taps;
        View view;
    };
    std::vector<int> edge;
    std::vector<Turn> turns;
    std::vector<const Turn*> pick;
    int used = 0;
    while (used < budget) {
        edge.clear();
        for (int c : board.tappable())
            if (board.atWater(c)) edge.push_back(c);
        if (edge.empty()) edge = board.tappable();
        if (edge.empty()) return false;
        auto blindTap = [&] {
            ++used;
            return board.tap(edge[static_cast<std::size_t>(random.below(static_cast<int>(edge.size())))]);
        };
        if (random.chance(1, kBlindTap)) {
            if (blindTap()) return true;
            continue;
        }
        turns.clear();
        const Turn* best = nullptr;
        for (int c : edge) {
            // Each shape that changes what the tile joins, in the fewest taps.
            std::uint64_t seen = std::uint64_t{1} << board.opensAfter(c, 0);
            for (int k = 1; k < board.period(c) && used + k <= budget; ++k) {
                const int opens = board.opensAfter(c, k);
                if (seen >> opens & 1) continue;
                seen |= std::uint64_t{1} << opens;
                const View v = board.tryTap(c, k);
                if (v.won) return true;
                turns.push_back({c, k, v});
            }
        }
        board.settle();
        for (const Turn& t : turns)
            if (!best || better(t.view, best->view) || (same(t.view, best->view) && t.taps < best->taps)) best = &t;
        const View now = board.view();
        if (!best || !better(best->view, now)) {
            if (blindTap()) return true;
            continue;
        }
        pick.clear();
        const bool any = random.chance(1, kNearBest);
        for (const Turn& t : turns)
            if (any ? better(t.view, now) : same(t.view, best->view) && t.taps == best->taps) pick.push_back(&t);
        const Turn& chosen = *pick[static_cast<std::size_t>(random.below(static_cast<int>(pick.size())))];
        used += chosen.taps;
        if (board.tap(chosen.cell, chosen.taps)) return true;
    }
    return false;
}

// The tiles that carry water to a sprout on the board as it stands: the wet
// tiles once every wet branch that leads nowhere is cut back, leaf by leaf.
// Doors pass water to each other, so every two wet doors are joined.
std::uint64_t carryingTiles(const BoardFlow& flow, const solve::BoardModel& model) {
    std::array<bool, kCells> wet{};
    std::array<int, kCells> open{};
    for (int c = 0; c < kCells; ++c) {
        const auto& t = model.tiles[static_cast<std::size_t>(c)];
        const Soil& s = *flow.soilList[static_cast<std::size_t>(c)];
        wet[static_cast<std::size_t>(c)] = t.present && s.hasWater;
        open[static_cast<std::size_t>(c)] = t.present ? t.mask[s.turns()] : 0;
    }
    auto joined = [&](int c, int side) {
        if (!(open[static_cast<std::size_t>(c)] >> side & 1)) return -1;
        const int n = neighbourAcross(c, side);
        if (n < 0 || !wet[static_cast<std::size_t>(n)] || !(open[static_cast<std::size_t>(n)] >> opposite(side) & 1))
            return -1;
        return n;
    };
    int wetDoors = 0;
    for (int d : model.doors) wetDoors += wet[static_cast<std::size_t>(d)] ? 1 : 0;
    std::array<int, kCells> degree{};
    for (int c = 0; c < kCells; ++c) {
        if (!wet[static_cast<std::size_t>(c)]) continue;
        for (int side = 0; side < 6; ++side) degree[static_cast<std::size_t>(c)] += joined(c, side) >= 0 ? 1 : 0;
        if (model.tiles[static_cast<std::size_t>(c)].door) degree[static_cast<std::size_t>(c)] += wetDoors - 1;
    }
    std::vector<int> leaves;
    auto cut = [&](int c) {
        const auto& t = model.tiles[static_cast<std::size_t>(c)];
        if (wet[static_cast<std::size_t>(c)] && !t.sprout && !t.source && degree[static_cast<std::size_t>(c)] <= 1) {
            wet[static_cast<std::size_t>(c)] = false;
            leaves.push_back(c);
        }
    };
    for (int c = 0; c < kCells; ++c) cut(c);
    while (!leaves.empty()) {
        const int c = leaves.back();
        leaves.pop_back();
        for (int side = 0; side < 6; ++side) {
            if (!(open[static_cast<std::size_t>(c)] >> side & 1)) continue;
            const int n = neighbourAcross(c, side);
            if (n < 0 || !wet[static_cast<std::size_t>(n)] || !(open[static_cast<std::size_t>(n)] >> opposite(side) & 1))
                continue;
            --degree[static_cast<std::size_t>(n)];
            cut(n);
        }
        if (model.tiles[static_cast<std::size_t>(c)].door)
            for (int d : model.doors)
                if (wet[static_cast<std::size_t>(d)]) {
                    --degree[static_cast<std::size_t>(d)];
                    cut(d);
                }
    }
    std::uint64_t out = 0;
    for (int c = 0; c < kCells; ++c)
        if (wet[static_cast<std::size_t>(c)]) out |= std::uint64_t{1} << c;
    return out;
}

// Nodes the count of arrangements may visit: enough for the shipped levels'
// counts, and a bound on a generator's candidate that has very many.
constexpr std::uint64_t kArrangementNodes = 400000;

using Shapes = std::array<std::uint8_t, kCells>;

struct Arrangements {
    int count = 0;
    bool capped = false;
    std::uint64_t carrying = 0;
    std::vector<Shapes> shapes;          // each win's shape of every tile
    std::vector<std::uint64_t> carriers; // each win's water-carrying tiles
};

// The distinct winning arrangements of the water-carrying tiles within
// `budget` taps. The carrying tiles are known only once every win is seen,
// but a tile joining them can only tell arrangements apart, never merge
// them, so a count that reaches the cap early is already a true bound.
// The search runs in the caller's slices.
class ArrangementCount {
public:
    ArrangementCount(int budget, int cap) : cap_(cap) {
        if (!sim_.build()) {
            done_ = true;
            return;
        }
        PlayState::hasRotateCount = false;
        model_ = std::make_unique<solve::BoardModel>(sim_.flow);
        if (sim_.flow.rebuildFlow()) {
            add();
            a_.count = 1;
            done_ = true;
            return;
        }
        search_ = std::make_unique<solve::OrientationSearch>(sim_.flow, *model_, budget, kArrangementNodes,
                                                             solve::OrientationSearch::Mode::BranchAndBound);
    }

    /// Counts on until the count is known or the deadline has passed;
    /// returns whether it is known.
    bool step(const solve::Deadline& deadline) {
        using Status = solve::OrientationSearch::Status;
        while (!done_) {
            Status status = Status::Exhausted;
            if (static_cast<int>(distinct_.size()) < cap_) status = search_->advance(deadline);
            if (status == Status::Paused) return false;
            if (status == Status::Candidate) {
                add();
                continue;
            }
            a_.count = std::min(static_cast<int>(distinct_.size()), cap_);
            a_.capped = static_cast<int>(distinct_.size()) >= cap_ || status == Status::GaveUp;
            done_ = true;
        }
        return true;
    }

    const Arrangements& result() const { return a_; }

private:
    Shapes shapesNow() const {
        Shapes s{};
        for (int c = 0; c < kCells; ++c) {
            const auto& t = model_->tiles[static_cast<std::size_t>(c)];
            s[static_cast<std::size_t>(c)] =
                static_cast<std::uint8_t>(sim_.flow.soilList[static_cast<std::size_t>(c)]->turns() % t.period);
        }
        return s;
    }
    std::string project(const Shapes& s) const {
        std::string key;
        for (int c = 0; c < kCells; ++c)
            if (a_.carrying >> c & 1) key.push_back(static_cast<char>('0' + s[static_cast<std::size_t>(c)]));
        return key;
    }
    void add() {
        a_.shapes.push_back(shapesNow());
        const std::uint64_t carriers = carryingTiles(sim_.flow, *model_);
        a_.carriers.push_back(carriers);
        if ((a_.carrying | carriers) != a_.carrying) {
            a_.carrying |= carriers;
            distinct_.clear();
            for (const Shapes& s : a_.shapes) distinct_.insert(project(s));
        } else {
            distinct_.insert(project(a_.shapes.back()));
        }
    }

    int cap_;
    solve::SimBoard sim_;
    std::unique_ptr<solve::BoardModel> model_;
    std::unique_ptr<solve::OrientationSearch> search_;
    std::unordered_set<std::string> distinct_;
    Arrangements a_;
    bool done_ = false;
};

Arrangements countArrangements(int budget, int cap) {
    ArrangementCount count(budget, cap);
    count.step({});
    return count.result();
}

// The plays of the noisy local-fix player one at a time, so a grade made
// in steps can stop between two. The same rounding as Grade::lossPercent:
// the rate rises with the losses, so the losses so far and those plus
// every play to come bound it, and the plays stop once it is sure to miss
// `lo`..`hi` per cent.
class LocalFixPlays {
public:
    LocalFixPlays(int budget, int plays, std::uint64_t seed, int lo, int hi)
        : budget_(budget), plays_(plays), lo_(lo), hi_(hi), random_(seed) {
        if (!board_.build()) finish(plays);
        else if (board_.wonAtStart()) finish(0);
        else if (plays == 0) finish(0);
    }

    /// Plays once; true once the losses are known.
    bool play() {
        if (done_) return true;
        if (percent(losses_) > hi_ || percent(losses_ + plays_ - played_) < lo_) {
            done_ = true;
            return true;
        }
        if (played_ > 0) board_.reset();
        if (!playLocalFix(board_, budget_, random_)) ++losses_;
        if (++played_ == plays_) finish(losses_);
        return done_;
    }

    /// The losses of all the plays; -1 when the rate falls outside the band.
    int losses() const { return result_; }

private:
    int percent(int losses) const { return plays_ > 0 ? (100 * losses + plays_ / 2) / plays_ : 0; }
    void finish(int losses) {
        result_ = inBandOf(percent(losses), lo_, hi_) ? losses : -1;
        done_ = true;
    }

    int budget_, plays_, lo_, hi_;
    PlayerBoard board_;
    SeededRandom random_;
    int played_ = 0, losses_ = 0, result_ = -1;
    bool done_ = false;
};

// Whether the taps beyond one a tile are forced by the shapes: every tile
// the answer turns more than once ends in the answer's shape in every win
// that carries water through it.
bool tapsForced(const std::vector<int>& answer, const Arrangements& a) {
    solve::SimBoard sim;
    if (!sim.build()) return false;
    const solve::BoardModel model(sim.flow);
    std::array<int, kCells> taps{};
    for (int c : answer) ++taps[static_cast<std::size_t>(c)];
    bool any = false;
    for (int c = 0; c < kCells; ++c) {
        if (taps[static_cast<std::size_t>(c)] < 2) continue;
        any = true;
        const auto& t = model.tiles[static_cast<std::size_t>(c)];
        const int shape = (t.start + taps[static_cast<std::size_t>(c)]) % 6 % t.period;
        for (std::size_t w = 0; w < a.shapes.size(); ++w)
            if ((a.carriers[w] >> c & 1) && a.shapes[w][static_cast<std::size_t>(c)] != shape) return false;
    }
    return any;
}

}  // namespace

bool greedyWins(int budget) {
    PlayerBoard board;
    if (!board.build()) return false;
    if (board.wonAtStart()) return true;
    // Where no tap looks better than another, this player keeps to the edge
    // of the water and turns the tile touched least so far; the lowest cell
    // among equals.
    std::array<int, kCells> tapped{};
    const std::vector<int>& tappable = board.tappable();
    std::vector<bool> edge;
    for (int step = 0; step < budget && !tappable.empty(); ++step) {
        edge.clear();
        for (int c : tappable) edge.push_back(board.atWater(c));
        int best = -1;
        std::tuple<int, int, bool, int> bestScore{-1, -1, false, 0};
        for (std::size_t k = 0; k < tappable.size(); ++k) {
            const int c = tappable[k];
            const View v = board.tryTap(c);
            if (v.won) return true;
            const std::tuple<int, int, bool, int> score{v.clean, v.wet, edge[k], -tapped[static_cast<std::size_t>(c)]};
            if (best < 0 || score > bestScore) {
                bestScore = score;
                best = c;
            }
        }
        ++tapped[static_cast<std::size_t>(best)];
        if (board.tap(best)) return true;
    }
    return false;
}

int localFixLosses(int budget, int plays, std::uint64_t seed) { return localFixLossesWithin(budget, plays, seed, 0, 100); }

int localFixLossesWithin(int budget, int plays, std::uint64_t seed, int lo, int hi) {
    LocalFixPlays players(budget, plays, seed, lo, hi);
    while (!players.play()) {
    }
    return players.losses();
}

int countWinningTurnSets(int budget, int cap, bool* capped) {
    *capped = false;
    solve::SimBoard sim;
    if (!sim.build()) return 0;
    PlayState::hasRotateCount = false;
    if (sim.flow.rebuildFlow()) return 1;
    const solve::BoardModel model(sim.flow);
    // Counting visits every set, not only the first: a smaller budget keeps
    // a level with very many answers from holding up a report.
    solve::OrientationSearch search(sim.flow, model, budget, 4000000);
    using Status = solve::OrientationSearch::Status;
    int count = 0;
    Status status = Status::Candidate;
    while (count < cap && (status = search.advance({})) == Status::Candidate) ++count;
    *capped = count >= cap || status == Status::GaveUp;
    return count;
}

Grade grade(const GradeOptions& options) { return *gradeWithin(options, GradeFilter{}); }

std::optional<Grade> gradeWithin(const GradeOptions& options, const GradeFilter& filter) {
    Grading grading(options, filter);
    grading.step();
    return grading.result();
}

struct Grading::State {
    GradeOptions options;
    GradeFilter filter;
    Grade g;
    Arrangements a;
    std::optional<ArrangementCount> counting;
    std::optional<LocalFixPlays> players;
};

Grading::Grading(const GradeOptions& options, GradeFilter filter) : s_(std::make_unique<State>()) {
    s_->options = options;
    s_->filter = std::move(filter);
    Grade& g = s_->g;
    g.plays = options.plays;
    solve::SolveOptions whole;
    whole.ignoreMoveLimit = true;
    const solve::SolveResult answer = options.answer ? *options.answer : solve::solve(solve::SolveRequest{}, whole);
    s_->options.answer = nullptr;  // the caller's may not outlive the steps
    if (!answer.solvable) {
        grade_ = g;
        stage_ = Stage::Done;
        return;
    }
    const int n = answer.minTaps;
    g.fewestTaps = n;
    g.answer = answer.taps;
    g.tilesToTurn = static_cast<int>(std::set<int>(answer.taps.begin(), answer.taps.end()).size());
    g.solvable = answer.moveLimit == 0 || n <= answer.moveLimit;
    g.budget = options.budget > 0 ? options.budget : (answer.moveLimit > 0 ? answer.moveLimit : n + maxMoveMargin(n));
}

Grading::~Grading() = default;

bool Grading::step(const solve::Deadline& deadline) {
    Grade& g = s_->g;
    const GradeFilter& filter = s_->filter;
    // Cheapest first, and out at the first figure that misses the filter.
    while (stage_ != Stage::Done) {
        switch (stage_) {
            case Stage::Arrangements: {
                // A count that stops one past the filter's bound is the full
                // count whenever it passes, the bound being below the cap.
                const int cap = std::max(1, s_->options.arrangementCap);
                const bool bounded = filter.maxArrangements > 0 && filter.maxArrangements < cap;
                if (!s_->counting)
                    s_->counting.emplace(g.budget, bounded ? filter.maxArrangements + 1 : cap);
                if (!s_->counting->step(deadline)) return false;
                s_->a = s_->counting->result();
                s_->counting.reset();
                stage_ = Stage::Deduction;
                if (bounded && s_->a.count > filter.maxArrangements) stage_ = Stage::Done;
                g.arrangements = s_->a.count;
                g.arrangementsCapped = s_->a.capped;
                for (int c = 0; c < kCells; ++c)
                    if (s_->a.carrying >> c & 1) g.carrying.push_back(c);
                break;
            }
            case Stage::Deduction:
                g.deduction = deduce();
                stage_ = Stage::Players;
                if ((filter.noSearch && g.deduction.how == Deduced::Search) ||
                    (filter.alsoNeeded && !filter.alsoNeeded()))
                    stage_ = Stage::Done;
                break;
            case Stage::Players:
                if (!s_->players)
                    s_->players.emplace(g.budget, g.plays, s_->options.seed, filter.lossLo, filter.lossHi);
                while (!s_->players->play())
                    if (deadline.passed(1)) return false;
                g.localFixLosses = s_->players->losses();
                stage_ = g.localFixLosses < 0 ? Stage::Done : Stage::Rest;
                break;
            case Stage::Rest:
                g.greedyWins = greedyWins(g.budget);
                g.labour = g.tilesToTurn > 0 && g.fewestTaps >= 2 * g.tilesToTurn;
                g.forcedTaps = tapsForced(g.answer, s_->a);
                g.insight = insightScore(g);
                grade_ = g;
                stage_ = Stage::Done;
                break;
            case Stage::Done: break;
        }
        if (stage_ != Stage::Done && deadline.passed(1)) return false;
    }
    return true;
}

int insightScore(const Grade& g) {
    if (!g.solvable) return 0;
    // The three signs of a level that asks for an idea, each 0..100: the
    // player who fixes what looks wrong mostly loses; a careful player gets
    // there one hypothesis at a time (or by plain deduction over many
    // steps, a little less); and the tiles that carry the water can stand
    // only one way.
    const int loss = g.lossPercent();
    int deduction = 0;
    switch (g.deduction.how) {
        case Deduced::OneHypothesis: deduction = 100; break;
        case Deduced::Alone: deduction = std::min(70, g.deduction.steps * 70 / 24); break;
        case Deduced::Search: deduction = 0; break;
    }
    const int unique = g.arrangements == 1 ? 100 : g.arrangements == 2 ? 50 : g.arrangements <= 4 ? 20 : 0;
    int score = (40 * loss + 35 * deduction + 25 * unique) / 100;
    // Taps that are only labour take away from it: more where the shapes
    // leave no choice about them.
    if (g.labour) score -= g.forcedTaps ? 30 : 15;
    return std::clamp(score, 0, 100);
}

}  // namespace tw::design
