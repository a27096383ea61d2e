#include "design/Endless.h"

namespace tw::design {

namespace {

// One difficulty: the section whose rules and decoys it starts from, what
// it changes on that board, the rules it adds and its bands.
struct Difficulty {
    const char* name;
    const char* title;
    int section;
    int springs, sprouts, waterTiles;  // 0: the section's own
    Outline outline;
    bool pollutedDoors, wrongPurifiers, pollutedSpring;
    LimitKind limit;
    int tapsLo, tapsHi;
    int insightLo, insightHi;
};

// The insight bands climb and overlap a little, each where the generator's
// levels of those rules really fall (one arrangement and no search put
// them all between 49 and 89): easy takes the gentler two thirds of the
// one-pump boards, expert the top half of the hardest ones. Every rule of
// the game has its place, but not all on one board: doors with a pump
// before them and the water purifiers together grow one candidate in tens
// of thousands, and a board of three waters with doors and the water
// purifiers took 210 ms at the median and 1.6 s at worst to find in
// expert's band. So expert plays the water purifiers on two waters, and
// the doors are hard's.
constexpr Difficulty kDifficulties[kDifficultyCount] = {
    // One pump, on a board with a few rim cells left empty.
    {"easy", "Easy", 1, 0, 0, 0, Outline::Trimmed, false, false, false, LimitKind::None, 4, 10, 0, 64},
    // Two colours, and a purifier of the wrong one on each bypass.
    {"medium", "Medium", 2, 0, 0, 0, Outline::Varied, false, false, false, LimitKind::None, 7, 14, 60, 76},
    // One water, carried polluted through the doors to its purifier, against the clock.
    {"hard", "Hard", 3, 1, 2, 8, Outline::Full, true, false, false, LimitKind::Time, 8, 16, 70, 84},
    // Two colours cleaned by the water purifiers, wrong purifiers, a
    // polluted spring and a move limit.
    {"expert", "Expert", 4, 0, 0, 0, Outline::Varied, false, true, true, LimitKind::Moves, 10, 20, 80, 100},
};

// Seeds endlessLevel tries before it gives up. Each seed has the
// generator's full count of candidates, so the next seed is seldom needed.
constexpr int kEndlessSeeds = 8;

bool isDifficulty(int d) { return d >= 0 && d < kDifficultyCount; }

}  // namespace

const char* difficultyName(int difficulty) {
    return isDifficulty(difficulty) ? kDifficulties[difficulty].name : "";
}

const char* difficultyTitle(int difficulty) {
    return isDifficulty(difficulty) ? kDifficulties[difficulty].title : "";
}

std::string endlessKind(int difficulty) {
    return isDifficulty(difficulty) ? std::string("endless-") + kDifficulties[difficulty].name : "";
}

LevelSpec endlessSpec(int difficulty) {
    const Difficulty& d = kDifficulties[isDifficulty(difficulty) ? difficulty : 0];
    LevelSpec spec = sectionSpec(d.section);
    if (d.springs > 0) spec.springs = d.springs;
    if (d.sprouts > 0) spec.sprouts = d.sprouts;
    if (d.waterTiles > 0) spec.waterTiles = d.waterTiles;
    spec.outline = d.outline;
    spec.pollutedDoors = d.pollutedDoors;
    spec.wrongPurifiers = spec.wrongPurifiers || d.wrongPurifiers;
    spec.pollutedSpring = d.pollutedSpring;
    spec.limit = d.limit;
    spec.tapsLo = d.tapsLo;
    spec.tapsHi = d.tapsHi;
    spec.insightLo = d.insightLo;
    spec.insightHi = d.insightHi;
    askForInsight(spec);
    return spec;
}

std::optional<Generated> endlessLevel(int difficulty, std::uint64_t seed, std::uint64_t* usedSeed) {
    if (!isDifficulty(difficulty)) return std::nullopt;
    const LevelSpec spec = endlessSpec(difficulty);
    for (int k = 0; k < kEndlessSeeds; ++k, ++seed)
        if (auto made = generate(spec, seed)) {
            if (usedSeed) *usedSeed = seed;
            return made;
        }
    return std::nullopt;
}

}  // namespace tw::design
