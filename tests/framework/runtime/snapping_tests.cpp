// The snap rule as a table of drags: screen borders through the four blocks around the
// screen, side by side with another window and then aligned, the 8-pixel limit, the
// window's own entry, table order and capacity.
#include <gtest/gtest.h>

#include "framework/runtime/snap_rule.h"

namespace {

using platform::Rect;

constexpr int W = 1280, H = 1000;
constexpr Rect other{300, 100, 500, 300};  // another framework window
constexpr Rect elsewhere{900, 600, 1000, 700};  // where the dragged window was before

SnapTable table_with(std::initializer_list<Rect> windows) {
  SnapTable t;
  AddScreenBlocks(t, W, H);
  for (const Rect& r : windows) t.add(r);
  return t;
}

struct SnapCase {
  const char* what;
  Rect current;
  Rect proposed;
  Rect expected;
};

class SnapRule : public ::testing::TestWithParam<SnapCase> {};

TEST_P(SnapRule, MovesTheProposedRectangle) {
  const SnapCase& c = GetParam();
  const SnapTable t = table_with({other, c.current});
  Rect r = c.proposed;
  SnapRectToTable(t, c.current, r);
  EXPECT_EQ(r, c.expected) << c.what;
}

INSTANTIATE_TEST_SUITE_P(
    Drags, SnapRule,
    ::testing::Values(
        SnapCase{"left edge 5 right of the screen's border", elsewhere, {5, 400, 105, 500}, {0, 400, 100, 500}},
        SnapCase{"left edge 7 left of the border", elsewhere, {-7, 400, 93, 500}, {0, 400, 100, 500}},
        SnapCase{"left edge exactly 8 away", elsewhere, {8, 400, 108, 500}, {8, 400, 108, 500}},
        SnapCase{"top edge 3 below the screen's top", elsewhere, {600, 3, 700, 103}, {600, 0, 700, 100}},
        SnapCase{"right edge 4 short of the screen's right", elsewhere, {1176, 400, 1276, 500}, {1180, 400, 1280, 500}},
        SnapCase{"bottom edge 6 past the bottom", elsewhere, {600, 906, 700, 1006}, {600, 900, 700, 1000}},
        SnapCase{"bottom edge exactly 8 short", elsewhere, {600, 892, 700, 992}, {600, 892, 700, 992}},
        SnapCase{"near a corner: both directions", elsewhere, {2, 5, 102, 105}, {0, 0, 100, 100}},
        SnapCase{"overlapping the right of a window by 3: side by side, tops aligned", elsewhere,
                 {497, 104, 597, 204}, {500, 100, 600, 200}},
        SnapCase{"overlapping its left by 2: side by side, bottoms aligned", elsewhere,
                 {202, 195, 302, 305}, {200, 190, 300, 300}},
        SnapCase{"side by side, tops 8 apart: not aligned", elsewhere, {497, 108, 597, 208}, {500, 108, 600, 208}},
        SnapCase{"a gap of 3: side by side, spans judged as proposed so no alignment", elsewhere,
                 {503, 104, 603, 204}, {500, 104, 600, 204}},
        SnapCase{"overlapping its bottom by 2: below it, lefts aligned", elsewhere,
                 {304, 298, 404, 398}, {300, 300, 400, 400}},
        SnapCase{"overlapping its top by 3: above it, rights aligned", elsewhere,
                 {395, 53, 495, 103}, {400, 50, 500, 100}},
        SnapCase{"exactly 8 beside it", elsewhere, {508, 150, 608, 250}, {508, 150, 608, 250}},
        SnapCase{"far from everything", elsewhere, {700, 400, 800, 500}, {700, 400, 800, 500}},
        SnapCase{"its own entry is skipped (a flat window nudged down)", Rect{600, 400, 700, 404},
                 {603, 402, 703, 406}, {603, 402, 703, 406}}));

TEST(SnapRule, FirstEntryInTableOrderWins) {
  // Two windows whose right edges are both within reach: the earlier entry decides.
  SnapTable t = table_with({{100, 300, 400, 500}, {100, 300, 403, 500}});
  Rect r{398, 350, 498, 450};
  SnapRectToTable(t, elsewhere, r);
  EXPECT_EQ(r, (Rect{400, 350, 500, 450}));
}

TEST(SnapRule, DistancesAreTakenFromTheRectangleAsProposed) {
  // The left block moves it 5 to the left, after which it would overlap the window
  // above horizontally and sit 3 below it; as proposed it did not overlap, so it stays.
  SnapTable t = table_with({{-20, 150, 2, 200}});
  Rect r{5, 203, 105, 303};
  SnapRectToTable(t, elsewhere, r);
  EXPECT_EQ(r, (Rect{0, 203, 100, 303}));
}

TEST(SnapTableRecords, ScreenBlocksAndCapacity) {
  SnapTable t;
  AddScreenBlocks(t, W, H);
  ASSERT_EQ(t.count, 4);
  const Rect blocks[4] = {{-1000, 0, 0, H}, {0, -1000, W, 0}, {W, 0, W + 1000, H}, {0, H, W, H + 1000}};
  for (int i = 0; i < 4; ++i) {
    EXPECT_EQ((Rect{t.left[i], t.top[i], t.right[i], t.bottom[i]}), blocks[i]) << "block " << i;
  }
  for (int i = 0; i < kvr_snap_capacity; ++i) t.add({i, i, i + 10, i + 10});
  EXPECT_EQ(t.count, kvr_snap_capacity);
  EXPECT_EQ(t.left[kvr_snap_capacity - 1], kvr_snap_capacity - 5);
}

}  // namespace
