#pragma once
// The level generator: grows a level from a seed as water would run, proves
// it with the solver, grades it and keeps the first candidate in the target
// band. The same seed and specification give the same level on every
// platform and build; every draw comes from SeededRandom and no decision
// uses floating point.

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "design/Grade.h"
#include "design/LevelDoc.h"

namespace tw::design {

enum class LimitKind { None, Moves, Time };

/// The board's outline: which cells are left empty to shape it.
enum class Outline {
    Full,     // every cell may hold a tile
    Trimmed,  // two to six cells of the rim left empty
    Holes,    // trimmed, and one inner cell empty
    Window,   // a small board of three columns and four rows
    Varied,   // one of Full, Trimmed and Holes, drawn from the seed
};

/// What to make: the rules a level uses, the size of its board and how hard
/// it should be.
struct LevelSpec {
    int section = 1;  // 1 to 4: sets the share of decoys beside the water

    // The board.
    int springs = 1;        // clean water sources (at least one a pump needs)
    int sprouts = 1;
    int waterTiles = 6;     // tiles the tree of water holds, about
    int stones = 2;         // filler stones at most (more only where they part two waters)
    int decoys = -1;        // share of free cells beside the water that get a decoy, in percent; -1 by section
    Outline outline = Outline::Varied;
    /// Channel templates the tree and the decoys may use; empty: every one.
    std::vector<int> tiles;

    // The rules.
    int pumps = 0;                // pumps, each on its own spring's trunk, each its own colour
    bool wrongPurifiers = false;  // a purifier of another colour on the bypass round a pump's purifier
    bool waterPurifier = false;   // two pumps' water cleaned by water purifiers (needs two pumps)
    bool pollutedSpring = false;  // a polluted spring whose water must be kept off the sprouts
    bool doors = false;           // a trunk carried across the board by doors
    bool pollutedDoors = false;   // the doors carry a pump's water to a purifier behind them
    LimitKind limit = LimitKind::None;
    /// Moves over the fewest (or seconds over the least allowed); -1 drawn.
    int slack = -1;

    // The puzzle.
    int tapsLo = 1, tapsHi = 60;      // fewest taps
    int turnLo = 1, turnHi = 35;      // tiles the answer turns
    int insightLo = 0, insightHi = 100;
    bool startsBroken = false;  // water already reaches a sprout at the start, but the level is not won
    int maxArrangements = 0;    // at most this many winning arrangements of the water's tiles; 0: any
    bool noSearch = false;      // deduction settles it alone or one hypothesis at a time
    int lossLo = 0, lossHi = 100;  // the local-fix player's loss rate, per cent of its plays
    bool noLabour = false;      // fewest taps below twice the tiles to turn
    int maxTries = 3000;        // candidates before giving up
};

/// Asks `spec` for a puzzle that needs insight, as the shipped set, the
/// daily level and endless play do: one winning arrangement to find,
/// found without guessing, and no taps that are only work.
void askForInsight(LevelSpec& spec);

/// The typical specification of a level of `section` (1 to 4), past its
/// tutorials: the rules the section introduces, on a full-sized board.
LevelSpec sectionSpec(int section);

/// The kinds of level a section is made of, by name: "first-taps" (a spring,
/// one to three tiles and a sprout), "channels" (decoys beside the water, no
/// pumps), "moves-tutorial", "time-tutorial", "pump-tutorial",
/// "doors-tutorial", "water-purifier-tutorial" (small boards that start
/// broken and need exactly their rule, one or two sprouts, no limit but
/// their own), "practice" (the section's own rule alone), "section" (the
/// section's rules on a full board, sectionSpec) and "combined" (every rule
/// of the game so far together); then the endless difficulties,
/// "endless-easy" to "endless-expert" (endlessSpec, whatever the section).
/// None for a name not in the list.
std::optional<LevelSpec> kindSpec(const std::string& kind, int section);

/// The names kindSpec knows, in the order a section meets them, the endless
/// difficulties last.
const std::vector<std::string>& levelKinds();

struct Generated {
    LevelDoc level;
    Grade grade;
    int tries = 0;  // candidates built, this one included
};

/// Makes a level to `spec` from `seed`: the first candidate that is proven
/// (solvable within its limit, the answer replayed through the game's own
/// flow), carries no lasting effect and no island, whose every rule
/// matters, and whose figures fall in the spec's bands. None when
/// spec.maxTries candidates give none. Leaves catalogue entry 0 loaded with
/// the level made (or with the last candidate) and the play flags as they were.
std::optional<Generated> generate(const LevelSpec& spec, std::uint64_t seed);

/// FNV-1a 64 of the level's document text: names a level in tests, on every
/// platform alike.
std::uint64_t levelHash(const LevelDoc& level);

/// A level hash as the golden list writes it: 16 lowercase hex digits.
std::string hashText(std::uint64_t hash);

}  // namespace tw::design
