#pragma once
// The room a level's limit may leave over its fewest taps. The linter holds
// shipped levels to these and the generator sets its limits by them.

namespace tw::design {

/// The move limit margin allowed above the fewest taps: six taps at least,
/// so that a limit can allow one turn too many of any tile, and half the
/// fewest on a long level, so that the limit is still felt.
inline int maxMoveMargin(int minTaps) { return minTaps / 2 > 6 ? minTaps / 2 : 6; }

/// The shortest time limit allowed, in seconds: two a tap and ten to look.
inline int minTimeLimit(int minTaps) { return 2 * minTaps + 10; }

}  // namespace tw::design
