#include "design/SeededRandom.h"

#include <gtest/gtest.h>

#include <array>

namespace tw::design {
namespace {

// The published SplitMix64 outputs for seed 0: a generated level is the
// same everywhere only if these are.
TEST(SeededRandom, GivesTheReferenceSequence) {
    SeededRandom r(0);
    EXPECT_EQ(r.next(), 0xE220A8397B1DCDAFULL);
    EXPECT_EQ(r.next(), 0x6E789E6AA1B965F4ULL);
    EXPECT_EQ(r.next(), 0x06C45D188009454FULL);
}

TEST(SeededRandom, DrawsEveryValueOfARangeAndNoOther) {
    SeededRandom r(42);
    std::array<int, 7> seen{};
    for (int k = 0; k < 7000; ++k) {
        const int v = r.below(7);
        ASSERT_GE(v, 0);
        ASSERT_LT(v, 7);
        ++seen[static_cast<std::size_t>(v)];
    }
    for (int count : seen) EXPECT_NEAR(count, 1000, 150);
    EXPECT_EQ(r.below(0), 0);
    for (int k = 0; k < 100; ++k) {
        const int v = r.between(-2, 2);
        EXPECT_TRUE(v >= -2 && v <= 2);
    }
}

}  // namespace
}  // namespace tw::design
