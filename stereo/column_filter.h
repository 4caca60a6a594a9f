// Propagation of reliable disparities along image columns, which the scanline programme
// cannot see: runs of equal disparity long enough to trust spread into the pixels above
// and below them up to the next intensity edge.
#pragma once
#include <cstddef>
#include <cstdint>
#include <vector>

namespace stereo {

// A vertical intensity step of at least this many grey levels stops propagation.
constexpr int kColumnEdge = 8;

// Disparities and the left image of one frame, rows top first.
struct ColumnFrame {
  const uint8_t* left;
  ptrdiff_t left_step;  // bytes from one left row to the next
  int width, height;
};

// Scratch of one stage; reuse it across stages and frames.
struct ColumnScratch {
  std::vector<uint16_t> run, above_row, above_disparity, above_run, below_length;
  std::vector<uint16_t> below_row, below_disparity, below_run;
};

// One stage over columns [x0, x1): a pixel belongs to a reliable run when the maximal
// vertical run of its disparity in `in` is at least `region_size` long. Every other pixel
// takes the disparity of the nearest reliable pixel above or below it that no intensity
// edge separates from it (ties: the longer run, then the smaller disparity); a pixel with
// none keeps its own. Writes `out`, width values per row.
void propagate_reliable_runs(const ColumnFrame& frame, const uint16_t* in, uint16_t* out,
                             int region_size, int x0, int x1, ColumnScratch& scratch);

}  // namespace stereo
