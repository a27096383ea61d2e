/*
 * Writes log lines to stderr, searches kept ones by substring and draws random integers.
 */
#include "platform/Services.h"

#include <cstdio>

namespace tw {

void StderrLog::line(const std::string& text) {
    std::fputs(text.c_str(), stderr);
    std::fputc('\n', stderr);
}

bool MemoryLog::contains(const std::string& needle) const {
    for (auto& l : lines)
        if (l.find(needle) != std::string::npos) return true;
    return false;
}

int MersenneRandom::range(int lo, int hi) {
    // The distribution below includes both ends and needs lo <= hi - 1, so an empty range returns
    // lo without a draw.
    if (hi <= lo) return lo;
    return std::uniform_int_distribution<int>(lo, hi - 1)(engine_);
}

}  // namespace tw
