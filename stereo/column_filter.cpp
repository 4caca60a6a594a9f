// Reliable-run propagation, sixteen columns at a time in GCC vector types (AVX2: one
// vector, SSE2: two of eight): each column's result depends on that column alone, so its
// lanes never interact.
// Relies on GCC vector extensions and the target attribute for the AVX2 variant.
#include "stereo/column_filter.h"

#include <algorithm>
#include <cstdlib>

#include "stereo/scanline_match.h"
#include "stereo/vector_lanes.h"

namespace stereo {
namespace {

template <int Bytes>
struct ColumnVector {
  typedef uint16_t Vec __attribute__((vector_size(Bytes)));
};

constexpr uint16_t kNoRow = 0xFFFF;

// One vector per image row in uint16_t storage, read and written without alignment demands.
template <typename Vec>
struct ScratchRows {
  uint16_t* base;
  VECTOR_INLINE Vec operator[](int y) const { return LoadLanes<Vec>(base + y * (sizeof(Vec) / 2)); }
  VECTOR_INLINE void set(int y, Vec v) const { StoreLanes(base + y * (sizeof(Vec) / 2), v); }
};

// Columns x0.. of one vector of one stage.
template <typename Lanes16>
VECTOR_INLINE void propagate_lanes(const ColumnFrame& frame, const uint16_t* in, uint16_t* out,
                                   uint16_t reliable_length, int x0, ColumnScratch& scratch) {
  const ScratchRows<Lanes16> run{scratch.run.data()}, above_row{scratch.above_row.data()},
      above_disparity{scratch.above_disparity.data()}, above_run{scratch.above_run.data()};
  const int height = frame.height;
  const ptrdiff_t stride = frame.stride;
  const uint16_t* edges = frame.edges + x0;
  in += x0;
  out += x0;
  const Lanes16 one = splat<Lanes16>(uint16_t{1}), none = splat<Lanes16>(kNoRow);
  const Lanes16 reliable = splat<Lanes16>(reliable_length), mark = splat<Lanes16>(kFilledMark);
  auto is_seed = [&](Lanes16 d, Lanes16 run_length) {
    return (run_length >= reliable) & ((d & mark) == 0);
  };

  // Length of each pixel's vertical run of equal disparity: the part above it, then the
  // part below added on the way back up.
  Lanes16 length = one, before = LoadLanes<Lanes16>(in);
  run.set(0, one);
  for (int y = 1; y < height; ++y) {
    const Lanes16 d = LoadLanes<Lanes16>(in + y * stride);
    length = d == before ? length + 1 : one;
    run.set(y, length);
    before = d;
  }
  Lanes16 below = Lanes16{};
  before = LoadLanes<Lanes16>(in + (height - 1) * stride);
  for (int y = height - 2; y >= 0; --y) {
    const Lanes16 d = LoadLanes<Lanes16>(in + y * stride);
    below = d == before ? below + 1 : Lanes16{};
    run.set(y, run[y] + below);
    before = d;
  }

  // Downwards: the nearest reliable pixel above each pixel, forgotten at every edge.
  Lanes16 row = none, value = Lanes16{}, length_there = Lanes16{};
  for (int y = 0; y < height; ++y) {
    row = LoadLanes<Lanes16>(edges + y * stride) != 0 ? none : row;
    const Lanes16 d = LoadLanes<Lanes16>(in + y * stride), run_here = run[y];
    const auto seed = is_seed(d, run_here);
    row = seed ? splat<Lanes16>(static_cast<uint16_t>(y)) : row;
    value = seed ? d : value;
    length_there = seed ? run_here : length_there;
    above_row.set(y, row);
    above_disparity.set(y, value);
    above_run.set(y, length_there);
  }

  // Upwards: the nearest reliable pixel below; each unreliable pixel takes the nearer of
  // the two, on a tie the longer run, then the smaller disparity.
  row = none;
  for (int y = height - 1; y >= 0; --y) {
    const Lanes16 d = LoadLanes<Lanes16>(in + y * stride), here = splat<Lanes16>(static_cast<uint16_t>(y));
    const Lanes16 run_here = run[y], row_up = above_row[y], run_up = above_run[y];
    const Lanes16 disparity_up = above_disparity[y];
    const auto seed = is_seed(d, run_here);
    row = seed ? here : row;
    value = seed ? d : value;
    length_there = seed ? run_here : length_there;
    const auto has_up = row_up != none, has_down = row != none;
    const Lanes16 up = here - row_up, down = row - here;
    const auto nearer = up < down, as_near = up == down;
    const auto longer = run_up > length_there, as_long = run_up == length_there;
    const auto smaller = disparity_up <= value;
    const auto prefer_up = nearer | (as_near & (longer | (as_long & smaller)));
    const auto take_up = has_up & (~has_down | prefer_up);
    const Lanes16 moved = take_up ? disparity_up : has_down ? value : d & ~mark;
    StoreLanes(out + y * stride, seed ? d : moved);
    row = LoadLanes<Lanes16>(edges + y * stride) != 0 ? none : row;
  }
}

template <int Bytes>
VECTOR_INLINE void propagate_body(const ColumnFrame& frame, const uint16_t* in, uint16_t* out,
                                  uint16_t reliable_length, int first, int last,
                                  ColumnScratch& scratch) {
  using Lanes16 = typename ColumnVector<Bytes>::Vec;
  constexpr int lanes = Bytes / sizeof(uint16_t);
  const size_t rows = static_cast<size_t>(frame.height) * lanes;
  scratch.run.resize(rows);
  scratch.above_row.resize(rows);
  scratch.above_disparity.resize(rows);
  scratch.above_run.resize(rows);
  for (int x0 = first * kColumnLanes; x0 < last * kColumnLanes; x0 += lanes)
    propagate_lanes<Lanes16>(frame, in, out, reliable_length, x0, scratch);
}

void propagate_sse2(const ColumnFrame& frame, const uint16_t* in, uint16_t* out,
                    uint16_t reliable_length, int first, int last, ColumnScratch& scratch) {
  propagate_body<kSse2Bytes>(frame, in, out, reliable_length, first, last, scratch);
}

__attribute__((target("avx2"))) void propagate_avx2(const ColumnFrame& frame, const uint16_t* in,
                                                    uint16_t* out, uint16_t reliable_length,
                                                    int first, int last, ColumnScratch& scratch) {
  propagate_body<kAvx2Bytes>(frame, in, out, reliable_length, first, last, scratch);
}

}  // namespace

void find_column_edges(const uint8_t* left, ptrdiff_t left_step, int width, int height,
                       int stride, int first_column, int last_column, uint16_t* edges) {
  const int inside = std::min(last_column, width);
  for (int y = 0; y < height; ++y) {
    uint16_t* row = edges + static_cast<size_t>(y) * stride;
    for (int x = std::max(first_column, width); x < last_column; ++x) row[x] = 0;
    if (y == 0) {
      for (int x = first_column; x < inside; ++x) row[x] = 0;
      continue;
    }
    const uint8_t* here = left + y * left_step;
    const uint8_t* up = here - left_step;
    for (int x = first_column; x < inside; ++x)
      row[x] = std::abs(here[x] - up[x]) >= kColumnEdge ? 0xFFFF : 0;
  }
}

void propagate_reliable_runs(const ColumnFrame& frame, const uint16_t* in, uint16_t* out,
                             int region_size, int first, int last, ColumnScratch& scratch,
                             VectorIsa isa) {
  const uint16_t reliable_length = static_cast<uint16_t>(region_size);
  if (isa == VectorIsa::avx2)
    propagate_avx2(frame, in, out, reliable_length, first, last, scratch);
  else
    propagate_sse2(frame, in, out, reliable_length, first, last, scratch);
}

}  // namespace stereo
