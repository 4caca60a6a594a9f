// Propagation of reliable disparities along image columns, which the scanline programme
// cannot see: runs of equal disparity long enough to trust spread into the pixels above
// and below them up to the next intensity edge.
#pragma once
#include <cstddef>
#include <cstdint>
#include <vector>

#include "stereo/vector_isa.h"

namespace stereo {

// A vertical intensity step of at least this many grey levels stops propagation.
constexpr int kColumnEdge = 7;
// Columns handled together; frame strides are multiples of it.
constexpr int kColumnLanes = 16;
// Row numbers and run lengths are 16-bit lanes, with 0xFFFF for "no row": frames are
// at most this tall.
constexpr int kMaxColumnHeight = 65535;

// One frame's per-pixel planes, rows top first, `stride` values from row to row.
struct ColumnFrame {
  const uint16_t* edges;  // see find_column_edges
  int height, stride;
};

// edges[y * stride + x] = 0xFFFF where left pixels (x, y-1) and (x, y) differ by
// kColumnEdge or more, else 0 (row 0 and the columns past width: 0), for the columns x
// in [first_column, last_column) of every row.
void find_column_edges(const uint8_t* left, ptrdiff_t left_step, int width, int height,
                       int stride, int first_column, int last_column, uint16_t* edges);

// Scratch of one stage; reuse it across stages and frames. A cache line of its own, so
// that the scratches of threads side by side in an array do not share one.
struct alignas(64) ColumnScratch {
  std::vector<uint16_t> run, above_row, above_disparity, above_run;
};

// One stage over the columns of vectors [first, last), i.e. columns kColumnLanes * first
// up to kColumnLanes * last. A pixel is reliable when the maximal vertical run of its
// disparity in `in` is at least `region_size` long and it is no filled pixel (kFilledMark,
// which also ends runs). Every other pixel takes the disparity of the nearest reliable
// pixel above or below it that no edge separates from it (ties: the longer run, then the
// smaller disparity); a pixel with none keeps its own. `out` carries no marks.
void propagate_reliable_runs(const ColumnFrame& frame, const uint16_t* in, uint16_t* out,
                             int region_size, int first, int last, ColumnScratch& scratch,
                             VectorIsa isa = chosen_vector_isa());

}  // namespace stereo
