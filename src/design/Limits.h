#pragma once
// The limits a level may set against its fewest taps: the linter holds the
// shipped levels to them, the difficulty model gives its players the
// loosest move limit, and the generator sets its limits within them.

namespace tw::design {

/// The move limit margin accepted above the fewest taps. Six taps at least,
/// so that a limit can allow one turn too many of any tile.
inline int maxMoveMargin(int minTaps) { return minTaps / 2 > 6 ? minTaps / 2 : 6; }

/// The shortest time limit accepted, in seconds.
inline int minTimeLimit(int minTaps) { return 2 * minTaps + 10; }

}  // namespace tw::design
