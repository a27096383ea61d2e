#pragma once
// Endless play: a new generated puzzle each time, at one of four
// difficulties, each a band of the insight score and a set of rules. A
// puzzle is its difficulty and its seed, so it can be shared as a link and
// made again anywhere.

#include <cstdint>
#include <optional>
#include <string>

#include "design/Generator.h"

namespace tw::design {

inline constexpr int kDifficultyCount = 4;

/// "easy", "medium", "hard", "expert" for 0..3; "" otherwise.
const char* difficultyName(int difficulty);
/// The name the player reads: "Easy", "Medium", "Hard", "Expert".
const char* difficultyTitle(int difficulty);

/// The generator kind of a difficulty ("endless-easy", ...): kindSpec
/// knows it, so a link carries an endless puzzle as its kind and seed.
std::string endlessKind(int difficulty);

/// The specification of `difficulty` (0..3; easy for any other): its
/// rules, its board and its band of the insight score.
LevelSpec endlessSpec(int difficulty);

/// An endless puzzle of `difficulty`, made from `seed` or, when that seed
/// gives none, from the seeds after it in turn (eight seeds in all):
/// exactly generate(endlessSpec(difficulty), *usedSeed), so the link names
/// that seed. None for a difficulty outside 0..3 or when no seed gives
/// one. Leaves catalogue entry 0 loaded with it, as generate does.
std::optional<Generated> endlessLevel(int difficulty, std::uint64_t seed, std::uint64_t* usedSeed);

}  // namespace tw::design
