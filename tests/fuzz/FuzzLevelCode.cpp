// The link code reader under arbitrary bytes: a code it takes must be the
// one the writer gives for that level (each level has exactly one code) and
// must build a board that takes taps and frames. Anything else must be
// refused with a reason, not crash, and not read past the length cap. The
// input is read twice: as a code, and as a code's bytes sealed with a true
// checksum, which a fuzzer would seldom find itself, so that the layout
// reader behind the checksum meets arbitrary payloads too.

#include <cstddef>
#include <cstdint>
#include <string>

#include "design/LevelCode.h"
#include "solve/SimBoard.h"

namespace {

void readCode(const std::string& code, const std::uint8_t* data, std::size_t size) {
    std::string why;
    const auto decoded = tw::design::decodeLevel(code, &why);
    if (!decoded) {
        if (why.empty()) __builtin_trap();  // every refusal says why
        return;
    }
    const std::string again = decoded->generated ? tw::design::encodeGenerated(*decoded->generated)
                                                 : tw::design::encodeLevel(decoded->level);
    if (again != code) __builtin_trap();
    if (!tw::design::loadLevel(decoded->level, "fuzz")) __builtin_trap();  // validated, so it must load
    tw::solve::SimBoard board;
    if (!board.build()) __builtin_trap();
    board.flow.rebuildFlow();
    for (std::size_t t = 0; t < 8 && t < size; ++t) {
        auto& tile = board.flow.soilList[data[t] % board.flow.soilList.size()];
        if (tile) tile->rotate();
        board.flow.rebuildFlow();
    }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    readCode(std::string(reinterpret_cast<const char*>(data), size), data, size);
    if (size <= tw::design::kMaxCodeLength * 3 / 4) readCode(tw::design::sealLevelCode({data, data + size}), data, size);
    return 0;
}
