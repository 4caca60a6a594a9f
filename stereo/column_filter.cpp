// Reliable-run propagation, computed row by row across a block of columns so that the
// inner loops over columns vectorise; each column's result depends on that column alone.
#include "stereo/column_filter.h"

#include <cstdlib>

namespace stereo {
namespace {

constexpr uint16_t kNoRow = 0xFFFF;

// The nearest reliable pixel met so far while scanning a column in one direction.
struct Nearest {
  uint16_t* row;
  uint16_t* disparity;
  uint16_t* run;
};

}  // namespace

void propagate_reliable_runs(const ColumnFrame& frame, const uint16_t* in, uint16_t* out,
                             int region_size, int x0, int x1, ColumnScratch& scratch) {
  const int width = frame.width, height = frame.height, block = x1 - x0;
  const size_t cells = static_cast<size_t>(block) * height;
  scratch.run.resize(cells);
  scratch.above_row.resize(cells);
  scratch.above_disparity.resize(cells);
  scratch.above_run.resize(cells);
  scratch.below_length.resize(block);
  scratch.below_row.resize(block);
  scratch.below_disparity.resize(block);
  scratch.below_run.resize(block);
  auto disparity_at = [&](int y) { return in + static_cast<size_t>(y) * width + x0; };
  auto left_at = [&](int y) { return frame.left + y * frame.left_step + x0; };
  auto block_row = [&](std::vector<uint16_t>& v, int y) {
    return v.data() + static_cast<size_t>(y) * block;
  };
  const uint16_t reliable = static_cast<uint16_t>(region_size);

  // Length of each pixel's vertical run of equal disparity: the part above it, then the
  // part below added on the way back up.
  for (int y = 0; y < height; ++y) {
    const uint16_t* d = disparity_at(y);
    uint16_t* run = block_row(scratch.run, y);
    if (y == 0) {
      for (int i = 0; i < block; ++i) run[i] = 1;
      continue;
    }
    const uint16_t* d_up = disparity_at(y - 1);
    const uint16_t* run_up = block_row(scratch.run, y - 1);
    for (int i = 0; i < block; ++i) run[i] = d[i] == d_up[i] ? run_up[i] + 1 : 1;
  }
  uint16_t* below = scratch.below_length.data();
  for (int y = height - 1; y >= 0; --y) {
    const uint16_t* d = disparity_at(y);
    uint16_t* run = block_row(scratch.run, y);
    if (y == height - 1) {
      for (int i = 0; i < block; ++i) below[i] = 0;
    } else {
      const uint16_t* d_down = disparity_at(y + 1);
      for (int i = 0; i < block; ++i) below[i] = d[i] == d_down[i] ? below[i] + 1 : 0;
    }
    for (int i = 0; i < block; ++i) run[i] += below[i];
  }

  // Downwards: the nearest reliable pixel above each pixel, forgotten at every edge.
  for (int y = 0; y < height; ++y) {
    const uint16_t* d = disparity_at(y);
    const uint16_t* run = block_row(scratch.run, y);
    Nearest now{block_row(scratch.above_row, y), block_row(scratch.above_disparity, y),
                block_row(scratch.above_run, y)};
    if (y == 0) {
      for (int i = 0; i < block; ++i) now.row[i] = kNoRow;
    } else {
      const uint8_t* l = left_at(y);
      const uint8_t* l_up = left_at(y - 1);
      const Nearest before{block_row(scratch.above_row, y - 1),
                           block_row(scratch.above_disparity, y - 1),
                           block_row(scratch.above_run, y - 1)};
      for (int i = 0; i < block; ++i) {
        const bool edge = std::abs(l[i] - l_up[i]) >= kColumnEdge;
        now.row[i] = edge ? kNoRow : before.row[i];
        now.disparity[i] = before.disparity[i];
        now.run[i] = before.run[i];
      }
    }
    for (int i = 0; i < block; ++i) {
      const bool seed = run[i] >= reliable;
      now.row[i] = seed ? static_cast<uint16_t>(y) : now.row[i];
      now.disparity[i] = seed ? d[i] : now.disparity[i];
      now.run[i] = seed ? run[i] : now.run[i];
    }
  }

  // Upwards: the nearest reliable pixel below, then each unreliable pixel takes the
  // nearer of the two.
  const Nearest next{scratch.below_row.data(), scratch.below_disparity.data(),
                     scratch.below_run.data()};
  for (int i = 0; i < block; ++i) next.row[i] = kNoRow;
  for (int y = height - 1; y >= 0; --y) {
    const uint16_t* d = disparity_at(y);
    const uint16_t* run = block_row(scratch.run, y);
    const uint16_t* up_row = block_row(scratch.above_row, y);
    const uint16_t* up_disparity = block_row(scratch.above_disparity, y);
    const uint16_t* up_run = block_row(scratch.above_run, y);
    uint16_t* result = out + static_cast<size_t>(y) * width + x0;
    for (int i = 0; i < block; ++i) {
      const bool seed = run[i] >= reliable;
      next.row[i] = seed ? static_cast<uint16_t>(y) : next.row[i];
      next.disparity[i] = seed ? d[i] : next.disparity[i];
      next.run[i] = seed ? run[i] : next.run[i];
      const bool has_up = up_row[i] != kNoRow, has_down = next.row[i] != kNoRow;
      const int up_distance = y - up_row[i], down_distance = next.row[i] - y;
      const bool prefer_up =
          up_distance < down_distance ||
          (up_distance == down_distance &&
           (up_run[i] > next.run[i] ||
            (up_run[i] == next.run[i] && up_disparity[i] <= next.disparity[i])));
      const bool take_up = has_up && (!has_down || prefer_up);
      const uint16_t moved = take_up ? up_disparity[i] : has_down ? next.disparity[i] : d[i];
      result[i] = seed ? d[i] : moved;
    }
    if (y > 0) {
      const uint8_t* l = left_at(y);
      const uint8_t* l_up = left_at(y - 1);
      for (int i = 0; i < block; ++i)
        if (std::abs(l[i] - l_up[i]) >= kColumnEdge) next.row[i] = kNoRow;
    }
  }
}

}  // namespace stereo
