#include "design/Islands.h"

#include <array>
#include <cstdint>

#include "board/Hex.h"
#include "solve/BoardModel.h"
#include "solve/SimBoard.h"

namespace tw::design {

namespace {

using solve::kCells;
using Cells = std::uint64_t;

constexpr Cells bit(int c) { return Cells{1} << c; }

// Water reaches a tile exactly when a chain of tiles leads to it from a
// source, each tile turned one way that opens the side water comes in by
// and the side it leaves by, no tile twice (a tile has one turn at a time;
// the chain back from a wet tile to its source never needs one twice). A
// door is entered only by the side its one opening faces, so it passes
// nothing on itself; every other door then holds water and passes it on by
// its own opening. One jump through the doors is enough: after it every
// door holds water. The search walks such chains depth first, turning each
// tile as it goes, and gives up on a chain as soon as nothing it has not
// yet watered lies ahead of it.
class IslandSearch {
public:
    explicit IslandSearch(const solve::BoardModel& model) : model_(model) {
        for (int c = 0; c < kCells; ++c) {
            const solve::TileModel& t = model.tiles[c];
            if (!t.present) continue;
            for (int k = 0; k < t.period; ++k) opens_[c] |= static_cast<std::uint8_t>(t.mask[(t.start + k) % 6]);
        }
        // Tiles no over-estimate reaches need no chain to prove them dry.
        const solve::CellSet hopeful = model.optimisticReach(model.sources, -1);
        for (int c = 0; c < kCells; ++c)
            if (model.tiles[c].present && hopeful[c]) open_ |= bit(c);
    }

    std::vector<int> run() {
        for (int s : model_.sources) water(s);
        for (int s : model_.sources)
            for (int x = 0; x < 6; ++x)
                if (model_.tiles[s].mask[model_.tiles[s].start] >> x & 1) step(s, x, bit(s), false);
        std::vector<int> out;
        for (int c = 0; c < kCells; ++c)
            if (model_.tiles[c].present && !(watered_ & bit(c))) out.push_back(c);
        return out;
    }

private:
    void water(int c) {
        watered_ |= bit(c);
        open_ &= ~bit(c);
    }

    void step(int c, int x, Cells chain, bool jumped) {
        const int n = neighbourAcross(c, x);
        if (n < 0 || (chain & bit(n)) || !model_.tiles[n].present) return;
        const int e = opposite(x);
        if (!(opens_[n] >> e & 1)) return;
        enter(n, e, chain | bit(n), jumped);
    }

    void enter(int c, int e, Cells chain, bool jumped) {
        if (!open_ || !hope(c, e, chain, jumped)) return;
        const solve::TileModel& t = model_.tiles[c];
        water(c);
        if (t.door) {
            if (jumped) return;
            for (int d : model_.doors) water(d);
            for (int d : model_.doors) {
                if (chain & bit(d)) continue;
                for (int x = 0; x < 6; ++x)
                    if (opens_[d] >> x & 1) step(d, x, chain | bit(d), true);
            }
            return;
        }
        for (int k = 0; k < t.period; ++k) {
            const int m = t.mask[(t.start + k) % 6];
            if (!(m >> e & 1)) continue;
            for (int x = 0; x < 6; ++x)
                if (x != e && (m >> x & 1)) step(c, x, chain, jumped);
        }
    }

    // Whether any tile not yet watered lies ahead of a chain that has just
    // come into c by side e, over tiles off the chain turned as needed one
    // by one: an over-estimate, so a chain is never given up too soon.
    bool hope(int c, int e, Cells chain, bool jumped) const {
        std::array<std::uint8_t, kCells> seen{};
        int queue[kCells * 6];
        int tail = 0;
        bool doors = jumped;
        seen[c] = static_cast<std::uint8_t>(1u << e);
        queue[tail++] = c * 6 + e;
        for (int head = 0; head < tail; ++head) {
            const int at = queue[head] / 6, in = queue[head] % 6;
            if (open_ & bit(at)) return true;
            const solve::TileModel& t = model_.tiles[at];
            auto leave = [&](int from, int x) {
                const int n = neighbourAcross(from, x);
                if (n < 0 || (chain & bit(n)) || !model_.tiles[n].present) return;
                const int back = opposite(x);
                if (!(opens_[n] >> back & 1) || (seen[n] >> back & 1)) return;
                seen[n] |= static_cast<std::uint8_t>(1u << back);
                queue[tail++] = n * 6 + back;
            };
            if (t.door) {
                if (doors) continue;
                doors = true;
                for (int d : model_.doors) {
                    if (d == at || (chain & bit(d))) continue;
                    if (open_ & bit(d)) return true;
                    for (int x = 0; x < 6; ++x)
                        if (opens_[d] >> x & 1) leave(d, x);
                }
                continue;
            }
            for (int x = 0; x < 6; ++x)
                if (x != in && t.pair[in][x] < solve::kInf) leave(at, x);
        }
        return false;
    }

    const solve::BoardModel& model_;
    std::array<std::uint8_t, kCells> opens_{};
    Cells watered_ = 0;
    Cells open_ = 0;  // tiles an over-estimate reaches that no chain has watered yet
};

}  // namespace

std::vector<int> islands() {
    solve::SimBoard sim;
    if (!sim.build()) return {};
    const solve::BoardModel model(sim.flow);
    return IslandSearch(model).run();
}

}  // namespace tw::design
