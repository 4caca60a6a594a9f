// One scanline pair matched pixel to pixel: the sampling-insensitive dissimilarity, the
// dynamic programme over matches and occlusions, and disparities for occluded pixels.
// Plain C++; the forward pass comes compiled for SSE2 and for AVX2 (see vector_isa.h).
#pragma once
#include <cstddef>
#include <cstdint>
#include <memory>

#include "stereo/vector_isa.h"

namespace stereo {

// A disparity change needs an intensity change of at least this many grey levels beside it.
constexpr int kIntensityVariation = 5;
// Set on the disparity of a pixel the programme left unmatched and filled from a neighbour,
// so that the column stages do not take it for a match.
constexpr uint16_t kFilledMark = 0x8000;

// Costs in half grey levels: the dissimilarity works on doubled intensities.
struct ScanlineCosts {
  int max_disparity;      // disparities 0..max_disparity are searched (at most width - 1)
  int occlusion_penalty;  // per run of occluded pixels, 1 to 3 x 65535
  int match_reward;       // per matched pixel, -3 x 65535 to 3 x 65535
};

// Match costs given by the caller instead of the grey-level dissimilarity: a match of left
// pixel x with right pixel x - d costs row[x * stride + d] half grey levels, for d up to
// the searched range (stride: cost_row_stride), plus the same entries of `above` and
// `below` when both are given (the three then add up within a byte). Summed as they are
// read, the rows need no pass of their own.
struct GivenCosts {
  const uint8_t* row;
  ptrdiff_t stride;
  const uint8_t* above = nullptr;
  const uint8_t* below = nullptr;

  bool three_rows() const { return above && below; }
};

// The stride of cost rows for a search up to max_disparity.
constexpr ptrdiff_t cost_row_stride(int max_disparity) { return (max_disparity + 32) / 32 * 32; }

// Scratch for matching rows; reuse it for every row of a frame.
class ScanlineMatcher {
 public:
  explicit ScanlineMatcher(VectorIsa isa = chosen_vector_isa());
  ~ScanlineMatcher();

  // Matches `left` against `right` (both `width` pixels, left is the reference) and writes
  // one disparity per left pixel; occluded pixels take the farther neighbouring disparity,
  // with kFilledMark. With `given`, matches cost what it says; the grey levels still
  // place the intensity variations.
  // Returns the cost of the least-cost match sequence.
  int32_t match(const uint8_t* left, const uint8_t* right, int width, const ScanlineCosts& costs,
                uint16_t* disparity, const GivenCosts* given = nullptr);

  // Whether every cost of such a row fits 16-bit lanes, which take the faster road.
  static bool fits_narrow_costs(int width, const ScanlineCosts& costs, int largest_match_cost = 510);

 private:
  template <typename Cost>
  struct Row;
  VectorIsa isa_;
  std::unique_ptr<Row<int16_t>> narrow_;
  std::unique_ptr<Row<int32_t>> wide_;
};

}  // namespace stereo
