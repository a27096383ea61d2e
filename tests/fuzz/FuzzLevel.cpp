// The level reader under arbitrary bytes: whatever passes validation (as a
// shipped copy and as a downloaded body) must build a board that takes taps
// and frames without a fault. Anything else must be refused, not crash.

#include <cstddef>
#include <cstdint>
#include <string>

#include "tools/levelcheck/LevelFile.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const std::string text(reinterpret_cast<const char*>(data), size);
    std::string why;
    if (!tw::levelcheck::loadLevelText(text, "fuzz", &why)) return 0;
    tw::levelcheck::SimBoard board;
    if (!board.build()) __builtin_trap();  // validated, so it must build
    // A few taps, spread over the board by the input's own bytes, each
    // followed by a frame, as the play screen runs them.
    board.flow.rebuildFlow();
    for (std::size_t t = 0; t < 8 && t < size; ++t) {
        auto& tile = board.flow.soilList[data[t] % board.flow.soilList.size()];
        if (tile) tile->rotate();
        board.flow.rebuildFlow();
    }
    return 0;
}
