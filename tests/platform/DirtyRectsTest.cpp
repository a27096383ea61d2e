// Which parts of a frame are redrawn: the rectangles changed copies mark.

#include <gtest/gtest.h>

#include "platform/DirtyRects.h"

namespace tw {
namespace {

TEST(DirtyRectsTest, OverlapsMergeAndLargeOrManyChangesTakeTheWhole) {
    DirtyRects d(PixelRect{0, 0, 100, 100});
    d.add({10, 10, 10, 10});
    d.add({15, 15, 10, 10});  // overlaps the first: one rectangle holds both
    d.add({60, 60, 5, 5});
    d.add({-5, 90, 10, 20});  // cut to the bounds
    EXPECT_FALSE(d.whole());
    EXPECT_EQ(d.rects(), (std::vector<PixelRect>{{10, 10, 15, 15}, {60, 60, 5, 5}, {0, 90, 5, 10}}));

    // A turned copy reaching into a rectangle pulls in all it covers, and
    // with it the other rectangle it now overlaps.
    EXPECT_TRUE(d.takeWholly({20, 20, 45, 45}, {20, 20, 45, 45}));
    EXPECT_EQ(d.rects(), (std::vector<PixelRect>{{0, 90, 5, 10}, {10, 10, 55, 55}}));
    EXPECT_FALSE(d.takeWholly({20, 20, 10, 10}, {20, 20, 10, 10}));  // already inside
    EXPECT_FALSE(d.takeWholly({80, 10, 5, 5}, {80, 10, 5, 5}));      // clear of all
    // Only where it has ink does a copy need drawing; drawn there, it is
    // drawn whole, transparent margin and all.
    EXPECT_FALSE(d.takeWholly({70, 70, 5, 5}, {50, 50, 30, 30}));
    EXPECT_TRUE(d.takeWholly({60, 60, 4, 4}, {58, 58, 14, 14}));
    EXPECT_EQ(d.rects().back(), (PixelRect{10, 10, 62, 62}));

    DirtyRects big(PixelRect{0, 0, 100, 100});
    big.add({0, 0, 80, 80});
    EXPECT_TRUE(big.whole());
    DirtyRects many(PixelRect{0, 0, 100, 100});
    for (int i = 0; i < 50; ++i) many.add({(i % 10) * 10, (i / 10) * 10, 2, 2});
    EXPECT_TRUE(many.whole());
}

TEST(DirtyRectsTest, TurnedBoundsHoldTheTurnedPicture) {
    EXPECT_EQ(turnedBounds(50, 50, 20, 10, 0, 0), (PixelRect{40, 45, 20, 10}));
    EXPECT_EQ(turnedBounds(50, 50, 20, 10, 90, 1), (PixelRect{44, 39, 12, 22}));
    // A square turned by 45 degrees spans its diagonal.
    const PixelRect r = turnedBounds(0, 0, 10, 10, 45, 0);
    EXPECT_EQ(r.w, 16);
    EXPECT_EQ(r.x, -8);
}

}  // namespace
}  // namespace tw
