#include "design/Deduction.h"

#include <array>
#include <bitset>
#include <cstdint>

#include "board/Hex.h"
#include "board/SoilTemplates.h"
#include "data/LevelValidation.h"
#include "solve/BoardModel.h"
#include "solve/SimBoard.h"

namespace tw::design {

namespace {

using solve::kCells;

// What water can carry, one bit each: clean, clean straight out of a
// purifier (which washes a pump it enters), and the colours 1 to 5 of the
// pumps. A set of them is what a tile may hold in some arrangement.
using Tints = std::uint8_t;
constexpr Tints kClean = 1;
constexpr Tints kRinsed = 2;
constexpr Tints kFresh = kClean | kRinsed;
constexpr Tints kAnyTint = 0x7F;
constexpr Tints colourTint(int colour) { return static_cast<Tints>(1u << (colour + 1)); }
constexpr Tints colours(Tints t) { return t & static_cast<Tints>(~kFresh); }

// The turns a tile may still take, one bit for each number of taps from its
// start that gives a distinct shape.
using Turns = std::uint8_t;
using Domain = std::array<Turns, kCells>;

int count(unsigned bits) { return static_cast<int>(std::bitset<8>(bits).count()); }

// For each side water may enter a tile by, the sides it may leave by,
// over the turns the tile has left.
struct Openings {
    std::uint8_t open = 0;      // sides some turn opens
    std::uint8_t pass[6] = {};  // for entry e: the other sides of the turns that open e
};
using Tables = std::array<Openings, kCells>;

// Water that may enter each tile by each side, and what doors share.
struct Reach {
    Tints in[kCells][6] = {};
    Tints shared = 0;           // what the doors hand one another
    std::uint32_t entered = 0;  // the doors water may enter by their openings (bit per door)
};

// Everything the reasoning needs about the level, read once from the board
// as the game builds it.
class Deduction {
public:
    Deduction() {
        if (!sim_.build()) return;
        built_ = true;
        const solve::BoardModel model(sim_.flow);
        for (int c = 0; c < kCells; ++c) {
            const solve::TileModel& t = model.tiles[c];
            const Soil& s = *sim_.flow.soilList[c];
            present_[c] = t.present;
            initPol_[c] = s.polutionID;
            initWater_[c] = s.hasWater;
            if (!t.present) continue;
            shapes_[c] = t.period;
            for (int k = 0; k < t.period; ++k) mask_[c][k] = static_cast<std::uint8_t>(t.mask[(t.start + k) % 6]);
            start_[c] = t.start;
            if (t.tappable && t.period > 1) tappable_.push_back(c);
            if (t.door) {
                doorBit_[c] = 1u << doors_.size();
                doors_.push_back(c);
            }
            if (t.sprout) sprouts_.push_back(c);
            isSprout_[c] = t.sprout;
            if (t.source) {
                sources_.push_back(c);
                sourceTint_[c] = kClean | (s.hasPolution && s.polutionID ? colourTint(s.polutionID) : 0) |
                                 (s.hasPurifier ? kRinsed : 0);
            }
            for (unsigned in = 1; in <= kAnyTint; ++in) out_[c][in] = leaving(s, static_cast<Tints>(in));
        }
    }

    DeductionResult run();

private:
    static Tints leaving(const Soil& s, Tints in);
    Openings openingsOf(int c, Turns turns) const;
    Tables tablesOf(const Domain& d) const;
    Reach reach(const Tables& tab) const;
    bool wet(const Reach& r, int c) const;
    bool sproutsFresh(const Reach& r) const;
    bool propagate(Domain& d, int* steps) const;
    std::array<int, kCells> standing(const Domain& d) const;
    std::vector<int> openOnWater(const Domain& d) const;
    bool settled(const Domain& d);
    bool hopeless(const Domain& d);
    bool reason(Domain& d, DeductionResult& result);
    bool replay(const std::array<int, kCells>& taps);

    solve::SimBoard sim_;
    bool built_ = false;
    std::array<bool, kCells> present_{};
    std::array<bool, kCells> isSprout_{};
    std::array<int, kCells> shapes_{};
    std::array<int, kCells> start_{};
    std::uint8_t mask_[kCells][6] = {};
    std::array<std::uint32_t, kCells> doorBit_{};
    std::array<Tints, kCells> sourceTint_{};
    Tints out_[kCells][kAnyTint + 1] = {};
    std::array<int, kCells> initPol_{};
    std::array<bool, kCells> initWater_{};
    std::vector<int> tappable_, doors_, sprouts_, sources_;
};

// What a tile passes on when it holds water of the tints `in`, as the
// flow's transfer treats it: a pump fouls clean water with its colour and
// takes on the colour of fouled water, while water rinsed by a purifier
// clears it; a purifier rinses clean water and water of its colour and
// lets other colours through; the water purifier cleans every colour. A
// tile without a marker on every opening cannot pass a colour on by all of
// them, so clean water may leave it as well.
Tints Deduction::leaving(const Soil& s, Tints in) {
    const bool stains = !s.markers().empty() && s.markers().size() >= s.openingSides().size();
    const Tints dirty = colours(in);
    const Tints fresh = in & kFresh;
    const bool water = s.purifierID == kWaterPurifier;
    if (s.hasPolution && (s.hasPurifier || water)) return kAnyTint;
    Tints out = 0;
    if (s.hasPolution) {
        const Tints own = s.polutionID ? colourTint(s.polutionID) : kClean;
        if (in & kClean) out |= own;
        if (in & kRinsed) out |= kClean;
        out |= dirty;
        if (!stains) out |= kClean;
        return out;
    }
    if (s.hasPurifier) {
        if (fresh) out |= kRinsed;
        for (int colour = 1; colour <= kWaterPurifier; ++colour) {
            if (!(dirty & colourTint(colour))) continue;
            if (colour == s.purifierID || water) out |= kRinsed;
            else out |= static_cast<Tints>(colourTint(colour) | (stains ? 0 : kRinsed));
        }
        return out;
    }
    if (water) return in ? kClean : 0;
    if (fresh) out |= kClean;
    if (dirty) out |= stains ? dirty : static_cast<Tints>(dirty | kClean);
    return out;
}

Openings Deduction::openingsOf(int c, Turns turns) const {
    Openings o;
    for (int k = 0; k < shapes_[c]; ++k) {
        if (!(turns >> k & 1)) continue;
        const std::uint8_t m = mask_[c][k];
        o.open |= m;
        for (int e = 0; e < 6; ++e)
            if (m >> e & 1) o.pass[e] |= static_cast<std::uint8_t>(m & ~(1u << e));
    }
    return o;
}

Tables Deduction::tablesOf(const Domain& d) const {
    Tables tab{};
    for (int c = 0; c < kCells; ++c)
        if (present_[c]) tab[c] = openingsOf(c, d[c]);
    return tab;
}

// Where water may go over the turns left, an over-estimate of every
// arrangement's flow: a tile passes water from side e to side x when one of
// its turns opens both, and each tile may hold any tint some way in brings.
// A door hands its water to every other door, which pass it on by their own
// openings; the door water came in by faces the way it came, so it passes
// nothing on itself.
Reach Deduction::reach(const Tables& tab) const {
    Reach r;
    std::array<std::uint8_t, kCells> queued{};
    int queue[kCells * 6 + 1];
    int head = 0, tail = 0;
    constexpr int kRing = kCells * 6 + 1;
    auto emit = [&](int c, int x, Tints t) {
        const int n = neighbourAcross(c, x);
        if (n < 0 || !present_[n]) return;
        const int e = opposite(x);
        if (!(tab[n].open >> e & 1)) return;
        const Tints now = r.in[n][e] | t;
        if (now == r.in[n][e]) return;
        r.in[n][e] = now;
        if (queued[n] >> e & 1) return;
        queued[n] |= static_cast<std::uint8_t>(1u << e);
        queue[tail] = n * 6 + e;
        tail = (tail + 1) % kRing;
    };
    auto share = [&](int door, Tints t) {
        // A door holds the colour of fouled water; rinsed water is plain
        // clean water to the doors it is handed to.
        const Tints held = static_cast<Tints>(colours(t) | ((t & kFresh) ? kClean : 0));
        const std::uint32_t entered = r.entered | doorBit_[door];
        const Tints shared = r.shared | held;
        if (entered == r.entered && shared == r.shared) return;
        r.entered = entered;
        r.shared = shared;
        for (int d : doors_) {
            if (!(r.entered & ~doorBit_[d])) continue;
            const Tints t2 = out_[d][r.shared];
            for (int x = 0; x < 6; ++x)
                if (tab[d].open >> x & 1) emit(d, x, t2);
        }
    };
    for (int s : sources_)
        for (int x = 0; x < 6; ++x)
            if (tab[s].open >> x & 1) emit(s, x, sourceTint_[s]);
    while (head != tail) {
        const int state = queue[head];
        head = (head + 1) % kRing;
        const int c = state / 6, e = state % 6;
        queued[c] &= static_cast<std::uint8_t>(~(1u << e));
        const Tints t = r.in[c][e];
        const Tints o = out_[c][t];
        const std::uint8_t pass = tab[c].pass[e];
        for (int x = 0; x < 6; ++x)
            if (pass >> x & 1) emit(c, x, o);
        if (doorBit_[c]) share(c, t);
    }
    return r;
}

bool Deduction::wet(const Reach& r, int c) const {
    if (doorBit_[c] && r.entered) return true;
    for (int e = 0; e < 6; ++e)
        if (r.in[c][e]) return true;
    return false;
}

bool Deduction::sproutsFresh(const Reach& r) const {
    for (int s : sprouts_) {
        bool fresh = false;
        for (int e = 0; e < 6 && !fresh; ++e) fresh = (r.in[s][e] & kFresh) != 0;
        if (!fresh) return false;
    }
    return true;
}

// Plain deduction to a fixed point. Two rules, both true of every win:
// a sprout faces a side clean water can come in by; and a turn of a tile
// that leaves some sprout without a way for clean water is no turn of a
// win. The second rule tries only tiles every way to some sprout runs
// through (with the tile taken off the board, a sprout is cut off): any
// other tile leaves that way open, whatever its turn. False when a tile or
// a sprout has nothing left.
bool Deduction::propagate(Domain& d, int* steps) const {
    for (;;) {
        Tables tab = tablesOf(d);
        const Reach r = reach(tab);
        if (!sproutsFresh(r)) return false;
        bool changed = false;
        for (int s : sprouts_) {
            Turns keep = 0;
            for (int k = 0; k < shapes_[s]; ++k) {
                if (!(d[s] >> k & 1)) continue;
                for (int e = 0; e < 6; ++e)
                    if ((mask_[s][k] >> e & 1) && (r.in[s][e] & kFresh)) keep |= static_cast<Turns>(1u << k);
            }
            if (keep != d[s]) {
                *steps += count(d[s] & ~keep);
                d[s] = keep;
                changed = true;
            }
        }
        if (changed) continue;
        for (int c : tappable_) {
            // A sprout passes nothing on: the first rule has said all there is.
            if (count(d[c]) < 2 || !wet(r, c) || isSprout_[c]) continue;
            const Openings own = tab[c];
            tab[c] = Openings{};
            const bool needed = !sproutsFresh(reach(tab));
            tab[c] = own;
            if (!needed) continue;
            Turns keep = 0;
            for (int k = 0; k < shapes_[c]; ++k) {
                if (!(d[c] >> k & 1)) continue;
                tab[c] = openingsOf(c, static_cast<Turns>(1u << k));
                if (sproutsFresh(reach(tab))) keep |= static_cast<Turns>(1u << k);
            }
            if (keep == 0) return false;
            tab[c] = openingsOf(c, keep);
            if (keep != d[c]) {
                *steps += count(d[c] & ~keep);
                d[c] = keep;
                changed = true;
            }
        }
        if (!changed) return true;
    }
}

// Plays one arrangement (taps from the start, per cell) through the game's
// own rebuild, as if the board had stood that way from the start.
bool Deduction::replay(const std::array<int, kCells>& taps) {
    for (int c : tappable_) {
        Soil& s = *sim_.flow.soilList[c];
        const int want = (start_[c] + taps[c]) % 6;
        if (s.turns() != want) s.turnBy(want - s.turns());
    }
    for (int c = 0; c < kCells; ++c) {
        Soil& s = *sim_.flow.soilList[c];
        if (s.dirty) s.hideAllMarkers();
        s.polutionID = initPol_[c];
        if (s.soilID == 0 && !s.isEnd) s.hasWater = initWater_[c];
    }
    return sim_.flow.rebuildFlow();
}

// The turns each tile stands at when it is played: a tile with one turn
// left takes it, a tile still open stays where it starts if it may (a
// player leaves alone what need not be touched), else takes its first.
std::array<int, kCells> Deduction::standing(const Domain& d) const {
    std::array<int, kCells> taps{};
    for (int c : tappable_) {
        int k = 0;
        while (!(d[c] >> k & 1)) ++k;
        taps[c] = k;
    }
    return taps;
}

// The open tiles water may reach: those whose turn could still change the flow.
std::vector<int> Deduction::openOnWater(const Domain& d) const {
    const Reach r = reach(tablesOf(d));
    std::vector<int> open;
    for (int c : tappable_)
        if (count(d[c]) > 1 && wet(r, c)) open.push_back(c);
    return open;
}

// Whether the turns left settle the win: the board as they leave it wins
// when played through the game's own rebuild, and so it does with any one
// open tile at any other turn it has left. An open tile no turn of which
// loses is one a careful player may leave alone.
bool Deduction::settled(const Domain& d) {
    std::array<int, kCells> taps = standing(d);
    if (!replay(taps)) return false;
    for (int c : openOnWater(d)) {
        const int at = taps[c];
        for (int k = 0; k < shapes_[c]; ++k) {
            if (k == at || !(d[c] >> k & 1)) continue;
            taps[c] = k;
            if (!replay(taps)) return false;
        }
        taps[c] = at;
    }
    return true;
}

// Whether no arrangement of the turns left wins: each is played while
// there are few enough to weigh up; with more, the answer is "not known".
bool Deduction::hopeless(const Domain& d) {
    constexpr int kMostArrangements = 12;
    const std::vector<int> open = openOnWater(d);
    int arrangements = 1;
    for (int c : open) {
        arrangements *= count(d[c]);
        if (arrangements > kMostArrangements) return false;
    }
    std::array<int, kCells> taps = standing(d);
    for (;;) {
        if (replay(taps)) return false;
        std::size_t i = 0;
        for (; i < open.size(); ++i) {
            const int c = open[i];
            int k = taps[c] + 1;
            while (k < shapes_[c] && !(d[c] >> k & 1)) ++k;
            if (k < shapes_[c]) {
                taps[c] = k;
                break;
            }
            k = 0;
            while (!(d[c] >> k & 1)) ++k;
            taps[c] = k;
        }
        if (i == open.size()) return true;
    }
}

DeductionResult Deduction::run() {
    DeductionResult result;
    if (!built_) return result;
    Domain d{};
    for (int c = 0; c < kCells; ++c) d[c] = static_cast<Turns>((1u << shapes_[c]) - 1);
    // A contradiction leaves no turn to any tile: nothing wins.
    if (!reason(d, result)) d.fill(0);
    result.turnsLeft.assign(d.begin(), d.end());
    return result;
}

// Plain deduction, then guesses one at a time as long as they settle
// something. False when the turns left cannot win.
bool Deduction::reason(Domain& d, DeductionResult& result) {
    if (!propagate(d, &result.steps)) return false;
    for (;;) {
        if (settled(d)) {
            result.how = result.hypotheses ? Deduced::OneHypothesis : Deduced::Alone;
            result.decided = openOnWater(d).empty();
            return true;
        }
        // Stuck: follow one guess at a time to its end, and strike out the
        // first that leads nowhere, then reason plainly again.
        bool refuted = false;
        for (int c : openOnWater(d)) {
            for (int k = 0; k < shapes_[c] && !refuted; ++k) {
                if (!(d[c] >> k & 1)) continue;
                ++result.tried;
                Domain guess = d;
                guess[c] = static_cast<Turns>(1u << k);
                int ignored = 0;
                if (!propagate(guess, &ignored) || hopeless(guess)) {
                    d[c] &= static_cast<Turns>(~(1u << k));
                    ++result.hypotheses;
                    refuted = true;
                }
            }
            if (refuted) break;
        }
        if (!refuted) return true;
        if (!propagate(d, &result.steps)) return false;
    }
}

}  // namespace

DeductionResult deduce() {
    Deduction deduction;
    return deduction.run();
}

}  // namespace tw::design
