#pragma once
// The scrambler: a maker builds a level in its solved form and the game
// turns its tiles to a start worth playing, so makers build the answer and
// let the game make the puzzle.

#include <cstdint>
#include <optional>

#include "design/LevelDoc.h"

namespace tw::design {

/// A start for the solved build `solved`: its turning tiles turned back so
/// that its fewest taps lie in `lo`..`hi`, the move and time limits kept.
/// Draws from SeededRandom(`seed`); none when `tries` draws find no such
/// start (the band asks for more taps than the tiles can take, say).
/// Leaves catalogue entry 0 loaded with the last draw.
std::optional<LevelDoc> scramble(const LevelDoc& solved, int lo, int hi, std::uint64_t seed, int tries = 60);

}  // namespace tw::design
