#include "tools/levelcheck/Solver.h"

#include <algorithm>
#include <array>
#include <deque>
#include <numeric>
#include <optional>
#include <queue>
#include <random>
#include <unordered_map>

#include "board/Hex.h"
#include "platform/Json.h"
#include "platform/JsonWriter.h"
#include "tools/levelcheck/LevelFile.h"
#include "tools/levelcheck/SolveCore.h"
#include "tools/levelcheck/SolveModel.h"

namespace tw::levelcheck {

// ---------------------------------------------------------------------------
// The board as the search sees it.

BoardModel::BoardModel(const BoardFlow& flow) {
    for (int c = 0; c < kCells; ++c) {
        const Soil& s = *flow.soilList[c];
        TileModel& t = tiles[c];
        t.present = s.cell >= 0 && s.node().isShown() && s.collisionCheck && !s.openingSides().empty();
        if (!t.present) continue;
        t.tappable = s.isEnd || s.soilID != 0;
        t.source = s.soilID == 0 && !s.isEnd && s.hasWater;
        t.deadEnd = s.soilID == 0 && !s.isEnd && !s.hasWater;
        t.sprout = s.isEnd;
        t.door = s.soilID == 14;
        t.pump = s.hasPolution;
        t.purifier = s.hasPurifier;
        t.start = s.turns();
        t.period = t.tappable ? soilTemplates()[s.templateIndex].period() : 1;
        for (int turn = 0; turn < 6; ++turn) {
            int m = 0;
            for (int side : s.openingSides()) m |= 1 << ((side + turn) % 6);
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
        if (t.door) doors.push_back(c);
        if (t.sprout) sprouts.push_back(c);
        if (t.source) sources.push_back(c);
    }
}

std::array<bool, kCells> BoardModel::optimisticReach(const std::vector<int>& from, int blocked) const {
    // Every state is (cell, side water enters by); a tile carries water from
    // side e to side x when some orientation it can be tapped to opens both.
    std::array<bool, kCells> wet{};
    std::array<std::array<bool, 6>, kCells> seen{};
    std::deque<std::pair<int, int>> queue;
    bool doorsOn = false;
    auto leave = [&](int c, int x) {
        const int n = neighbourAcross(c, x);
        if (n < 0 || n == blocked || !tiles[n].present) return;
        const int e = opposite(x);
        if (seen[n][e]) return;
        seen[n][e] = true;
        queue.emplace_back(n, e);
    };
    auto openDoors = [&] {
        if (doorsOn) return;
        doorsOn = true;
        for (int d : doors) {
            if (d == blocked) continue;
            wet[d] = true;
            for (int x = 0; x < 6; ++x)
                if (tiles[d].rot[x] < kInf || (!tiles[d].tappable && (tiles[d].mask[tiles[d].start] >> x & 1)))
                    leave(d, x);
        }
    };
    for (int c : from) {
        if (c == blocked) continue;
        wet[c] = true;
        const TileModel& t = tiles[c];
        for (int x = 0; x < 6; ++x)
            if (t.tappable ? t.rot[x] < kInf : (t.mask[t.start] >> x & 1)) leave(c, x);
        if (t.door) openDoors();
    }
    while (!queue.empty()) {
        auto [c, e] = queue.front();
        queue.pop_front();
        const TileModel& t = tiles[c];
        if (t.tappable ? t.rot[e] >= kInf : !(t.mask[t.start] >> e & 1)) continue;
        wet[c] = true;
        if (t.door) {
            openDoors();
            continue;
        }
        for (int x = 0; x < 6; ++x) {
            if (x == e) continue;
            if (t.tappable ? t.pair[e][x] < kInf : (t.mask[t.start] >> x & 1)) leave(c, x);
        }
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

namespace {

// ---------------------------------------------------------------------------
// Replays through the game's own code.

int replayOn(SimBoard& sim, const std::vector<int>& taps, bool ignoreMoveLimit) {
    if (!sim.build()) return -1;
    if (ignoreMoveLimit) {
        PlayState::hasRotateCount = false;
        PlayState::rotateCount = 0;
    }
    if (sim.flow.rebuildFlow()) return 0;
    for (std::size_t k = 0; k < taps.size(); ++k) {
        sim.flow.soilList[taps[k]]->rotate();
        if (sim.flow.rebuildFlow()) return static_cast<int>(k) + 1;
    }
    return -1;
}

// The taps that bring each tile from its start turn to `turns`, tile after
// tile in the order given.
std::vector<int> tapsFor(const BoardModel& model, const std::vector<int>& tileOrder, const std::array<int, kCells>& turns) {
    std::vector<int> taps;
    for (int c : tileOrder) {
        const TileModel& t = model.tiles[c];
        const int k = ((turns[c] - t.start) % 6 + 6) % 6 % t.period;
        for (int i = 0; i < k; ++i) taps.push_back(c);
    }
    return taps;
}

// ---------------------------------------------------------------------------
// The orientation search: depth first along the water, cheapest first by
// iterative deepening on the total taps.

class OrientationSearch {
public:
    OrientationSearch(BoardFlow& flow, const BoardModel& model, const SolveOptions& options)
        : flow_(flow), model_(model), options_(options) {
        for (int c = 0; c < kCells; ++c) {
            const TileModel& t = model_.tiles[c];
            turn_[c] = t.start;
            decided_[c] = !t.tappable;
            const Soil& s = *flow_.soilList[c];
            initPol_[c] = s.polutionID;
            initWater_[c] = s.hasWater;
        }
        for (int s : model_.sprouts) {
            const TileModel& t = model_.tiles[s];
            int own = kInf;
            for (int e = 0; e < 6; ++e) {
                const int n = neighbourAcross(s, e);
                if (n >= 0 && model_.tiles[n].present) own = std::min(own, t.tappable ? t.rot[e] : 0);
            }
            own_[s] = own >= kInf ? 0 : own;
        }
        // Rank tiles by their distance from the water, so that the search
        // decides the tiles near a source first.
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

    /// Runs the search; `accept` gets every orientation set whose fresh board
    /// is solved, cheapest first, and says whether to stop.
    template <class Accept>
    void run(int maxCost, Accept accept) {
        std::array<bool, kCells> reached{};
        std::vector<int> frontier;
        closure(reached, frontier);
        const int lb0 = frontier.empty() ? 0 : lowerBound(reached);
        if (lb0 >= kInf) return;
        for (bound_ = lb0; bound_ <= maxCost; ++bound_) {
            if (dfs(0, accept) || gaveUp_) return;
        }
    }

    std::uint64_t nodes() const { return nodes_; }
    bool gaveUp() const { return gaveUp_; }
    const std::vector<int>& order() const { return order_; }
    const std::array<int, kCells>& turns() const { return turn_; }

private:
    // Water reached through decided and fixed tiles only; the undecided
    // tiles it touches are the frontier.
    void closure(std::array<bool, kCells>& reached, std::vector<int>& frontier) const {
        reached.fill(false);
        std::array<bool, kCells> front{};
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

    // The taps still needed, at least: the cheapest way to bring water to the
    // sprout that is hardest to reach, plus the turns every other dry sprout
    // needs for itself. Sprouts end a path, so those turns are never counted
    // twice.
    int lowerBound(const std::array<bool, kCells>& reached) {
        constexpr int kHub = kCells * 6;
        for (auto& d : dist_) d = kInf;
        std::array<int, kCells> best;
        best.fill(kInf);
        using Item = std::pair<int, int>;  // cost, state
        heap_.clear();
        auto relax = [&](int state, int d) {
            if (d < dist_[state]) {
                dist_[state] = d;
                heap_.emplace_back(d, state);
                std::push_heap(heap_.begin(), heap_.end(), std::greater<Item>());
            }
        };
        auto leave = [&](int c, int x, int d) {
            const int n = neighbourAcross(c, x);
            if (n < 0 || !model_.tiles[n].present || reached[n]) return;
            relax(n * 6 + opposite(x), d);
        };
        bool doorsOn = false;
        for (int c = 0; c < kCells; ++c) {
            if (!reached[c]) continue;
            if (model_.tiles[c].door) doorsOn = true;
            const int m = model_.tiles[c].mask[turn_[c]];
            for (int x = 0; x < 6; ++x)
                if (m >> x & 1) leave(c, x, 0);
        }
        auto openDoor = [&](int d, int base) {
            const TileModel& t = model_.tiles[d];
            for (int x = 0; x < 6; ++x) {
                const int k = decided_[d] ? ((t.mask[turn_[d]] >> x & 1) ? 0 : kInf) : t.rot[x];
                if (k < kInf) leave(d, x, base + k);
            }
        };
        if (doorsOn)
            for (int d : model_.doors)
                if (!reached[d]) openDoor(d, 0);
        while (!heap_.empty()) {
            std::pop_heap(heap_.begin(), heap_.end(), std::greater<Item>());
            const auto [d, state] = heap_.back();
            heap_.pop_back();
            if (d > dist_[state]) continue;
            if (state == kHub) {
                for (int door : model_.doors)
                    if (!reached[door]) openDoor(door, d);
                continue;
            }
            const int c = state / 6, e = state % 6;
            const TileModel& t = model_.tiles[c];
            const int m = t.mask[turn_[c]];
            const int enter = decided_[c] ? ((m >> e & 1) ? 0 : kInf) : t.rot[e];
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
                const int k = decided_[c] ? ((m >> x & 1) ? 0 : kInf) : t.pair[e][x];
                if (k < kInf) leave(c, x, d + k);
            }
        }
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

    void resetLasting() {
        for (int c = 0; c < kCells; ++c) {
            Soil& s = *flow_.soilList[c];
            if (s.dirty) s.hideAllMarkers();
            s.polutionID = initPol_[c];
            if (s.soilID == 0 && !s.isEnd) s.hasWater = initWater_[c];
        }
    }

    // The flow of the board as the game computes it, the undecided tiles at
    // their start turns, as if the board had been built afresh that way.
    bool evaluate() {
        for (int c = 0; c < kCells; ++c) {
            const TileModel& t = model_.tiles[c];
            if (!t.tappable) continue;
            Soil& s = *flow_.soilList[c];
            if (s.turns() != turn_[c]) s.turnBy(turn_[c] - s.turns());
        }
        resetLasting();
        return flow_.rebuildFlow();
    }

    template <class Accept>
    bool dfs(int cost, Accept& accept) {
        if (++nodes_ > options_.nodeBudget) {
            gaveUp_ = true;
            return true;
        }
        std::array<bool, kCells> reached;
        std::vector<int> frontier;
        closure(reached, frontier);
        if (frontier.empty()) {
            if (cost != bound_) return false;
            for (int s : model_.sprouts)
                if (!reached[s]) return false;
            return evaluate() && accept(*this);
        }
        const int lb = lowerBound(reached);
        if (lb >= kInf || cost + lb > bound_) return false;
        // Sprouts first (they have the fewest useful turns), then the tile
        // nearest the water.
        int f = frontier[0];
        for (int c : frontier) {
            const bool better = model_.tiles[c].sprout != model_.tiles[f].sprout ? model_.tiles[c].sprout
                                                                                 : rank_[c] < rank_[f];
            if (better) f = c;
        }
        const TileModel& t = model_.tiles[f];
        decided_[f] = true;
        order_.push_back(f);
        bool done = false;
        for (int k = 0; k < t.period && cost + k <= bound_ && !done; ++k) {
            turn_[f] = (t.start + k) % 6;
            done = dfs(cost + k, accept);
        }
        if (!done) {
            decided_[f] = false;
            turn_[f] = t.start;
            order_.pop_back();
        }
        return done;
    }

    BoardFlow& flow_;
    const BoardModel& model_;
    const SolveOptions& options_;
    std::array<int, kCells> turn_{};
    std::array<bool, kCells> decided_{};
    std::array<int, kCells> initPol_{};
    std::array<bool, kCells> initWater_{};
    std::array<int, kCells> own_{};
    std::array<int, kCells> rank_{};
    std::array<int, kCells * 6 + 1> dist_{};
    std::vector<std::pair<int, int>> heap_;
    std::vector<int> order_;
    int bound_ = 0;
    bool gaveUp_ = false;
    std::uint64_t nodes_ = 0;
};

// Finds an order of the taps that replays to a win: the order the search
// decided the tiles in, then every other order of the tiles (or a sample of
// them when there are many). Returns the replayed taps, cut where the level
// was first solved; empty when no order wins.
std::optional<std::vector<int>> orderTaps(const BoardModel& model, const std::vector<int>& tileOrder,
                                          const std::array<int, kCells>& turns, int limit) {
    std::vector<int> moved;
    for (int c : tileOrder)
        if (!tapsFor(model, {c}, turns).empty()) moved.push_back(c);
    SimBoard sim;
    auto attempt = [&](const std::vector<int>& order) -> std::optional<std::vector<int>> {
        std::vector<int> taps = tapsFor(model, order, turns);
        const int won = replayOn(sim, taps, true);
        if (won < 0 || (limit > 0 && won > limit)) return std::nullopt;
        taps.resize(static_cast<std::size_t>(won));
        return taps;
    };
    if (auto t = attempt(moved)) return t;
    if (moved.size() <= 6) {
        std::vector<int> perm = moved;
        std::sort(perm.begin(), perm.end());
        do {
            if (auto t = attempt(perm)) return t;
        } while (std::next_permutation(perm.begin(), perm.end()));
        return std::nullopt;
    }
    std::mt19937 rng(12345);
    std::vector<int> perm = moved;
    for (int k = 0; k < 300; ++k) {
        std::shuffle(perm.begin(), perm.end(), rng);
        if (auto t = attempt(perm)) return t;
    }
    return std::nullopt;
}

// The tap-by-tap search for boards where lasting effects can occur: every
// state is the tiles' turns together with what the board keeps from frame to
// frame (water in end tiles, the pumps' colours), breadth first, so the first
// win is the fewest taps.
std::optional<std::vector<int>> replaySearch(BoardFlow& flow, const BoardModel& model, int maxDepth,
                                             std::size_t stateCap) {
    const auto wet = model.optimisticReach(model.sources, -1);
    std::vector<int> tiles;
    for (int c = 0; c < kCells; ++c)
        if (model.tiles[c].tappable && wet[c]) tiles.push_back(c);
    std::vector<int> keeps, pumps;
    for (int c = 0; c < kCells; ++c) {
        const Soil& s = *flow.soilList[c];
        if (s.soilID == 0 && !s.isEnd && model.tiles[c].present) keeps.push_back(c);
        if (s.hasPolution) pumps.push_back(c);
    }
    auto key = [&]() {
        std::string k;
        for (int c : tiles) k += static_cast<char>(flow.soilList[c]->turns() % model.tiles[c].period);
        for (int c : keeps) k += flow.soilList[c]->hasWater ? '1' : '0';
        for (int c : pumps) k += static_cast<char>('0' + flow.soilList[c]->polutionID);
        return k;
    };
    auto restore = [&](const std::string& k) {
        std::size_t at = 0;
        for (int c : tiles) {
            // Any turn with the same shape will do.
            Soil& s = *flow.soilList[c];
            const int cur = s.turns() % model.tiles[c].period;
            const int want = static_cast<unsigned char>(k[at++]);
            if (cur != want) s.turnBy(want - cur);
        }
        for (int c : keeps) flow.soilList[c]->hasWater = k[at++] == '1';
        for (int c : pumps) flow.soilList[c]->polutionID = k[at++] - '0';
        for (Soil* s : flow.soilList)
            if (s->dirty) s->hideAllMarkers();
    };
    struct Entry {
        std::string key;
        int parent;
        int cell;
        int depth;
    };
    std::vector<Entry> states;
    std::unordered_map<std::string, int> seen;
    states.push_back({key(), -1, -1, 0});
    seen.emplace(states[0].key, 0);
    for (std::size_t at = 0; at < states.size(); ++at) {
        if (states[at].depth >= maxDepth) break;
        for (int c : tiles) {
            const Entry here = states[at];
            restore(here.key);
            flow.soilList[c]->turnBy(1);
            const bool won = flow.rebuildFlow();
            std::string k = key();
            if (won) {
                std::vector<int> taps{c};
                for (int p = static_cast<int>(at); states[p].parent >= 0; p = states[p].parent)
                    taps.push_back(states[p].cell);
                std::reverse(taps.begin(), taps.end());
                return taps;
            }
            if (seen.count(k)) continue;
            if (states.size() >= stateCap) return std::nullopt;
            seen.emplace(k, static_cast<int>(states.size()));
            states.push_back({std::move(k), static_cast<int>(at), c, here.depth + 1});
        }
    }
    return std::nullopt;
}

}  // namespace

int replayTaps(const std::vector<int>& taps) {
    SimBoard sim;
    return replayOn(sim, taps, false);
}

SolveResult solveLoaded(const SolveOptions& options) {
    SolveResult result;
    SimBoard sim;
    if (!sim.build()) return result;
    result.loaded = true;
    result.moveLimit = PlayState::hasRotateCount ? PlayState::rotateCount : 0;
    result.timeLimit = PlayState::hasTimeRequire ? PlayState::timeRequire : 0;
    const bool ignoreLimit = options.ignoreMoveLimit;
    int limit = options.moveLimit > 0 ? options.moveLimit : (ignoreLimit ? 0 : result.moveLimit);
    const int maxCost = limit > 0 ? limit : options.maxTaps;

    BoardModel model(sim.flow);
    if (sim.flow.rebuildFlow()) {
        result.solvable = true;
        result.solvedAtStart = true;
        return result;
    }

    OrientationSearch search(sim.flow, model, options);
    std::optional<std::vector<int>> found;
    search.run(maxCost, [&](const OrientationSearch& s) {
        found = orderTaps(model, s.order(), s.turns(), limit);
        return found.has_value();
    });
    result.nodes = search.nodes();
    result.gaveUp = search.gaveUp();

    // Where the board keeps effects from frame to frame, a cheaper answer may
    // lean on them; look tap by tap below the answer found.
    if (!model.lastingEffectSites().empty()) {
        SimBoard fresh;
        fresh.build();
        PlayState::hasRotateCount = false;
        fresh.flow.rebuildFlow();
        const int depth = found ? static_cast<int>(found->size()) - 1 : maxCost;
        if (auto shorter = replaySearch(fresh.flow, model, depth, options.replayStateCap)) found = shorter;
    }
    if (found) {
        // The answer stands only when the game's own code agrees, within the
        // limit the caller asked for.
        SimBoard check;
        const int won = replayOn(check, *found, ignoreLimit || options.moveLimit > 0);
        if (won == static_cast<int>(found->size()) && (limit <= 0 || won <= limit)) {
            result.solvable = true;
            result.minTaps = won;
            result.taps = *found;
        }
    }
    return result;
}

int countWinningTurnSets(int budget, int cap, bool* capped) {
    *capped = false;
    SimBoard sim;
    if (!sim.build()) return 0;
    PlayState::hasRotateCount = false;
    if (sim.flow.rebuildFlow()) return 1;
    const BoardModel model(sim.flow);
    SolveOptions options;
    // Counting visits every set, not only the first: a smaller budget keeps
    // a level with very many answers from holding up a report.
    options.nodeBudget = 4000000;
    OrientationSearch search(sim.flow, model, options);
    int count = 0;
    search.run(budget, [&](const OrientationSearch&) { return ++count >= cap; });
    *capped = count >= cap || search.gaveUp();
    return count;
}

int runSolve(const std::vector<std::string>& files, std::ostream& out, std::ostream& err) {
    int status = 0;
    for (const std::string& file : files) {
        std::string error;
        SolveResult r;
        if (loadLevelFile(file, &error)) {
            r = solveLoaded();
        } else {
            err << error << "\n";
            status = 1;
        }
        if (r.gaveUp) err << levelName(file) << ": the search gave up; the answer may not be the fewest taps\n";
        JsonWriter line;
        line.beginObject()
            .member("file", file)
            .member("solvable", r.solvable)
            .member("minTaps", r.minTaps)
            .list("taps", r.taps)
            .member("moveLimit", r.moveLimit)
            .member("timeLimit", r.timeLimit)
            .endObject();
        out << line.str() << "\n";
    }
    return status;
}

}  // namespace tw::levelcheck
