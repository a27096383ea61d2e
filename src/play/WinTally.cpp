/*
 * Words a win's tap count, the first matching case deciding: an unknown fewest, then a hint, then
 * whether the fewest was reached.
 */
#include "play/WinTally.h"

namespace tw {

std::string tapsText(int taps, int fewest, bool hinted) {
    std::string said = std::to_string(taps) + (taps == 1 ? " tap" : " taps");
    if (fewest < 0) return said;
    if (hinted) return said + " with a hint \u2014 the fewest is " + std::to_string(fewest);
    if (taps <= fewest) return said + " \u2014 the fewest possible";
    return said + " \u2014 can you do it in " + std::to_string(fewest) + "?";
}

}  // namespace tw
