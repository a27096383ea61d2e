#include "design/Generator.h"

#include <algorithm>
#include <array>
#include <deque>
#include <map>
#include <set>
#include <tuple>

#include "board/Hex.h"
#include "board/SoilTemplates.h"
#include "data/LevelValidation.h"
#include "design/Endless.h"
#include "design/Islands.h"
#include "design/Limits.h"
#include "design/RuleMeasures.h"
#include "design/SeededRandom.h"
#include "solve/BoardModel.h"
#include "solve/SimBoard.h"
#include "solve/Solver.h"

namespace tw::design {

namespace {

constexpr int kSpring = 12;
constexpr int kWaterPurifier = 5;
constexpr int kColours = 4;
const char* const kName = "generated";

// A solve that runs out of nodes is a candidate too costly to prove; the
// budget is counted, not timed, so the same candidates fail everywhere.
constexpr std::uint64_t kNodeBudget = 400000;

using Sides = std::set<int>;

int across(int cell, int side) {
    const int n = neighbourAcross(cell, side);
    return n >= 0 && !isUnusedCell(n) ? n : -1;
}

int sideTo(int a, int b) {
    for (int s = 0; s < 6; ++s)
        if (across(a, s) == b) return s;
    return -1;
}

template <typename T>
const T& pick(SeededRandom& rng, const std::vector<T>& from) {
    return from[static_cast<std::size_t>(rng.below(static_cast<int>(from.size())))];
}

template <typename T>
void shuffle(SeededRandom& rng, std::vector<T>& v) {
    for (int i = static_cast<int>(v.size()) - 1; i > 0; --i)
        std::swap(v[static_cast<std::size_t>(i)], v[static_cast<std::size_t>(rng.below(i + 1))]);
}

int openMask(int tile, int turn) {
    int m = 0;
    for (int s : soilTemplates()[static_cast<std::size_t>(tile)].openings) m |= 1 << facing(s, turn);
    return m;
}

int period(int tile) { return soilTemplates()[static_cast<std::size_t>(tile)].period(); }

int bits(int m) {
    int n = 0;
    for (; m; m &= m - 1) ++n;
    return n;
}

// The tile and turn of the allowed channels whose openings are exactly
// `sides`; failing that, one that opens them all with the fewest others.
// False when no allowed channel opens them.
bool fit(const std::vector<int>& channels, const Sides& sides, SeededRandom& rng, int* tile, int* turn) {
    int want = 0;
    for (int s : sides) want |= 1 << s;
    int bestExtra = 7;
    std::vector<std::pair<int, int>> best;
    for (int t : channels)
        for (int r = 0; r < period(t); ++r) {
            const int m = openMask(t, r);
            if ((m & want) != want) continue;
            const int extra = bits(m) - bits(want);
            if (extra < bestExtra) {
                bestExtra = extra;
                best.clear();
            }
            if (extra == bestExtra) best.push_back({t, r});
        }
    if (best.empty()) return false;
    const auto& [t, r] = best.size() == 1 ? best.front() : pick(rng, best);
    *tile = t;
    *turn = r;
    return true;
}

// What one spring's water is to do: reach its sprouts, past a pump and its
// purifier, or through the doors.
struct Basin {
    int sprouts = 1;
    int trunk = 2;
    int branchLo = 1, branchHi = 3;
    int pump = 0;     // colour of the pump at the head of its trunk; 0 none
    int purify = 0;   // colour of the purifier behind the pump
    bool wrongPurifier = false;
    bool door = false;
    int behind = 1;   // tiles of trunk behind the far door
    int avoid = 0;    // colour of a polluted spring beside this water; 0 none
};

enum class Placed { Source, Sprout, Door };

// A candidate board as it grows: the tree of water (the sides each cell's
// channel must open), the fixed tiles, and which water each cell belongs to.
struct Builder {
    SeededRandom& rng;
    std::set<int> voids;
    std::map<int, std::pair<Placed, int>> placed;  // cell -> what, the side it faces
    std::map<int, Sides> sides;
    std::map<int, int> basin;
    std::set<int> open;  // bypass channels: left as they fit
    std::map<int, LevelCell> extra;  // pumps and purifiers on tree cells
    std::set<int> keep;  // dead ends left on purpose: a polluted spring's water
    std::map<int, int> feedsBypass;  // pump tiles -> the sides they open at the start, into the bypass
    std::map<int, int> heldBypass;   // pump tiles -> the one-cell bypass laid beside them
    bool apartOnly = true;           // walks never step beside another part of the tree

    bool isFree(int i) const {
        return i >= 0 && !isUnusedCell(i) && !voids.count(i) && !placed.count(i) && !sides.count(i);
    }
    std::vector<int> freeNeighbours(int i) const {
        std::vector<int> out;
        for (int s = 0; s < 6; ++s)
            if (isFree(across(i, s))) out.push_back(across(i, s));
        return out;
    }
    int sideCount(int i) const {
        const auto it = sides.find(i);
        return it == sides.end() ? 0 : static_cast<int>(it->second.size());
    }
    bool isTree(int i) const { return i >= 0 && (placed.count(i) || sides.count(i)); }
    // Whether free cell `i` touches the tree anywhere but at `from`: water
    // there would find a second way, and wins would multiply.
    bool touchesTreeBesides(int i, int from) const {
        for (int s = 0; s < 6; ++s) {
            const int n = across(i, s);
            if (n != from && isTree(n)) return true;
        }
        return false;
    }
    void link(int a, int b) {
        sides[a].insert(sideTo(a, b));
        sides[b].insert(sideTo(b, a));
    }
    // A self-avoiding walk from tree cell `start`; its cells.
    std::vector<int> walk(int start, int length, int k) {
        std::vector<int> path;
        int cur = start;
        for (int step = 0; step < length; ++step) {
            std::vector<int> options = freeNeighbours(cur);
            if (sideCount(cur) >= 4 || options.empty()) break;
            // Away from the rest of the tree, or no further: a cell beside
            // two of its tiles is a short cut the water could take. A board
            // of three waters has too little room for that, and takes the
            // first step anyway.
            std::vector<int> apart;
            for (int n : options)
                if (!touchesTreeBesides(n, cur)) apart.push_back(n);
            if (apart.empty() && (apartOnly || !path.empty())) break;
            if (!apart.empty()) options = apart;
            const int next = pick(rng, options);
            link(cur, next);
            basin[next] = k;
            path.push_back(next);
            cur = next;
        }
        return path;
    }
    // Cuts back every branch of the tree that ends in no sprout, door or
    // source: its tile would carry nothing, and a tile that may stand any
    // way in a win is one more arrangement.
    void trimDeadEnds() {
        for (bool cut = true; cut;) {
            cut = false;
            for (auto it = sides.begin(); it != sides.end(); ++it) {
                const int i = it->first;
                if (it->second.size() != 1 || placed.count(i) || extra.count(i) || keep.count(i) || open.count(i))
                    continue;
                const int n = across(i, *it->second.begin());
                if (n >= 0 && sides.count(n) && !placed.count(n)) sides[n].erase(sideTo(n, i));
                sides.erase(it);
                basin.erase(i);
                cut = true;
                break;
            }
        }
    }
    // From tree cell `cell`, entered from `from`, a step to a free cell a
    // wide bend away whose mirror across the entry is free as well: room for
    // a bypass that the tile, turned back one bend, feeds instead. (A sharp
    // bend's mirror touches the cell the water comes from, a straight has
    // none.) The cell stepped to; -1 when there is no room.
    int bendStep(int cell, int from, int k) {
        const int p = sideTo(cell, from);
        std::vector<int> options;
        for (int g : {2, 4}) {
            const int n = across(cell, (p + g) % 6), m = across(cell, (p + 6 - g) % 6);
            if (isFree(n) && isFree(m) && !touchesTreeBesides(n, cell) && !touchesTreeBesides(m, cell))
                options.push_back(n);
        }
        if (options.empty()) return -1;
        const int n = pick(rng, options);
        link(cell, n);
        basin[n] = k;
        return n;
    }
    // `bendStep`, then a walk of `length` cells in all; a plain walk where
    // there is no room for the bend. The walk turns back first to the cell
    // across `start` from `from` where it can: it touches both the bend's
    // cell and its mirror, so a bypass of one cell fits.
    std::vector<int> bendWalk(int start, int from, int length, int k) {
        const int first = bendStep(start, from, k);
        if (first < 0) return walk(start, length, k);
        std::vector<int> path = {first};
        const int back = across(start, opposite(sideTo(start, from)));
        int cur = first;
        if (length >= 2 && isFree(back)) {
            bool clearOf = true;
            for (int s = 0; s < 6; ++s) {
                const int n = across(back, s);
                clearOf = clearOf && (n == start || n == first || !isTree(n));
            }
            if (clearOf) {
                link(first, back);
                basin[back] = k;
                path.push_back(back);
                cur = back;
                // The bypass is laid at once, so that no walk takes its cell.
                const int p = sideTo(start, from), q = sideTo(start, first);
                const int m = across(start, ((2 * p - q) % 6 + 6) % 6);
                sides[m] = {sideTo(m, start)};
                link(m, back);
                basin[m] = k;
                open.insert(m);
                heldBypass[start] = m;
                // On from there not straight across: the water's two sides
                // would then open in two turns of the tile the bypass joins.
                std::vector<int> on;
                for (int n : freeNeighbours(back))
                    if (!touchesTreeBesides(n, back) && sideTo(back, n) != opposite(sideTo(back, first))) on.push_back(n);
                if (static_cast<int>(path.size()) < length && !on.empty()) {
                    const int n = pick(rng, on);
                    link(back, n);
                    basin[n] = k;
                    path.push_back(n);
                    cur = n;
                }
            }
        }
        for (int c : walk(cur, length - static_cast<int>(path.size()), k)) path.push_back(c);
        return path;
    }
    // A spring on a free cell and the first tile of its water; -1 when the
    // board has no room.
    // Clear of the rest of the tree where the board allows, and with
    // `pump`, with room for the bend and bypass a pump's tile needs: the
    // three cells across the root from the spring free.
    int placeSource(int k, bool pump = false) {
        std::vector<int> options;
        for (int i = 0; i < kCellCount; ++i)
            if (isFree(i) && freeNeighbours(i).size() >= 2) options.push_back(i);
        if (options.empty()) return -1;
        std::vector<std::pair<int, int>> roomy;
        for (int i : options) {
            if (touchesTreeBesides(i, -1)) continue;
            for (int r : freeNeighbours(i)) {
                if (touchesTreeBesides(r, i)) continue;
                const int p = sideTo(r, i);
                bool room = true;
                for (int g = 2; g <= 4 && pump; ++g) {
                    const int n = across(r, (p + g) % 6);
                    room = room && isFree(n) && !touchesTreeBesides(n, r);
                }
                if (room) roomy.push_back({i, r});
            }
        }
        int s = -1, root = -1;
        if (!roomy.empty()) {
            std::tie(s, root) = pick(rng, roomy);
        } else {
            s = pick(rng, options);
            root = pick(rng, freeNeighbours(s));
        }
        placed[s] = {Placed::Source, sideTo(s, root)};
        basin[s] = basin[root] = k;
        sides[root] = {sideTo(root, s)};
        return root;
    }
    // Open channels from tree cell `start` to one of `targets` over free
    // cells, the shortest way of two to `longest` cells; empty when none.
    // With `clear`, the way keeps clear of the rest of the tree; with
    // `firstSide` at 0 to 5, it leaves `start` by that side.
    std::vector<int> bypass(int start, const std::vector<int>& targets, int k, bool clear, int firstSide,
                            int longest = 4) {
        if (sideCount(start) >= 4) return {};
        std::map<int, int> prev;
        std::deque<std::pair<int, int>> queue;
        // The way keeps clear of the rest of the tree: a bypass cell beside
        // the purifier or a branch would let the water round the purifier
        // into it, one more way to win.
        auto treeBeside = [&](int c) {
            std::vector<int> out;
            for (int s = 0; s < 6; ++s) {
                const int n = across(c, s);
                if (n != start && isTree(n)) out.push_back(n);
            }
            return out;
        };
        std::vector<int> first = freeNeighbours(start);
        if (firstSide >= 0) {
            const int only = across(start, firstSide);
            first.assign(isFree(only) ? 1 : 0, only);
        }
        shuffle(rng, first);
        for (int n : first) {
            prev[n] = start;
            queue.push_back({n, 1});
        }
        while (!queue.empty()) {
            const auto [c, d] = queue.front();
            queue.pop_front();
            std::vector<int> ends;
            if (clear) {
                const std::vector<int> beside = treeBeside(c);
                if (beside.size() == 1)
                    for (int t : targets)
                        if (t == beside.front() && sideCount(t) < 4) ends.push_back(t);
                if (!beside.empty() && ends.empty()) continue;
            } else {
                for (int t : targets)
                    if (sideTo(c, t) >= 0 && sideCount(t) < 4) ends.push_back(t);
            }
            if (!ends.empty() && d >= (clear ? 1 : 2)) {
                std::vector<int> path = {c};
                while (prev[path.back()] != start) path.push_back(prev[path.back()]);
                std::reverse(path.begin(), path.end());
                int from = start;
                for (int p : path) {
                    link(from, p);
                    from = p;
                }
                link(from, pick(rng, ends));
                for (int p : path) {
                    basin[p] = k;
                    open.insert(p);
                }
                return path;
            }
            if (d < longest) {
                std::vector<int> next = freeNeighbours(c);
                shuffle(rng, next);
                for (int n : next)
                    if (!prev.count(n)) {
                        prev[n] = c;
                        queue.push_back({n, d + 1});
                    }
            }
        }
        return {};
    }
};

std::set<int> outlineVoids(SeededRandom& rng, Outline outline) {
    std::vector<int> live;
    for (int i = 0; i < kCellCount; ++i)
        if (!isUnusedCell(i)) live.push_back(i);
    if (outline == Outline::Varied) {
        const Outline kinds[] = {Outline::Full, Outline::Trimmed, Outline::Trimmed, Outline::Holes};
        outline = kinds[rng.below(4)];
    }
    std::set<int> voids;
    if (outline == Outline::Full) return voids;
    if (outline == Outline::Window) {
        const int c0 = rng.between(0, kColumns - 3), r0 = rng.between(0, kRows - 4);
        for (int i : live)
            if (!(getJ(i) >= c0 && getJ(i) < c0 + 3 && getI(i) >= r0 && getI(i) < r0 + 4)) voids.insert(i);
        return voids;
    }
    std::vector<int> rim, inner;
    for (int i : live) {
        int edges = 0;
        for (int s = 0; s < 6; ++s) edges += across(i, s) < 0 ? 1 : 0;
        (edges >= 2 ? rim : inner).push_back(i);
    }
    shuffle(rng, rim);
    const int n = rng.between(2, 6);
    for (int k = 0; k < n; ++k) voids.insert(rim[static_cast<std::size_t>(k)]);
    if (outline == Outline::Holes) voids.insert(pick(rng, inner));
    return voids;
}

// Draws `count` different pump colours.
std::vector<int> colours(SeededRandom& rng) {
    std::vector<int> c = {1, 2, 3, 4};
    shuffle(rng, c);
    return c;
}

// The waters of a level: one basin a spring, the pumps on the first ones,
// the doors on the last, the sprouts dealt round.
std::vector<Basin> basinsOf(const LevelSpec& spec, const std::vector<int>& colour) {
    const int pumps = std::min(spec.pumps, kColours - (spec.pollutedSpring ? 1 : 0));
    const int count = std::max({1, spec.springs, pumps});
    std::vector<Basin> basins(static_cast<std::size_t>(count));
    const int perBasin = std::max(2, spec.waterTiles / count);
    for (int k = 0; k < count; ++k) {
        Basin& b = basins[static_cast<std::size_t>(k)];
        b.sprouts = 0;
        b.trunk = std::max(1, perBasin / 3);
        b.branchLo = 1;
        b.branchHi = std::max(1, perBasin / 2);
    }
    for (int s = 0; s < std::max(spec.sprouts, count); ++s) ++basins[static_cast<std::size_t>(s % count)].sprouts;
    // The doors take the last water, polluted or not; the pumps the first.
    Basin& last = basins.back();
    if (spec.doors) last.door = true;
    int next = 0;
    if (spec.doors && spec.pollutedDoors && pumps > 0) {
        last.pump = colour[static_cast<std::size_t>(next++)];
        last.behind = 2;
    }
    for (int k = 0; next < pumps && k < count; ++k) {
        Basin& b = basins[static_cast<std::size_t>(k)];
        if (b.pump) continue;
        b.pump = colour[static_cast<std::size_t>(next++)];
    }
    int waterPurifiers = spec.waterPurifier ? 2 : 0;
    for (Basin& b : basins) {
        if (!b.pump) continue;
        // The purifier's tile and one past it, where the bypass comes back.
        b.trunk = std::max(b.trunk, 2);
        b.purify = waterPurifiers-- > 0 ? kWaterPurifier : b.pump;
        b.wrongPurifier = spec.wrongPurifiers && !b.door;
    }
    if (spec.pollutedSpring) {
        // Beside a clean water if there is one: its sprouts are the ones to keep it from.
        Basin* clean = &basins.back();
        for (Basin& b : basins)
            if (!b.pump) clean = &b;
        clean->avoid = colour[static_cast<std::size_t>(kColours - 1)];
    }
    return basins;
}

LevelCell cellOf(int soilID, int rotation) {
    LevelCell c;
    c.soilID = soilID;
    c.rotation = rotation;
    return c;
}

// One candidate: the tree of water grown from its springs, fitted with
// tiles, decoys and stones beside it and its tiles turned away. None when
// the board got too crowded for the plan.
std::optional<LevelDoc> buildCandidate(const LevelSpec& spec, const std::vector<int>& channels, SeededRandom& rng,
                                       int goalTaps, int goalTiles) {
    const std::vector<int> colour = colours(rng);
    const std::vector<Basin> basins = basinsOf(spec, colour);
    Builder b{rng, outlineVoids(rng, spec.outline), {}, {}, {}, {}, {}, {}, {}, {}, basins.size() <= 2};
    std::set<int> polluted;
    for (int k = 0; k < static_cast<int>(basins.size()); ++k) {
        const Basin& plan = basins[static_cast<std::size_t>(k)];
        const int root = b.placeSource(k, plan.pump && !plan.door);
        if (root < 0) return std::nullopt;
        if (plan.pump || plan.avoid) polluted.insert(k);
        if (plan.pump && !plan.door) {
            b.extra[root].hasPolution = true;
            b.extra[root].polutionID = plan.pump;
        }
        const int spring = across(root, *b.sides[root].begin());
        const std::vector<int> trunk =
            plan.pump && !plan.door ? b.bendWalk(root, spring, plan.trunk, k) : b.walk(root, plan.trunk, k);
        if (trunk.empty()) return std::nullopt;
        std::vector<int> attach = {root};
        attach.insert(attach.end(), trunk.begin(), trunk.end());
        // Where the purifier goes and where the bypass round it starts.
        std::pair<int, int> guard{-1, -1};
        if (plan.pump && !plan.door) {
            guard = {root, trunk[0]};
            attach = trunk;
        }
        if (plan.door) {
            // The trunk ends in a door; the sprouts lie behind the other door,
            // which no tile of the water so far touches.
            const int end = attach.back();
            if (plan.pump) {
                b.extra[trunk[0]].hasPolution = true;
                b.extra[trunk[0]].polutionID = plan.pump;
            }
            const std::vector<int> near = b.freeNeighbours(end);
            if (near.empty()) return std::nullopt;
            const int d1 = pick(rng, near);
            b.link(end, d1);
            std::vector<int> far;
            for (int i = 0; i < kCellCount; ++i) {
                if (!b.isFree(i) || b.freeNeighbours(i).size() < 2) continue;
                bool alone = true;
                for (int s = 0; s < 6; ++s) alone = alone && !b.sides.count(across(i, s)) && !b.placed.count(across(i, s));
                if (alone) far.push_back(i);
            }
            if (far.empty()) return std::nullopt;
            const int d2 = pick(rng, far);
            const int first = pick(rng, b.freeNeighbours(d2));
            b.link(d2, first);
            b.basin[d1] = b.basin[d2] = b.basin[first] = k;
            b.placed[d1] = {Placed::Door, sideTo(d1, end)};
            b.placed[d2] = {Placed::Door, sideTo(d2, first)};
            b.sides.erase(d1);
            b.sides.erase(d2);
            const std::vector<int> behind =
                plan.pump ? b.bendWalk(first, d2, plan.behind + 1, k) : b.walk(first, plan.behind, k);
            attach = {first};
            attach.insert(attach.end(), behind.begin(), behind.end());
            if (plan.pump) {
                if (behind.empty()) return std::nullopt;
                guard = {first, behind[0]};
                attach = behind;
            }
        }
        if (guard.first >= 0) {
            b.extra[guard.second].hasPurifier = true;
            b.extra[guard.second].purifierID = plan.purify;
        }
        if (guard.first >= 0) {
            // The tempting way round the purifier, to the water beyond it,
            // laid before the branches so that they keep clear of it.
            std::vector<int> targets;
            for (int c : attach)
                if (c != guard.second && !b.placed.count(c)) targets.push_back(c);
            // The bypass leaves the pump's tile by the side its bend opens
            // when turned back from the trunk: at the start the pump feeds
            // the bypass, and the one turn that wins takes it off. The
            // bypass itself stays as it is in every win, so it adds no
            // arrangement and asks no guess.
            // A small board seldom has room for that: there any way round
            // will do, and the pump's tile opens it too.
            const Sides& pumpSides = b.sides[guard.first];
            const int q = sideTo(guard.first, guard.second);
            const int p = *pumpSides.begin() == q ? *pumpSides.rbegin() : *pumpSides.begin();
            const int mirror = ((2 * p - q) % 6 + 6) % 6;
            std::vector<int> way;
            if (b.heldBypass.count(guard.first)) way = {b.heldBypass[guard.first]};
            else if (pumpSides.size() == 2 && (q - p + 6) % 6 != 3) way = b.bypass(guard.first, targets, k, true, mirror, 6);
            if (!way.empty()) {
                b.sides[guard.first].erase(mirror);
                b.feedsBypass[guard.first] = (1 << p) | (1 << mirror);
            } else if (spec.outline == Outline::Window) {
                way = b.bypass(guard.first, targets, k, false, -1);
            }
            if (way.empty()) return std::nullopt;
            if (plan.wrongPurifier) {
                // A colour no pump of the level has: one that cleans another
                // pump's water would open a second way to win.
                std::vector<int> others;
                for (int c = 1; c <= kColours; ++c) {
                    bool used = false;
                    for (const Basin& other : basins) used = used || other.pump == c;
                    if (!used) others.push_back(c);
                }
                if (others.empty())
                    for (int c = 1; c <= kColours; ++c)
                        if (c != plan.pump) others.push_back(c);
                const int at = pick(rng, way);
                b.extra[at].hasPurifier = true;
                b.extra[at].purifierID = pick(rng, others);
            }
        }
        for (int s = 0; s < plan.sprouts; ++s) {
            // The first branch leaves from the end of the trunk, so that the
            // whole trunk carries water (past a pump's bypass, too).
            // Where a walk finds no room, another cell of the water tries.
            std::vector<int> starts = attach;
            shuffle(rng, starts);
            if (s == 0) starts.insert(starts.begin(), attach.back());
            const int length = rng.between(plan.branchLo, plan.branchHi);
            int start = -1;
            std::vector<int> path;
            for (int c : starts) {
                if (b.sideCount(c) >= 4 || b.freeNeighbours(c).empty()) continue;
                path = b.walk(c, length, k);
                if (path.empty()) continue;
                start = c;
                break;
            }
            if (path.empty()) return std::nullopt;
            // The tip becomes the sprout, facing the cell before it.
            const int tip = path.back();
            const int before = path.size() > 1 ? path[path.size() - 2] : start;
            b.sides.erase(tip);
            b.placed[tip] = {Placed::Sprout, sideTo(tip, before)};
            attach.insert(attach.end(), path.begin(), path.end() - 1);
        }
        if (plan.avoid) {
            const int proot = b.placeSource(k);
            if (proot < 0) return std::nullopt;
            b.extra[proot].hasPolution = true;
            b.extra[proot].polutionID = plan.avoid;
            for (int c : b.walk(proot, rng.between(1, 2), k)) b.keep.insert(c);
            b.keep.insert(proot);
        }
    }
    b.trimDeadEnds();

    LevelDoc doc;
    std::map<int, int> target;  // tree cell -> the turn that wins
    for (const auto& [i, opened] : b.sides) {
        if (b.placed.count(i)) continue;
        if (opened.size() > 4) return std::nullopt;
        Sides want = opened;
        if (want.size() == 1) {
            // A dead end of the tree: any channel through it will do.
            std::vector<int> others;
            for (int s = 0; s < 6; ++s)
                if (!want.count(s)) others.push_back(s);
            want.insert(pick(rng, others));
        }
        int tile = 0, turn = 0;
        if (!fit(channels, want, rng, &tile, &turn)) return std::nullopt;
        // Where a bypass joins, the sides the water needs without it must
        // open in one turn only, or the tile could stand two ways in a win.
        if (!b.open.count(i)) {
            int need = 0;
            for (int s : want)
                if (!b.open.count(across(i, s))) need |= 1 << s;
            int ways = 0;
            for (int r = 0; r < period(tile); ++r) ways += (openMask(tile, r) & need) == need ? 1 : 0;
            if (ways > 1) return std::nullopt;
        }
        doc.cells[static_cast<std::size_t>(i)] = cellOf(tile, turn);
        target[i] = turn;
    }
    for (const auto& [i, what] : b.placed) {
        LevelCell& c = doc.cells[static_cast<std::size_t>(i)];
        switch (what.first) {
            case Placed::Source:
                // Every source is drawn as a spring, so players tell it from a sprout.
                c = cellOf(kSpring, what.second);
                c.hasWater = true;
                break;
            case Placed::Sprout:
                c = cellOf(kEndTemplate, what.second);
                c.isEnd = true;
                target[i] = what.second;
                break;
            case Placed::Door:
                c = cellOf(kDoorTemplate, what.second);
                target[i] = what.second;
                break;
        }
    }
    for (const auto& [i, e] : b.extra) {
        LevelCell& c = doc.cells[static_cast<std::size_t>(i)];
        if (e.hasPolution) {
            c.hasPolution = true;
            c.polutionID = e.polutionID;
        }
        if (e.hasPurifier) {
            c.hasPurifier = true;
            c.purifierID = e.purifierID;
        }
    }

    // Decoys beside the water, where they tempt; stones and empty cells
    // further off. A decoy never joins a polluted water to another.
    const int decoys = spec.decoys >= 0 ? spec.decoys : 25 + 10 * spec.section;
    int stones = spec.stones;
    std::vector<int> order;
    for (int i = 0; i < kCellCount; ++i)
        if (!isUnusedCell(i) && doc.cells[static_cast<std::size_t>(i)].soilID == 0 && !b.placed.count(i) &&
            !b.voids.count(i))
            order.push_back(i);
    shuffle(rng, order);
    // The tree cell each decoy hangs from. A decoy beside two tree cells, or
    // joined through other decoys to a second one, could complete another
    // way for the water; one that hangs from one cell only ever leads
    // nowhere, however it is turned.
    std::map<int, std::set<int>> anchor;
    for (int i : order) {
        std::set<int> near, anchors;
        for (int s = 0; s < 6; ++s) {
            const int n = across(i, s);
            const auto it = b.basin.find(n);
            if (it != b.basin.end()) near.insert(it->second);
            if (b.isTree(n)) anchors.insert(n);
            const auto d = anchor.find(n);
            if (d != anchor.end()) anchors.insert(d->second.begin(), d->second.end());
        }
        bool joinsPolluted = false;
        for (int k : near) joinsPolluted = joinsPolluted || polluted.count(k);
        LevelCell& c = doc.cells[static_cast<std::size_t>(i)];
        if (near.size() > 1 && joinsPolluted) {
            c = cellOf(kStoneTemplate, 0);
        } else if (anchors.size() == 1 && rng.below(100) < decoys) {
            // Two draws, one statement each: the order of a call's
            // arguments differs between compilers, and so would the level.
            const int tile = pick(rng, channels);
            c = cellOf(tile, rng.below(6));
            b.basin[i] = *near.begin();
            anchor[i] = anchors;
        } else if (stones > 0 && rng.chance(1, 4)) {
            c = cellOf(kStoneTemplate, 0);
            --stones;
        }
    }

    // Turn tree tiles away from their places until the taps that bring
    // them back add up to the goal. The bypass stays open, and a pump's
    // tile starts turned into it, however many taps that is.
    std::map<int, int> taps;
    for (const auto& [i, mask] : b.feedsBypass) {
        const int tile = doc.cells[static_cast<std::size_t>(i)].soilID;
        for (int r = 0; r < period(tile); ++r)
            if (openMask(tile, r) == mask) taps[i] = ((target[i] - r) % 6 + 6) % 6;
        if (!taps.count(i)) return std::nullopt;
    }
    std::vector<int> movable;
    for (const auto& [i, turn] : target)
        if (period(doc.cells[static_cast<std::size_t>(i)].soilID) > 1 && !b.open.count(i) && !taps.count(i))
            movable.push_back(i);
    shuffle(rng, movable);
    int goal = goalTaps;
    for (const auto& [i, n] : taps) goal -= n;
    const int chosen = std::max(taps.empty() ? 1 : 0,
                                std::min({goalTiles - static_cast<int>(taps.size()), goal, static_cast<int>(movable.size())}));
    if (movable.empty() && taps.empty()) return std::nullopt;
    // One tap a tile, and a second for some: a tile turned four or five
    // taps away is labour, not a puzzle.
    std::vector<int> room;
    for (int k = 0; k < chosen; ++k) {
        const int i = movable[static_cast<std::size_t>(k)];
        taps[i] = 1;
        if (period(doc.cells[static_cast<std::size_t>(i)].soilID) > 2) room.push_back(i);
    }
    shuffle(rng, room);
    for (int k = 0; k < static_cast<int>(room.size()) && k < goal - chosen; ++k) ++taps[room[static_cast<std::size_t>(k)]];
    for (const auto& [i, n] : taps) doc.cells[static_cast<std::size_t>(i)].rotation = ((target[i] - n) % 6 + 6) % 6;
    return doc;
}

// Empties every tile no water can ever reach; false when a sprout is among
// them. Leaves the level loaded.
bool clearIslands(LevelDoc& doc) {
    loadLevel(doc, kName);
    solve::SimBoard sim;
    if (!sim.build()) return false;
    const solve::BoardModel model(sim.flow);
    const auto wet = model.optimisticReach(model.sources, -1);
    bool changed = false;
    for (int c = 0; c < kCellCount; ++c) {
        if (!model.tiles[static_cast<std::size_t>(c)].present || wet[static_cast<std::size_t>(c)]) continue;
        if (model.tiles[static_cast<std::size_t>(c)].sprout) return false;
        doc.cells[static_cast<std::size_t>(c)] = LevelCell{};
        changed = true;
    }
    if (changed) loadLevel(doc, kName);
    // The over-estimate lets water through a tile by two turns at once; the
    // exact search finds the rest (a decoy that only such water reaches).
    const std::vector<int> dry = islands();
    for (int c : dry) {
        if (doc.cells[static_cast<std::size_t>(c)].isEnd) return false;
        doc.cells[static_cast<std::size_t>(c)] = LevelCell{};
    }
    if (!dry.empty()) loadLevel(doc, kName);
    return true;
}

std::vector<int> channelsOf(const LevelSpec& spec) {
    std::vector<int> out;
    for (int t = 2; t <= 11; ++t)
        if (spec.tiles.empty() || std::find(spec.tiles.begin(), spec.tiles.end(), t) != spec.tiles.end())
            out.push_back(t);
    return out;
}

bool inBand(int v, int lo, int hi) { return v >= lo && v <= hi; }

}  // namespace

LevelSpec sectionSpec(int section) {
    LevelSpec spec;
    spec.section = std::max(1, std::min(4, section));
    switch (spec.section) {
        case 1:
            spec.springs = 2;
            spec.sprouts = 2;
            spec.waterTiles = 8;
            spec.pumps = 1;
            spec.tapsLo = 4;
            spec.tapsHi = 14;
            break;
        case 2:
            spec.springs = 2;
            spec.sprouts = 3;
            spec.waterTiles = 10;
            spec.pumps = 2;
            spec.wrongPurifiers = true;
            spec.tapsLo = 7;
            spec.tapsHi = 18;
            break;
        case 3:
            spec.springs = 2;
            spec.sprouts = 3;
            spec.waterTiles = 10;
            spec.pumps = 1;
            spec.doors = true;
            spec.tapsLo = 8;
            spec.tapsHi = 20;
            break;
        default:
            spec.springs = 2;
            spec.sprouts = 2;
            spec.waterTiles = 10;
            spec.pumps = 2;
            spec.waterPurifier = true;
            spec.tapsLo = 8;
            spec.tapsHi = 24;
            break;
    }
    return spec;
}

const std::vector<std::string>& levelKinds() {
    // A link names a kind by its place here, so new kinds go at the end.
    static const std::vector<std::string> kinds = [] {
        std::vector<std::string> k = {"first-taps",    "channels",      "moves-tutorial",
                                      "time-tutorial", "pump-tutorial", "doors-tutorial",
                                      "water-purifier-tutorial", "practice", "section", "combined"};
        for (int d = 0; d < kDifficultyCount; ++d) k.push_back(endlessKind(d));
        return k;
    }();
    return kinds;
}

void askForInsight(LevelSpec& spec) {
    spec.maxArrangements = 1;
    spec.noSearch = true;
    spec.noLabour = true;
}

std::optional<LevelSpec> kindSpec(const std::string& kind, int section) {
    // An endless puzzle is its difficulty and seed alone: any section gives it.
    for (int d = 0; d < kDifficultyCount; ++d)
        if (kind == endlessKind(d)) return endlessSpec(d);
    LevelSpec spec = sectionSpec(section);
    // A tutorial's small board: the rule it teaches and little else.
    auto tutorial = [&](LimitKind limit) {
        LevelSpec t;
        t.section = spec.section;
        t.outline = Outline::Window;
        t.springs = 1;
        t.sprouts = 1;
        t.waterTiles = 4;
        t.stones = 0;
        t.decoys = 20;
        t.limit = limit;
        t.tapsLo = 2;
        t.tapsHi = 6;
        t.turnHi = 4;
        return t;
    };
    if (kind == "section") return spec;
    if (kind == "first-taps") {
        LevelSpec t = tutorial(LimitKind::None);
        t.outline = Outline::Full;
        t.waterTiles = 3;
        t.decoys = 0;
        t.tapsLo = 1;
        t.tapsHi = 3;
        t.turnHi = 3;
        return t;
    }
    if (kind == "channels") {
        LevelSpec t = sectionSpec(1);
        t.pumps = 0;
        t.tapsLo = 3;
        t.tapsHi = 12;
        return t;
    }
    if (kind == "moves-tutorial" || kind == "time-tutorial") {
        LevelSpec t = tutorial(kind == "moves-tutorial" ? LimitKind::Moves : LimitKind::Time);
        t.sprouts = 2;
        t.tapsLo = 3;
        t.tapsHi = 5;
        t.slack = 25;  // generous: the limit is new
        return t;
    }
    if (kind == "pump-tutorial") {
        LevelSpec t = tutorial(LimitKind::None);
        t.pumps = 1;
        t.startsBroken = true;
        return t;
    }
    if (kind == "doors-tutorial") {
        LevelSpec t = tutorial(LimitKind::None);
        t.outline = Outline::Trimmed;
        t.doors = true;
        return t;
    }
    if (kind == "water-purifier-tutorial") {
        LevelSpec t = tutorial(LimitKind::None);
        t.outline = Outline::Trimmed;
        t.springs = 2;
        t.sprouts = 2;
        // Each pump's trunk needs two tiles past the spring: the purifier's
        // and one the bypass round it can rejoin.
        t.waterTiles = 8;
        t.pumps = 2;
        t.waterPurifier = true;
        t.tapsLo = 3;
        t.tapsHi = 10;
        t.turnHi = 8;
        return t;
    }
    if (kind == "practice") {
        // The section's own rule alone.
        spec.wrongPurifiers = spec.section == 2;
        spec.pumps = spec.section == 3 ? 0 : spec.pumps;
        spec.tapsHi = spec.tapsLo + 6;
        return spec;
    }
    if (kind == "combined") {
        spec.springs = 3;
        spec.sprouts = 3;
        spec.waterTiles = 12;
        spec.pumps = spec.section >= 2 ? 2 : 1;
        spec.wrongPurifiers = spec.section >= 2;
        spec.waterPurifier = spec.section >= 4;
        spec.doors = spec.section >= 3;
        return spec;
    }
    return std::nullopt;
}

std::optional<Generated> generate(const LevelSpec& spec, std::uint64_t seed) {
    // The solver's boards set the play flags afresh; a game that makes a
    // level while a board is in play keeps its own.
    const PlayState::Kept kept;
    SeededRandom rng(seed ^ (static_cast<std::uint64_t>(spec.section) << 56));
    const std::vector<int> channels = channelsOf(spec);
    if (channels.empty()) return std::nullopt;
    const bool pumps = spec.pumps > 0;
    const bool waterPurifier = spec.waterPurifier && spec.pumps >= 2;
    for (int tries = 1; tries <= spec.maxTries; ++tries) {
        // The scramble aims at the low end of the bands: the solver often
        // finds a way a little shorter or longer than the taps turned away.
        const int lowest = std::max(spec.tapsLo, spec.turnLo);
        const int goalTaps = rng.between(lowest, std::min(spec.tapsHi, lowest + 3));
        // Enough tiles that most take one tap or two.
        const int fewestTiles = std::min(std::max(spec.turnLo, goalTaps / 2 + 1), std::min(spec.turnHi, goalTaps));
        const int goalTiles = rng.between(fewestTiles, std::min(spec.turnHi, goalTaps));
        auto built = buildCandidate(spec, channels, rng, goalTaps, goalTiles);
        if (!built) continue;
        LevelDoc doc = *built;
        if (!clearIslands(doc)) continue;

        // The cheap tests first: the board as it is built.
        {
            solve::SimBoard sim;
            if (!sim.build()) continue;
            const solve::BoardModel model(sim.flow);
            if (!model.unreachableSprouts().empty() || !model.lastingEffectSites().empty()) continue;
            PlayState::hasRotateCount = false;
            if (sim.flow.rebuildFlow()) continue;
            if (spec.startsBroken) {
                bool reached = false;
                for (const Soil* t : sim.flow.soilList) reached = reached || (t->isEnd && t->hasWater);
                if (!reached) continue;
            }
        }
        // The fewest taps, with no limit yet.
        solve::SolveOptions whole;
        whole.ignoreMoveLimit = true;
        whole.nodeBudget = kNodeBudget;
        const solve::SolveResult answer = solve::solve(solve::SolveRequest{}, whole);
        if (!answer.solvable || answer.gaveUp) continue;
        const int n = answer.minTaps;
        const int turned = static_cast<int>(std::set<int>(answer.taps.begin(), answer.taps.end()).size());
        if (!inBand(n, spec.tapsLo, spec.tapsHi) || !inBand(turned, spec.turnLo, spec.turnHi)) continue;

        // The limit: a move limit leaves room to turn back one tap too many
        // of any tile the answer turns, and is still felt.
        int need = 1;
        {
            solve::SimBoard sim;
            sim.build();
            const solve::BoardModel model(sim.flow);
            for (int c : answer.taps) need = std::max(need, model.tiles[static_cast<std::size_t>(c)].period);
        }
        const int margin = maxMoveMargin(n);
        if (spec.limit == LimitKind::Moves) {
            if (need > margin) continue;
            const int slack = spec.slack >= 0 ? std::max(need, std::min(margin, spec.slack)) : rng.between(need, margin);
            doc.turn = n + slack;
        } else if (spec.limit == LimitKind::Time) {
            doc.time = minTimeLimit(n) + (spec.slack >= 0 ? spec.slack : rng.between(5, 25));
        }
        const int budget = doc.turn > 0 ? doc.turn : n + margin;

        // Proven within its own limit, the answer replayed through the game's flow.
        loadLevel(doc, kName);
        solve::SolveOptions limited;
        limited.nodeBudget = kNodeBudget;
        const solve::SolveResult proof = solve::solve(solve::SolveRequest{}, limited);
        if (!proof.solvable || proof.gaveUp || proof.minTaps != n) continue;
        if (solve::replayTaps(solve::SolveRequest{}, proof.taps) < 0) continue;

        if (spec.noLabour && n >= 2 * turned) continue;

        GradeOptions options;
        options.budget = budget;
        GradeFilter filter;
        filter.maxArrangements = spec.maxArrangements;
        filter.noSearch = spec.noSearch;
        filter.lossLo = spec.lossLo;
        filter.lossHi = spec.lossHi;
        // Every rule it carries must matter. Each measure solves the level
        // again, some several times, so it waits for the cheap figures.
        filter.alsoNeeded = [&] {
            if (pumps && !pollutionMatters(doc, kName)) return false;
            if (waterPurifier && !waterPurifierMatters(doc, kName, budget)) return false;
            if (spec.doors && !doorsNeeded(doc, kName, budget)) return false;
            loadLevel(doc, kName);
            return !(spec.doors && spec.pollutedDoors && !pollutedWaterThroughDoors(answer.taps));
        };
        std::optional<Grade> g = gradeWithin(options, filter);
        if (!g || !g->solvable || !inBand(g->insight, spec.insightLo, spec.insightHi)) continue;
        return Generated{doc, std::move(*g), tries};
    }
    return std::nullopt;
}

std::uint64_t levelHash(const LevelDoc& level) {
    std::uint64_t h = 0xcbf29ce484222325ULL;
    for (const char ch : levelText(level)) {
        h ^= static_cast<std::uint8_t>(ch);
        h *= 0x100000001b3ULL;
    }
    return h;
}

std::string hashText(std::uint64_t hash) {
    static const char digits[] = "0123456789abcdef";
    std::string text(16, '0');
    for (int k = 15; k >= 0; --k, hash >>= 4) text[static_cast<std::size_t>(k)] = digits[hash & 15];
    return text;
}

}  // namespace tw::design
