// Reliable-run propagation along columns: hand-made columns that show the rule, and
// random frames against the column-by-column literal form, whole and split into blocks,
// for both vector builds.
#include <gtest/gtest.h>

#include <algorithm>
#include <random>
#include <vector>

#include "literal_stereo.h"
#include "stereo/column_filter.h"
#include "vector_isas.h"

namespace {

// The stage on a frame with rows padded to whole column vectors, run as two calls over
// the column vectors [0, split) and [split, all) with the given vector build.
std::vector<uint16_t> propagate(const std::vector<uint16_t>& disparity,
                                const std::vector<uint8_t>& left, int width, int height,
                                int region_size, int split, stereo::VectorIsa isa) {
  // Rounds up, so a width of one pixel more than a vector takes two vectors.
  const int vectors = (width + stereo::kColumnLanes - 1) / stereo::kColumnLanes;
  const int stride = vectors * stereo::kColumnLanes;
  std::vector<uint16_t> padded(stride * height, 0), out(stride * height), edges(stride * height);
  for (int y = 0; y < height; ++y)
    std::copy_n(&disparity[y * width], width, &padded[y * stride]);
  // The left image keeps its unpadded rows of width bytes, while the edges are laid out with the
  // padded stride, as the disparities are.
  stereo::find_column_edges(left.data(), width, width, height, stride, 0, stride, edges.data());
  const stereo::ColumnFrame frame{edges.data(), height, stride};
  // Both calls share this scratch, so the second one runs on whatever the first left in it.
  stereo::ColumnScratch scratch;
  // The split is capped at the number of vectors. With one vector, a split of 1 gives this call
  // the whole frame and the next an empty range; a split of 0 does the reverse.
  stereo::propagate_reliable_runs(frame, padded.data(), out.data(), region_size, 0,
                                  std::min(split, vectors), scratch, isa);
  stereo::propagate_reliable_runs(frame, padded.data(), out.data(), region_size,
                                  std::min(split, vectors), vectors, scratch, isa);
  std::vector<uint16_t> result(width * height);
  // Drops the padding columns, so their contents never reach a comparison.
  for (int y = 0; y < height; ++y) std::copy_n(&out[y * stride], width, &result[y * width]);
  return result;
}

// One column with its result. The height is taken from the length of disparity, so left and
// expected must be just as long.
struct ColumnCase {
  const char* name;
  std::vector<uint16_t> disparity;  // one column, top first
  std::vector<uint8_t> left;
  // The shortest run that counts as reliable.
  int region_size;
  std::vector<uint16_t> expected;
};

// Or-ed onto a disparity to mark the pixel as filled. A marked value differs from the same
// disparity without the mark, so it also breaks a run.
constexpr uint16_t kFilled = stereo::kFilledMark;

// Each column isolates one rule. In the case where a filled pixel ends a run, five pixels of
// disparity 3 fall into runs of 2, 1 and 2, all shorter than 4, so the whole column takes the 4
// from below. With a step of 7, rows 0 to 2 are cut off from that run and keep their values, while
// row 3 lies on its side and takes 4.
TEST(ColumnFilter, ShortRunsTakeTheNearestReliableRunWithinTheirSegment) {
  // One grey level throughout means no edges, so distance, run length and disparity alone decide.
  const std::vector<uint8_t> even(9, 100);
  const ColumnCase cases[] = {
      {"equal distance and run: smaller disparity", {3, 3, 3, 3, 8, 4, 4, 4, 4}, even, 4,
       {3, 3, 3, 3, 3, 4, 4, 4, 4}},
      {"equal distance: the longer run", {3, 3, 3, 8, 4, 4, 4, 4, 4}, even, 3,
       {3, 3, 3, 4, 4, 4, 4, 4, 4}},
      {"the nearer run", {3, 3, 3, 3, 8, 8, 4, 4, 4}, even, 3, {3, 3, 3, 3, 3, 4, 4, 4, 4}},
      {"an edge below blocks the run below",
       {3, 3, 3, 3, 8, 4, 4, 4, 4},
       {100, 100, 100, 100, 100, 140, 140, 140, 140},
       4,
       {3, 3, 3, 3, 3, 4, 4, 4, 4}},
      {"a step of 6 grey levels is no edge",
       {1, 2, 3, 8, 4, 4, 4, 4, 4},
       {100, 100, 100, 106, 106, 106, 106, 106, 106},
       4,
       {4, 4, 4, 4, 4, 4, 4, 4, 4}},
      {"a step of 7 is one",
       {1, 2, 3, 8, 4, 4, 4, 4, 4},
       {100, 100, 100, 107, 107, 107, 107, 107, 107},
       4,
       {1, 2, 3, 4, 4, 4, 4, 4, 4}},
      {"a long run of filled pixels is not reliable",
       {3, 3, 3, 3, kFilled | 4, kFilled | 4, kFilled | 4, kFilled | 4, kFilled | 4}, even, 4,
       {3, 3, 3, 3, 3, 3, 3, 3, 3}},
      {"a filled pixel ends a run",
       {3, 3, kFilled | 3, 3, 3, 8, 4, 4, 4, 4}, std::vector<uint8_t>(10, 100), 4,
       {4, 4, 4, 4, 4, 4, 4, 4, 4, 4}},
      {"a filled pixel without a reliable run keeps its disparity, unmarked",
       {1, kFilled | 2, 2, 3}, std::vector<uint8_t>(4, 100), 4, {1, 2, 2, 3}},
      {"edges on both sides keep the pixel",
       {3, 3, 3, 3, 8, 4, 4, 4, 4},
       {100, 100, 100, 100, 20, 100, 100, 100, 100},
       4,
       {3, 3, 3, 3, 8, 4, 4, 4, 4}},
      {"no reliable run: nothing moves", {1, 2, 2, 3, 3, 3, 4, 4, 5}, even, 4,
       {1, 2, 2, 3, 3, 3, 4, 4, 5}},
  };
  for (const ColumnCase& c : cases) {
    const int height = static_cast<int>(c.disparity.size());
    for (stereo::VectorIsa isa : runnable_vector_isas())
      EXPECT_EQ(propagate(c.disparity, c.left, 1, height, c.region_size, 1, isa), c.expected)
          << c.name;
  }
}

// The seed is fixed, so a failing trial can be repeated. The expected frame is worked out once for
// each region size and must come out of every build and every split alike.
TEST(ColumnFilter, RandomFramesMatchTheColumnByColumnForm) {
  std::mt19937 random(17);
  const int width = 45, height = 60;
  std::uniform_int_distribution<int> run(1, 14), value(0, 5), grey(0, 255), step(0, 9), filled(0, 5);
  for (int trial = 0; trial < 20; ++trial) {
    // Vertical runs of a few disparities; a left image of blocks whose steps are
    // sometimes edges and sometimes not.
    std::vector<uint16_t> disparity(width * height);
    std::vector<uint8_t> left(width * height);
    for (int x = 0; x < width; ++x) {
      for (int y = 0; y < height;) {
        // Now and then a run of pixels that the scanline programme filled.
        const uint16_t d = static_cast<uint16_t>(value(random) | (filled(random) == 0 ? kFilled : 0));
        // Stops at the bottom of the column. Neighbouring runs may draw the same value and then
        // count as one longer run.
        for (int n = run(random); n > 0 && y < height; --n, ++y) disparity[y * width + x] = d;
      }
      int level = grey(random);
      for (int y = 0; y < height; ++y) {
        // The grey level changes every fifth row by an even amount from 0 to 18, before clamping.
        // Amounts up to 6 are no edge and those from 8 on are, as the hand-made columns show.
        if (y % 5 == 0) level = std::clamp(level + (grey(random) < 128 ? 1 : -1) * step(random) * 2, 0, 255);
        left[y * width + x] = static_cast<uint8_t>(level);
      }
    }
    // With 1, every run of unfilled pixels is reliable. With height + 1 none can be, so the stage
    // may only clear the marks.
    for (int region_size : {1, 2, 6, 8, 15, height + 1}) {
      const std::vector<uint16_t> expected =
          literal::propagate_column_by_column(disparity, left, width, height, region_size);
      for (stereo::VectorIsa isa : runnable_vector_isas())
        for (int split : {0, 1, 2})
          ASSERT_EQ(propagate(disparity, left, width, height, region_size, split, isa), expected)
              << "trial " << trial << " region " << region_size << " split " << split;
    }
  }
}

}  // namespace
