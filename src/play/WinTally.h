#pragma once
// A win as the player made it, and the words the completion dialog says of
// it: the parts every way of playing shares, whatever keeps the win.

#include <cstdint>
#include <string>

namespace tw {

struct WinTally {
    int taps = 0;
    int fewest = -1;  // the level's fewest taps; -1 while unknown, or when the solver found none
    bool hinted = false;
    std::int64_t at = 0;  // when it was won, seconds since 1970 (UTC)

    bool fewestKnown() const { return fewest >= 0; }
    /// Won in the fewest taps without a hint.
    bool star() const { return fewestKnown() && !hinted && taps <= fewest; }
};

/// The completion dialog's taps line: "9 taps — the fewest possible",
/// "12 taps — can you do it in 9?", "12 taps with a hint — the fewest is
/// 9", or the taps alone while the fewest is unknown (`fewest` -1).
std::string tapsText(int taps, int fewest, bool hinted);

}  // namespace tw
