// Smoothing within surfaces: hand-made frames that show the rule, and random frames
// against the pixel-by-pixel literal form, whole and split into row blocks, for both
// vector builds.
#include <gtest/gtest.h>

#include <algorithm>
#include <random>
#include <vector>

#include "literal_stereo.h"
#include "stereo/column_filter.h"
#include "stereo/surface_filter.h"
#include "vector_isas.h"

namespace {

// One pass over rows [0, split) and [split, height) as two calls.
std::vector<uint16_t> smooth(const std::vector<uint16_t>& disparity, const std::vector<uint8_t>& left,
                             int width, int height, int split, stereo::VectorIsa isa) {
  // Rounds the width up to a whole number of column lanes: if there were 16 lanes, a width of 17
  // would give 32 columns.
  const int columns = (width + stereo::kColumnLanes - 1) / stereo::kColumnLanes * stereo::kColumnLanes;
  stereo::SurfaceFrame frame;
  frame.take_size(width, height, columns);
  frame.take_picture(left.data(), width, 0, height);
  frame.take_disparities(disparity.data(), width, 0, width);
  // A one-row frame with a split of 1 leaves the second call the empty range [1, 1), so the filter
  // has to accept a block without rows.
  split = std::min(split, height);
  // Both calls get the same input and output planes. Rows next to the split need neighbours from
  // the other block, and these must still be the unsmoothed values, or the result would depend on
  // where the split lies.
  stereo::smooth_surface_rows(frame, frame.first.data(), frame.second.data(), 0, split, isa);
  stereo::smooth_surface_rows(frame, frame.first.data(), frame.second.data(), split, height, isa);
  std::vector<uint16_t> result(width * height);
  // Copies width values from the start of each row and leaves the padding columns behind, so the
  // result has the same tight layout as the expected vectors.
  for (int y = 0; y < height; ++y)
    std::copy_n(frame.second.begin() + frame.at(0, y), width, result.begin() + y * width);
  return result;
}

// Both pictures and the expected result are stored row by row without padding, width * height
// values each.
struct SurfaceCase {
  const char* name;
  int width, height;
  std::vector<uint16_t> disparity;
  std::vector<uint8_t> left;
  std::vector<uint16_t> expected;
};

// The expected values follow from a window reaching two pixels each way, clipped at the frame's
// border. Neighbours differing by up to 3 in disparity are averaged here and those 4 apart are
// not; a grey difference of 20 is accepted and one of 50 is not.
TEST(SurfaceFilter, PixelsTakeTheRoundedMeanOfTheirOwnSurface) {
  const std::vector<uint8_t> flat8(8, 90);
  const std::vector<uint8_t> textured{0, 250, 10, 240, 20, 230, 30, 220, 40, 210, 50, 200};
  // In the ramp, column 3 averages 10, 10, 10, 12, 12 to 10.8, which rounds to 11, while column 2
  // has a single 12 in reach and stays at 10.4, so 10. In the single-column case row 1 sees 20,
  // 20, 23, 23, and 21.5 rounds up to 22. In the 2 x 2 case 65533 and 65534 average to 65533.5 and
  // give 65534, though their sum no longer fits 16 bits.
  const std::vector<SurfaceCase> cases{
      {"a flat surface keeps its disparity over any texture", 12, 1,
       std::vector<uint16_t>(12, 17), textured, std::vector<uint16_t>(12, 17)},
      {"a step on one grey level becomes a ramp", 8, 1,
       {10, 10, 10, 10, 12, 12, 12, 12}, flat8, {10, 10, 10, 11, 11, 12, 12, 12}},
      {"a depth edge beyond the disparity step stays", 8, 1,
       {10, 10, 10, 10, 14, 14, 14, 14}, flat8, {10, 10, 10, 10, 14, 14, 14, 14}},
      {"a small step at a grey edge stays", 8, 1,
       {10, 10, 10, 10, 12, 12, 12, 12}, {50, 50, 50, 50, 100, 100, 100, 100},
       {10, 10, 10, 10, 12, 12, 12, 12}},
      {"a grey change within the grey step does not part surfaces", 8, 1,
       {10, 10, 10, 10, 12, 12, 12, 12}, {50, 50, 50, 50, 70, 70, 70, 70},
       {10, 10, 10, 11, 11, 12, 12, 12}},
      {"halves round up, also at the top of the disparity range", 2, 2,
       {7, 8, 65533, 65534}, {90, 90, 90, 90}, {8, 8, 65534, 65534}},
      {"rows above and below count as much as the row itself", 1, 5,
       {20, 20, 23, 23, 23}, std::vector<uint8_t>(5, 90), {21, 22, 22, 22, 23}},
  };
  for (const SurfaceCase& c : cases) {
    // The literal form is held to the same hand-made values, as the random test below relies on it
    // as its reference.
    EXPECT_EQ(literal::smooth_pixel_by_pixel(c.disparity, c.left, c.width, c.height), c.expected)
        << c.name << " (literal form)";
    // A split of 1 puts the first row in a block of its own, so in the single-column case its mean
    // of 21 needs the 20 and the 23 from the second block.
    for (stereo::VectorIsa isa : runnable_vector_isas())
      EXPECT_EQ(smooth(c.disparity, c.left, c.width, c.height, 1, isa), c.expected)
          << c.name << " (" << stereo::vector_isa_name(isa) << ")";
  }
}

TEST(SurfaceFilter, RandomFramesMatchThePixelByPixelForm) {
  // The fixed seed repeats the same frames on each run with the same standard library, so a trial
  // number in a failure message can be found again.
  std::mt19937 random(23);
  struct Size {
    int width, height;
  };
  // Widths from a single pixel to 45 and heights from 1 to 40 include frames smaller than the
  // window.
  const Size sizes[] = {{1, 1}, {3, 2}, {16, 5}, {17, 7}, {45, 40}};
  std::uniform_int_distribution<int> grey(0, 255), coin(0, 3), small(-3, 3), jump(-9, 9);
  for (int trial = 0; trial < 12; ++trial)
    for (const Size& size : sizes) {
      // Rows of gentle slopes and jumps, near the top of the range in some trials; a picture
      // of blocks whose steps are sometimes beyond the grey step and sometimes not.
      const int base = trial % 3 == 2 ? 65400 : 60;
      std::vector<uint16_t> disparity(size.width * size.height);
      std::vector<uint8_t> left(disparity.size());
      for (int y = 0; y < size.height; ++y) {
        int d = base + jump(random), level = grey(random);
        for (int x = 0; x < size.width; ++x) {
          // One pixel in four draws a jump of up to 9, three in sixteen a small step of up to 3,
          // and the rest keep the value. The clamp gives 0 to 190 for base 60 and 65340 to 65530
          // for base 65400, so the cast to 16 bits loses nothing.
          d = std::clamp(d + (coin(random) == 0 ? jump(random) : coin(random) == 0 ? small(random) : 0),
                         base - 60, std::min(base + 130, 65534));
          // Grey changes at every fourth column, by up to 18 or, one time in four, by up to 72,
          // which falls on both sides of the grey step.
          if (x % 4 == 0) level = std::clamp(level + jump(random) * (coin(random) == 0 ? 8 : 2), 0, 255);
          disparity[y * size.width + x] = static_cast<uint16_t>(d);
          left[y * size.width + x] = static_cast<uint8_t>(level);
        }
      }
      const std::vector<uint16_t> expected =
          literal::smooth_pixel_by_pixel(disparity, left, size.width, size.height);
      for (stereo::VectorIsa isa : runnable_vector_isas())
        for (int split : {0, 1, size.height / 2})
          ASSERT_EQ(smooth(disparity, left, size.width, size.height, split, isa), expected)
              << "trial " << trial << " size " << size.width << " x " << size.height << " split "
              << split << " " << stereo::vector_isa_name(isa);
    }
}

}  // namespace
