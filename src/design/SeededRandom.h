#pragma once
// The generator's random source: a seed gives the same numbers on every
// platform and build, the desktop's and the web page's alike. The standard
// library's engines are fixed but its distributions are not, so every draw
// is made here from 64-bit integers (SplitMix64), with no floating point.

#include <cstdint>

namespace tw::design {

class SeededRandom {
public:
    explicit SeededRandom(std::uint64_t seed) : state_(seed) {}

    /// The next 64 random bits.
    std::uint64_t next() {
        std::uint64_t z = (state_ += 0x9E3779B97F4A7C15ULL);
        z = (z ^ (z >> 30)) * 0xBF58476D1CE4E5B9ULL;
        z = (z ^ (z >> 27)) * 0x94D049BB133111EBULL;
        return z ^ (z >> 31);
    }

    /// A uniform integer in [0, n); 0 when n < 1. Draws that would favour
    /// the low numbers are thrown away, so every value is equally likely.
    int below(int n) {
        if (n < 1) return 0;
        const std::uint64_t range = static_cast<std::uint64_t>(n);
        const std::uint64_t limit = UINT64_MAX - UINT64_MAX % range;
        std::uint64_t v = next();
        while (v >= limit) v = next();
        return static_cast<int>(v % range);
    }

    /// A uniform integer in [lo, hi]; lo when hi < lo.
    int between(int lo, int hi) { return hi < lo ? lo : lo + below(hi - lo + 1); }

    /// True with probability num / den.
    bool chance(int num, int den) { return below(den) < num; }

private:
    std::uint64_t state_;
};

}  // namespace tw::design
