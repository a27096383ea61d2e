#include "solve/Solver.h"

#include <algorithm>
#include <random>
#include <string>
#include <unordered_map>

#include "board/PlayState.h"
#include "solve/OrientationSearch.h"
#include "solve/SimBoard.h"

namespace tw::solve {

namespace {

// ---------------------------------------------------------------------------
// Replays through the game's own code.

// The board as the request has it, on a board just built.
void standAsAsked(SimBoard& sim, const SolveRequest& from) {
    if (from.state) from.state->applyTo(sim.flow);
    if (from.movesLeft >= 0 && PlayState::hasRotateCount) PlayState::rotateCount = from.movesLeft;
}

bool buildFrom(SimBoard& sim, const SolveRequest& from) {
    if (!sim.build(from.level)) return false;
    standAsAsked(sim, from);
    return true;
}

int replayOn(SimBoard& sim, const SolveRequest& from, const std::vector<int>& taps, bool ignoreMoveLimit) {
    if (!buildFrom(sim, from)) return -1;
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
std::vector<int> tapsFor(const BoardModel& model, const std::vector<int>& tileOrder,
                         const std::array<int, kCells>& turns) {
    std::vector<int> taps;
    for (int c : tileOrder) {
        const TileModel& t = model.tiles[c];
        const int k = ((turns[c] - t.start) % 6 + 6) % 6 % t.period;
        for (int i = 0; i < k; ++i) taps.push_back(c);
    }
    return taps;
}

enum class Step { Paused, Found, None };

// Finds an order of the taps of a candidate that replays to a win: the order
// the search decided the tiles in, then every other order of the tiles (or a
// sample of them when there are many). The taps found are cut where the
// level was first solved.
class TapOrder {
public:
    TapOrder(const SolveRequest& from, const BoardModel& model, const std::vector<int>& tileOrder,
             const std::array<int, kCells>& turns, int limit)
        : from_(from), model_(model), turns_(turns), limit_(limit) {
        for (int c : tileOrder)
            if (!tapsFor(model, {c}, turns).empty()) moved_.push_back(c);
        perm_ = moved_;
        if (moved_.size() <= kAllOrders) std::sort(perm_.begin(), perm_.end());
    }

    Step advance(const Deadline& deadline) {
        // Every slice tries one order at least, so a solve always moves on.
        do {
            if (tried_ == 0) {
                ++tried_;
                if (attempt(moved_)) return Step::Found;
                continue;
            }
            if (moved_.size() <= kAllOrders) {
                // Every order, the first one again included.
                if (tried_ > 1 && !std::next_permutation(perm_.begin(), perm_.end())) return Step::None;
            } else {
                if (tried_ > kSampledOrders) return Step::None;
                std::shuffle(perm_.begin(), perm_.end(), rng_);
            }
            ++tried_;
            if (attempt(perm_)) return Step::Found;
        } while (!deadline.passed(1));
        return Step::Paused;
    }

    const std::vector<int>& taps() const { return taps_; }

private:
    static constexpr std::size_t kAllOrders = 6;
    static constexpr int kSampledOrders = 300;

    bool attempt(const std::vector<int>& order) {
        std::vector<int> taps = tapsFor(model_, order, turns_);
        const int won = replayOn(sim_, from_, taps, true);
        if (won < 0 || (limit_ > 0 && won > limit_)) return false;
        taps.resize(static_cast<std::size_t>(won));
        taps_ = std::move(taps);
        return true;
    }

    const SolveRequest& from_;
    const BoardModel& model_;
    const std::array<int, kCells> turns_;
    const int limit_;
    std::vector<int> moved_, perm_, taps_;
    std::mt19937 rng_{12345};
    int tried_ = 0;
    SimBoard sim_;
};

// The taps that bring every tile from where it stands to where a known
// answer from the level's start leaves it, when the game's replay wins with
// them; then, tile by tile, each tile the win does not need turned is left
// as it stands. One replay per tile, so it runs in slices too.
class WayBack {
public:
    WayBack(const SolveRequest& from, const BoardModel& model, const std::vector<int>& known, int limit)
        : from_(from), limit_(limit) {
        SimBoard level;
        if (known.empty() || !level.build(from.level)) return;
        std::array<int, kCells> target{};
        for (int c = 0; c < kCells; ++c) target[c] = level.flow.soilList[c]->turns();
        for (int c : known) {
            if (c < 0 || c >= kCells) return;
            target[c] = (target[c] + 1) % 6;
            if (std::find(tiles_.begin(), tiles_.end(), c) == tiles_.end()) tiles_.push_back(c);
        }
        for (int c = 0; c < kCells; ++c)
            if (std::find(tiles_.begin(), tiles_.end(), c) == tiles_.end()) tiles_.push_back(c);
        // Locked tiles stay as they are: the replay says whether they are
        // in the way.
        turnsOf_.assign(tiles_.size(), 0);
        for (std::size_t i = 0; i < tiles_.size(); ++i) {
            const TileModel& t = model.tiles[tiles_[i]];
            if (t.tappable) turnsOf_[i] = ((target[tiles_[i]] - t.start) % 6 + 6) % 6 % t.period;
        }
        started_ = true;
    }

    Step advance(const Deadline& deadline) {
        if (!started_) return Step::None;
        do {
            if (!tried_) {
                tried_ = true;
                best_ = replay();
                if (!best_) return Step::None;
                continue;
            }
            while (at_ < tiles_.size() && turnsOf_[at_] == 0) ++at_;
            if (at_ == tiles_.size()) return Step::Found;
            const int was = turnsOf_[at_];
            turnsOf_[at_] = 0;
            if (auto shorter = replay(); shorter && shorter->size() < best_->size()) best_ = std::move(shorter);
            else turnsOf_[at_] = was;
            ++at_;
        } while (!deadline.passed(1));
        return Step::Paused;
    }

    /// The way back, once found; none when the replay never wins.
    const std::optional<std::vector<int>>& taps() const { return best_; }

private:
    // The taps that turn tile tiles_[i] by turnsOf_[i], tile after tile, cut
    // where the game's replay first wins; none when it never wins within
    // the limit.
    std::optional<std::vector<int>> replay() {
        std::vector<int> taps;
        for (std::size_t i = 0; i < tiles_.size(); ++i)
            for (int k = 0; k < turnsOf_[i]; ++k) taps.push_back(tiles_[i]);
        const int won = replayOn(sim_, from_, taps, false);
        if (won < 0 || (limit_ > 0 && won > limit_)) return std::nullopt;
        taps.resize(static_cast<std::size_t>(won));
        return taps;
    }

    const SolveRequest& from_;
    const int limit_;
    std::vector<int> tiles_, turnsOf_;
    std::optional<std::vector<int>> best_;
    std::size_t at_ = 0;
    bool started_ = false, tried_ = false;
    SimBoard sim_;
};

// The tap-by-tap search for boards where lasting effects can occur: every
// state is the tiles' turns together with what the board keeps from frame to
// frame (water in end tiles, the pumps' colours), breadth first, so the first
// win is the fewest taps.
class LastingSearch {
public:
    LastingSearch(BoardFlow& flow, const BoardModel& model, int maxDepth, std::size_t stateCap)
        : flow_(flow), model_(model), maxDepth_(maxDepth), stateCap_(stateCap) {
        const auto wet = model.optimisticReach(model.sources, -1);
        for (int c = 0; c < kCells; ++c)
            if (model.tiles[c].tappable && wet[c]) tiles_.push_back(c);
        for (int c = 0; c < kCells; ++c) {
            const Soil& s = *flow.soilList[c];
            if (s.soilID == 0 && !s.isEnd && model.tiles[c].present) keeps_.push_back(c);
            if (s.hasPolution) pumps_.push_back(c);
        }
        states_.push_back({key(), -1, -1, 0});
        seen_.emplace(states_[0].key, 0);
    }

    Step advance(const Deadline& deadline) {
        while (at_ < states_.size()) {
            if (states_[at_].depth >= maxDepth_) return Step::None;
            if (const Step s = expand(); s != Step::Paused) return s;
            ++at_;
            if (deadline.passed(4)) return Step::Paused;
        }
        return Step::None;
    }

    const std::vector<int>& taps() const { return taps_; }

private:
    struct Entry {
        std::string key;
        int parent;
        int cell;
        int depth;
    };

    std::string key() const {
        std::string k;
        for (int c : tiles_) k += static_cast<char>(flow_.soilList[c]->turns() % model_.tiles[c].period);
        for (int c : keeps_) k += flow_.soilList[c]->hasWater ? '1' : '0';
        for (int c : pumps_) k += static_cast<char>('0' + flow_.soilList[c]->polutionID);
        return k;
    }

    void restore(const std::string& k) {
        std::size_t at = 0;
        for (int c : tiles_) {
            // Any turn with the same shape will do.
            Soil& s = *flow_.soilList[c];
            const int cur = s.turns() % model_.tiles[c].period;
            const int want = static_cast<unsigned char>(k[at++]);
            if (cur != want) s.turnBy(want - cur);
        }
        for (int c : keeps_) flow_.soilList[c]->hasWater = k[at++] == '1';
        for (int c : pumps_) flow_.soilList[c]->polutionID = k[at++] - '0';
        for (Soil* s : flow_.soilList)
            if (s->dirty) s->hideAllMarkers();
    }

    // One tap on every tile from state at_: Found on a win, None when the
    // state cap is reached, Paused (go on) otherwise.
    Step expand() {
        for (int c : tiles_) {
            const Entry here = states_[at_];
            restore(here.key);
            flow_.soilList[c]->turnBy(1);
            const bool won = flow_.rebuildFlow();
            std::string k = key();
            if (won) {
                taps_ = {c};
                for (int p = static_cast<int>(at_); states_[p].parent >= 0; p = states_[p].parent)
                    taps_.push_back(states_[p].cell);
                std::reverse(taps_.begin(), taps_.end());
                return Step::Found;
            }
            if (seen_.count(k)) continue;
            if (states_.size() >= stateCap_) return Step::None;
            seen_.emplace(k, static_cast<int>(states_.size()));
            states_.push_back({std::move(k), static_cast<int>(at_), c, here.depth + 1});
        }
        return Step::Paused;
    }

    BoardFlow& flow_;
    const BoardModel& model_;
    const int maxDepth_;
    const std::size_t stateCap_;
    std::vector<int> tiles_, keeps_, pumps_, taps_;
    std::vector<Entry> states_;
    std::unordered_map<std::string, int> seen_;
    std::size_t at_ = 0;
};

}  // namespace

// ---------------------------------------------------------------------------
// The solve, phase by phase: build the board and its model, search the
// orientations and order each candidate's taps, look tap by tap for a
// shorter answer where lasting effects can occur, and check the answer.

struct Solver::Work {
    enum class Phase { Start, WayBack, Orient, Order, Lasting, Verify, Done };

    SolveRequest request;
    SolveOptions options;
    Phase phase = Phase::Start;
    int limit = 0;
    int maxCost = 0;
    SimBoard sim, fresh;
    std::unique_ptr<BoardModel> model;
    std::unique_ptr<OrientationSearch> search;
    std::unique_ptr<WayBack> wayBack;
    std::unique_ptr<TapOrder> order;
    std::unique_ptr<LastingSearch> lasting;
    std::optional<std::vector<int>> found;
    std::chrono::steady_clock::duration spent{};  // solving time so far, over all slices

    bool settleDue() const { return options.settleAfter.count() > 0 && spent >= options.settleAfter; }
    // Time to settle for the answer in hand?
    bool settle() {
        if (!settleDue()) return false;
        if (!found && !triedKnown) {
            triedKnown = true;
            found = towardsKnownAnswer();
        }
        return found.has_value();
    }
    bool triedKnown = false;

    // The way back to the known answer, all at once.
    std::optional<std::vector<int>> towardsKnownAnswer() {
        WayBack way(request, *model, options.knownAnswer, limit);
        while (way.advance({}) == Step::Paused) {
        }
        return way.taps();
    }

    Work(SolveRequest r, SolveOptions o) : request(std::move(r)), options(o) {}

    // Returns the next phase.
    Phase start(SolveResult& result) {
        if (!sim.build(request.level)) return Phase::Done;
        result.loaded = true;
        result.moveLimit = PlayState::hasRotateCount ? PlayState::rotateCount : 0;
        result.timeLimit = PlayState::hasTimeRequire ? PlayState::timeRequire : 0;
        standAsAsked(sim, request);
        const bool ignoreLimit = options.ignoreMoveLimit;
        const bool noMovesLeft = !ignoreLimit && options.moveLimit <= 0 && PlayState::hasRotateCount &&
                                 PlayState::rotateCount <= 0;
        limit = options.moveLimit > 0 ? options.moveLimit : (ignoreLimit ? 0 : movesAllowed());
        maxCost = limit > 0 ? limit : options.maxTaps;

        model = std::make_unique<BoardModel>(sim.flow, request.locked);
        if (sim.flow.rebuildFlow()) {
            result.solvable = true;
            result.solvedAtStart = true;
            return Phase::Done;
        }
        if (noMovesLeft) return Phase::Done;
        search = std::make_unique<OrientationSearch>(
            sim.flow, *model, maxCost, options.nodeBudget,
            options.branchAndBound ? OrientationSearch::Mode::BranchAndBound : OrientationSearch::Mode::Deepening);
        if (!options.branchAndBound || options.knownAnswer.empty()) return Phase::Orient;
        triedKnown = true;
        wayBack = std::make_unique<WayBack>(request, *model, options.knownAnswer, limit);
        return Phase::WayBack;
    }

    // A branch and bound search cuts far more under a near answer than
    // under the move limit: it starts under the way back to the known
    // answer, which is then the answer when nothing shorter turns up.
    Phase findWayBack(const Deadline& deadline, bool& paused) {
        const Step step = wayBack->advance(deadline);
        if (step == Step::Paused) {
            paused = true;
            return Phase::WayBack;
        }
        found = wayBack->taps();
        if (found) search->tighten(static_cast<int>(found->size()) - 1);
        wayBack.reset();
        return Phase::Orient;
    }

    Phase orient(const Deadline& deadline, SolveResult& result, bool& paused) {
        if (settle()) {
            result.gaveUp = true;
            return Phase::Verify;
        }
        const auto status = search->advance(deadline);
        result.nodes = search->nodes();
        switch (status) {
            case OrientationSearch::Status::Paused: paused = true; return Phase::Orient;
            case OrientationSearch::Status::Candidate:
                order = std::make_unique<TapOrder>(request, *model, search->order(), search->turns(), limit);
                return Phase::Order;
            case OrientationSearch::Status::GaveUp: result.gaveUp = true; return lastingPhase();
            case OrientationSearch::Status::Exhausted: return lastingPhase();
        }
        return Phase::Done;
    }

    Phase orderTaps(const Deadline& deadline, bool& paused) {
        switch (order->advance(deadline)) {
            case Step::Paused: paused = true; return Phase::Order;
            case Step::Found:
                found = order->taps();
                if (!options.branchAndBound) return lastingPhase();
                // Go on for anything cheaper than this.
                order.reset();
                search->tighten(static_cast<int>(found->size()) - 1);
                return Phase::Orient;
            case Step::None: order.reset(); return Phase::Orient;
        }
        return Phase::Done;
    }

    // Where the board keeps effects from frame to frame, a cheaper answer may
    // lean on them; look tap by tap below the answer found.
    Phase lastingPhase() {
        if (model->lastingEffectSites().empty()) return Phase::Verify;
        buildFrom(fresh, request);
        PlayState::hasRotateCount = false;
        fresh.flow.rebuildFlow();
        const int depth = found ? static_cast<int>(found->size()) - 1 : maxCost;
        lasting = std::make_unique<LastingSearch>(fresh.flow, *model, depth, options.replayStateCap);
        return Phase::Lasting;
    }

    Phase lookTapByTap(const Deadline& deadline, SolveResult& result, bool& paused) {
        if (settle()) {
            result.gaveUp = true;
            return Phase::Verify;
        }
        switch (lasting->advance(deadline)) {
            case Step::Paused: paused = true; return Phase::Lasting;
            case Step::Found: found = lasting->taps(); return Phase::Verify;
            case Step::None: return Phase::Verify;
        }
        return Phase::Done;
    }

    // The answer stands only when the game's own code agrees, within the
    // limit the caller asked for.
    void verify(SolveResult& result) {
        if (!found) return;
        SimBoard check;
        const int won = replayOn(check, request, *found, options.ignoreMoveLimit || options.moveLimit > 0);
        if (won == static_cast<int>(found->size()) && (limit <= 0 || won <= limit)) {
            result.solvable = true;
            result.minTaps = won;
            result.taps = *found;
        }
    }

    // The taps the board allows from here: the moves left.
    static int movesAllowed() { return PlayState::hasRotateCount ? PlayState::rotateCount : 0; }
};

Solver::Solver(SolveRequest request, SolveOptions options)
    : work_(std::make_unique<Work>(std::move(request), options)) {}

Solver::~Solver() = default;

bool Solver::done() const { return work_->phase == Work::Phase::Done; }

bool Solver::step(const Deadline& deadline) {
    using Phase = Work::Phase;
    const PlayState::Kept kept;
    Work& w = *work_;
    bool paused = false;
    auto last = std::chrono::steady_clock::now();
    while (w.phase != Phase::Done && !paused) {
        switch (w.phase) {
            case Phase::Start: w.phase = w.start(result_); break;
            case Phase::WayBack: w.phase = w.findWayBack(deadline, paused); break;
            case Phase::Orient: w.phase = w.orient(deadline, result_, paused); break;
            case Phase::Order: w.phase = w.orderTaps(deadline, paused); break;
            case Phase::Lasting: w.phase = w.lookTapByTap(deadline, result_, paused); break;
            case Phase::Verify:
                w.verify(result_);
                w.phase = Phase::Done;
                break;
            case Phase::Done: break;
        }
        const auto now = std::chrono::steady_clock::now();
        w.spent += now - last;
        last = now;
    }
    return w.phase == Phase::Done;
}

SolveResult solve(const SolveRequest& request, const SolveOptions& options) {
    Solver solver(request, options);
    solver.step();
    return solver.result();
}

int replayTaps(const SolveRequest& from, const std::vector<int>& taps) {
    const PlayState::Kept kept;
    SimBoard sim;
    return replayOn(sim, from, taps, false);
}

}  // namespace tw::solve
