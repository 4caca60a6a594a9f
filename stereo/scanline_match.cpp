// The scanline dynamic programme. The forward pass keeps only costs, a vector of
// disparities at a time in GCC vector types (16-bit lanes when the row's costs fit, else
// 32-bit); the backtrack re-derives each step from the stored costs.
// Relies on GCC vector extensions and the target attribute for the AVX2 variant, which widens
// byte costs with an AVX2 intrinsic.
#include "stereo/scanline_match.h"

#include <immintrin.h>

#include <algorithm>
#include <cstdlib>
#include <limits>
#include <type_traits>
#include <utility>
#include <vector>

#include "stereo/line_aligned.h"
#include "stereo/vector_lanes.h"

namespace stereo {
namespace {

template <typename Cost, int Bytes>
struct Lanes;

template <>
struct Lanes<int32_t, kAvx2Bytes> {
  typedef int32_t Vec __attribute__((vector_size(kAvx2Bytes)));
  static constexpr int count = 8;
  static constexpr int32_t inf = 1 << 30;  // above every cost; adding a penalty cannot overflow

  // Lane i gets the least of lanes i..7: within each half first, then across.
  static VECTOR_INLINE Vec suffix_min(Vec v) {
    v = lanes_min(v, __builtin_shuffle(v, Vec{1, 2, 3, 3, 5, 6, 7, 7}));
    v = lanes_min(v, __builtin_shuffle(v, Vec{2, 3, 3, 3, 6, 7, 7, 7}));
    return lanes_min(v, __builtin_shuffle(v, Vec{4, 4, 4, 4, 4, 5, 6, 7}));
  }
  static VECTOR_INLINE Vec broadcast_first(Vec v) { return __builtin_shuffle(v, Vec{}); }
  static VECTOR_INLINE int32_t horizontal_min(Vec v) {
    v = lanes_min(v, __builtin_shuffle(v, Vec{4, 5, 6, 7, 0, 1, 2, 3}));
    v = lanes_min(v, __builtin_shuffle(v, Vec{2, 3, 0, 1, 6, 7, 4, 5}));
    v = lanes_min(v, __builtin_shuffle(v, Vec{1, 0, 3, 2, 5, 4, 7, 6}));
    return v[0];
  }
};

template <>
struct Lanes<int16_t, kAvx2Bytes> {
  typedef int16_t Vec __attribute__((vector_size(kAvx2Bytes)));
  static constexpr int count = 16;
  static constexpr int16_t inf = 0x4000;  // above every cost of a row that fits_narrow_costs

  static VECTOR_INLINE Vec suffix_min(Vec v) {
    v = lanes_min(v, __builtin_shuffle(v, Vec{1, 2, 3, 4, 5, 6, 7, 7, 9, 10, 11, 12, 13, 14, 15, 15}));
    v = lanes_min(v, __builtin_shuffle(v, Vec{2, 3, 4, 5, 6, 7, 7, 7, 10, 11, 12, 13, 14, 15, 15, 15}));
    v = lanes_min(v, __builtin_shuffle(v, Vec{4, 5, 6, 7, 7, 7, 7, 7, 12, 13, 14, 15, 15, 15, 15, 15}));
    return lanes_min(v, __builtin_shuffle(v, Vec{8, 8, 8, 8, 8, 8, 8, 8, 8, 9, 10, 11, 12, 13, 14, 15}));
  }
  static VECTOR_INLINE Vec broadcast_first(Vec v) { return __builtin_shuffle(v, Vec{}); }
  static VECTOR_INLINE int16_t horizontal_min(Vec v) {
    v = lanes_min(v, __builtin_shuffle(v, Vec{8, 9, 10, 11, 12, 13, 14, 15, 0, 1, 2, 3, 4, 5, 6, 7}));
    v = lanes_min(v, __builtin_shuffle(v, Vec{4, 5, 6, 7, 0, 1, 2, 3, 12, 13, 14, 15, 8, 9, 10, 11}));
    v = lanes_min(v, __builtin_shuffle(v, Vec{2, 3, 0, 1, 6, 7, 4, 5, 10, 11, 8, 9, 14, 15, 12, 13}));
    v = lanes_min(v, __builtin_shuffle(v, Vec{1, 0, 3, 2, 5, 4, 7, 6, 9, 8, 11, 10, 13, 12, 15, 14}));
    return v[0];
  }
};

// The 16-byte vectors: whole-register byte shifts (zeros in) with the emptied top lanes
// set to inf, which SSE2 does in two instructions where a general shuffle takes many.
template <typename Vec, int lanes, int... i>
VECTOR_INLINE Vec shifted_down(Vec v, std::integer_sequence<int, i...>) {
  return __builtin_shuffle(v, Vec{}, Vec{(i + lanes)...});
}

template <typename Cost>
struct NarrowLanes {
  typedef Cost Vec __attribute__((vector_size(kSse2Bytes)));
  static constexpr int count = kSse2Bytes / sizeof(Cost);
  using Index = std::make_integer_sequence<int, count>;

  // v with lane i taking lane i + lanes, the top `lanes` lanes inf.
  template <int lanes>
  static VECTOR_INLINE Vec down(Vec v, Cost inf) {
    Vec top{};
    for (int i = count - lanes; i < count; ++i) top[i] = inf;
    return shifted_down<Vec, lanes>(v, Index{}) | top;
  }
  static VECTOR_INLINE Vec suffix_min(Vec v, Cost inf) {
    v = lanes_min(v, down<1>(v, inf));
    v = lanes_min(v, down<2>(v, inf));
    if constexpr (count > 4) v = lanes_min(v, down<4>(v, inf));
    return v;
  }
  static VECTOR_INLINE Vec broadcast_first(Vec v) { return __builtin_shuffle(v, Vec{}); }
  static VECTOR_INLINE Cost horizontal_min(Vec v, Cost inf) {
    v = suffix_min(v, inf);
    return v[0];
  }
};

template <>
struct Lanes<int32_t, kSse2Bytes> : NarrowLanes<int32_t> {
  static constexpr int32_t inf = Lanes<int32_t, kAvx2Bytes>::inf;
  static VECTOR_INLINE Vec suffix_min(Vec v) { return NarrowLanes::suffix_min(v, inf); }
  static VECTOR_INLINE int32_t horizontal_min(Vec v) { return NarrowLanes::horizontal_min(v, inf); }
};

template <>
struct Lanes<int16_t, kSse2Bytes> : NarrowLanes<int16_t> {
  static constexpr int16_t inf = Lanes<int16_t, kAvx2Bytes>::inf;
  static VECTOR_INLINE Vec suffix_min(Vec v) { return NarrowLanes::suffix_min(v, inf); }
  static VECTOR_INLINE int16_t horizontal_min(Vec v) { return NarrowLanes::horizontal_min(v, inf); }
};

// Row layouts are padded for the widest lanes, which suits the narrower ones too.
template <typename Cost>
using WidestLanes = Lanes<Cost, kAvx2Bytes>;

// Barrier value that lets an occlusion through (the other one is inf).
template <typename Cost>
constexpr Cost kPass = std::numeric_limits<Cost>::min();

// What the forward pass reads and writes; see ScanlineMatcher::Row for the layouts.
template <typename Cost>
struct ForwardRow {
  const Cost *left_value, *left_low, *left_high, *left_gate;
  const Cost *right_value, *right_low, *right_high, *right_barrier;
  GivenCosts given;  // for the given measure
  Cost* best_by_right;
  Cost* cost;
  int width, max_d, padded_d;
  Cost occlusion, reward;
};

// What a match costs: the sampling-insensitive grey-level dissimilarity, or the costs the
// caller gives, in one row or three.
enum class Measure { sampled, given, given_three };

// 16 byte costs widened to 16-bit lanes in one instruction (GCC's generic conversion takes
// three). Not forced inline: it inlines once the forward pass lands in an AVX2 function.
typedef uint8_t GivenBytes16 __attribute__((vector_size(16)));
typedef int16_t GivenCosts16 __attribute__((vector_size(kAvx2Bytes)));
__attribute__((target("avx2"))) inline GivenCosts16 widen_avx2(GivenBytes16 bytes) {
  return reinterpret_cast<GivenCosts16>(_mm256_cvtepu8_epi16(reinterpret_cast<__m128i>(bytes)));
}

// The per-column broadcasts of the forward pass.
template <typename Vec>
struct ColumnLanes {
  Vec left_gate, left_value, left_low, left_high, occlusion, floor;
  const uint8_t *given, *given_above, *given_below;  // the column's given costs
};

// Where the least-cost sequence ends.
struct FinalNode {
  int x;
  int32_t cost;
};

// One vector of nodes (x, d0 + lane) of the column whose right pixel x has reversed index
// `base`. `carry` brings the right-occlusion minimum down from higher disparities; it
// starts at 0, the cost of a first match before the penalty. `occlusion` is the penalty,
// except 0 in a lane whose first match leaves no right pixel unmatched.
template <Measure measure, typename Cost, typename Vec>
VECTOR_INLINE Vec forward_lanes(const ForwardRow<Cost>& row, const Cost* __restrict prev, int base,
                                int d0, const ColumnLanes<Vec>& col, Vec occlusion, Vec& carry) {
  using L = Lanes<Cost, sizeof(Vec)>;
  const Vec diag = LoadLanes<Vec>(prev + d0);
  // Right occlusion: the cheapest node of column x-1 at a disparity >= d whose right pixel
  // has a variation on its right. Including d itself is harmless: DIAG beats it.
  const int pred = base + 1 + d0;  // reversed index of right pixel x-1-d
  Vec right = L::suffix_min(lanes_max(diag, LoadLanes<Vec>(row.right_barrier + pred)));
  right = lanes_min(right, carry);
  carry = L::broadcast_first(right);
  // Left occlusion: the cheapest node so far on right pixel x-1-d (again DIAG included),
  // usable when left pixel x has a variation on its left.
  const Vec left = lanes_min(LoadLanes<Vec>(row.best_by_right + pred), diag);
  StoreLanes(row.best_by_right + pred, left);
  const Vec entry = lanes_min(right, lanes_max(left, col.left_gate));
  const Vec reached = lanes_min(diag, entry + occlusion);
  const int at = base + d0;
  if constexpr (measure != Measure::sampled) {
    auto summed = [&]<typename Bytes>(Bytes given) {
      if constexpr (measure == Measure::given_three)
        given += LoadLanes<Bytes>(col.given_above + d0) + LoadLanes<Bytes>(col.given_below + d0);
      return given;
    };
    if constexpr (std::is_same_v<Vec, GivenCosts16>) {
      return reached + widen_avx2(summed(LoadLanes<GivenBytes16>(col.given + d0))) + col.floor;
    } else {
      typedef uint8_t Bytes __attribute__((vector_size(sizeof(Vec) / sizeof(Cost))));
      return reached + __builtin_convertvector(summed(LoadLanes<Bytes>(col.given + d0)), Vec) + col.floor;
    }
  }
  // Dissimilarity both ways, the reward already folded into the bounds.
  const Vec value = LoadLanes<Vec>(row.right_value + at);
  const Vec from_left = lanes_max(col.left_value - LoadLanes<Vec>(row.right_high + at),
                                  LoadLanes<Vec>(row.right_low + at) - col.left_value);
  const Vec from_right = lanes_max(value - col.left_high, col.left_low - value);
  return reached + lanes_max(lanes_min(from_left, from_right), col.floor);
}

// Fills the cost columns and returns the final column and the least total, where a
// trailing left run costs one occlusion.
template <int Bytes, Measure measure, typename Cost>
VECTOR_INLINE FinalNode forward_pass(const ForwardRow<Cost>& row_in) {
  using L = Lanes<Cost, Bytes>;
  using Vec = typename L::Vec;
  constexpr int n = L::count;
  const ForwardRow<Cost> row = row_in;  // a local copy: the stores below cannot alias it
  Vec lane;
  for (int i = 0; i < n; ++i) lane[i] = static_cast<Cost>(i);
  const Vec inf = splat<Vec, Cost>(L::inf), zero = Vec{};
  ColumnLanes<Vec> col{};
  col.occlusion = splat<Vec>(row.occlusion);
  col.floor = splat<Vec, Cost>(-row.reward);
  const int chunks = row.padded_d / n;
  // Per lane, the least total so far and its column; ties go to the longer sequence.
  Vec final_cost = inf, final_x = zero;
  for (int x = 0; x < row.width; ++x) {
    const Cost* __restrict prev = row.cost + x * row.padded_d;
    Cost* __restrict cur = row.cost + (x + 1) * row.padded_d;
    const int base = row.width - 1 - x;
    col.left_gate = broadcast<Vec>(row.left_gate + x);
    if constexpr (measure != Measure::sampled) {
      col.given = row.given.row + x * row.given.stride;
      if constexpr (measure == Measure::given_three) {
        col.given_above = row.given.above + x * row.given.stride;
        col.given_below = row.given.below + x * row.given.stride;
      }
    } else {
      col.left_value = broadcast<Vec>(row.left_value + x);
      col.left_low = broadcast<Vec>(row.left_low + x);
      col.left_high = broadcast<Vec>(row.left_high + x);
    }
    const int limit = std::min(x, row.max_d);
    const int top = limit / n;
    Vec carry = zero;
    // The top vector holds lanes that are no nodes (d > limit) and, near the left end,
    // node (x, x), whose first match leaves no right pixel unmatched.
    int d0 = top * n;
    const Vec d = lane + splat<Vec, Cost>(d0);
    Vec costs = forward_lanes<measure>(row, prev, base, d0, col,
                              d == splat<Vec, Cost>(x) ? zero : col.occlusion, carry);
    costs = d > splat<Vec, Cost>(limit) ? inf : costs;
    StoreLanes(cur + d0, costs);
    Vec least = costs;
    if (top + 1 < chunks) StoreLanes(cur + d0 + n, inf);  // read by column x + 1
    for (d0 -= n; d0 >= 0; d0 -= n) {
      costs = forward_lanes<measure>(row, prev, base, d0, col, col.occlusion, carry);
      StoreLanes(cur + d0, costs);
      least = lanes_min(least, costs);
    }
    if (x < row.width - 1) least += col.occlusion;
    const auto better = least <= final_cost;
    final_cost = lanes_min(least, final_cost);
    final_x = better ? splat<Vec, Cost>(x) : final_x;
  }
  FinalNode final_node{0, L::horizontal_min(final_cost)};
  for (int i = 0; i < n; ++i)
    if (final_cost[i] == final_node.cost) final_node.x = std::max<int>(final_node.x, final_x[i]);
  return final_node;
}

template <Measure measure, typename Cost>
FinalNode forward_sse2(const ForwardRow<Cost>& row) {
  return forward_pass<kSse2Bytes, measure>(row);
}
template <Measure measure, typename Cost>
__attribute__((target("avx2"))) FinalNode forward_avx2(const ForwardRow<Cost>& row) {
  return forward_pass<kAvx2Bytes, measure>(row);
}

// Least and largest of a pixel and its two half-samples, in doubled units, each shifted
// by `reward` (down and up) so that the dissimilarity comes out with the reward taken off;
// a row end stands in for its missing neighbour. Written to vectorise.
template <typename Cost>
void half_sample_bounds(const uint8_t* row, int width, int reward, Cost* low, Cost* high) {
  auto bounds = [&](int x, int before, int after) {
    const int here = row[x];
    low[x] = static_cast<Cost>(here + std::min(here, std::min(before, after)) - reward);
    high[x] = static_cast<Cost>(here + std::max(here, std::max(before, after)) + reward);
  };
  bounds(0, row[0], row[width > 1 ? 1 : 0]);
  for (int x = 1; x < width - 1; ++x) bounds(x, row[x - 1], row[x + 1]);
  if (width > 1) bounds(width - 1, row[width - 2], row[width - 1]);
}

}  // namespace

// A row's costs with the layouts the forward pass wants. Cache lines of its own: the
// matchers of the threads are made one after the other.
template <typename Cost>
struct alignas(64) ScanlineMatcher::Row {
  using L = WidestLanes<Cost>;

  int width = 0, max_d = 0, padded_d = 0;
  Cost occlusion = 0, reward = 0;
  // Left row by column (padded for whole-vector reads); right row reversed (index
  // width-1-r), so that within a column rising disparity walks forward through memory.
  // Bounds carry the reward folded in; a gate or barrier is kPass where an occlusion may
  // end or start, else inf.
  std::vector<Cost> left_value, left_low, left_high, left_gate;
  std::vector<Cost> right_value, right_low, right_high, right_barrier, best_by_right;
  // The costs given, when the row is matched by them.
  GivenCosts given{};
  bool by_given = false;
  // Least cost of a sequence ending in node (x, d), column by column, after a leading
  // column of "no node" for x = -1. From a cache line on, the vectors of every column
  // lie within one line.
  LinePlane<Cost> cost;
  std::vector<uint8_t> right_reversed;

  void prepare(const uint8_t* left, const uint8_t* right, int row_width,
               const ScanlineCosts& costs, const GivenCosts* given_costs) {
    width = row_width;
    max_d = std::clamp(costs.max_disparity, 0, width - 1);
    padded_d = (max_d + L::count) / L::count * L::count;
    occlusion = static_cast<Cost>(costs.occlusion_penalty);
    reward = static_cast<Cost>(costs.match_reward);

    by_given = given_costs != nullptr;
    left_gate.resize(width + L::count);
    left_gate[0] = L::inf;
    for (int x = 1; x < width; ++x)
      left_gate[x] = std::abs(left[x] - left[x - 1]) >= kIntensityVariation ? kPass<Cost> : L::inf;
    // Padded past the left end of the right row (r < 0) for the widest column.
    const size_t reversed = static_cast<size_t>(width) + padded_d + L::count;
    right_barrier.assign(reversed, L::inf);
    best_by_right.assign(reversed, L::inf);
    right_reversed.resize(width);
    std::reverse_copy(right, right + width, right_reversed.data());
    const uint8_t* mirrored = right_reversed.data();
    for (int i = 1; i < width; ++i)  // between right pixels width-1-i and width-i
      right_barrier[i] =
          std::abs(mirrored[i] - mirrored[i - 1]) >= kIntensityVariation ? kPass<Cost> : L::inf;

    if (by_given) {
      given = *given_costs;
    } else {
      left_value.resize(width + L::count);
      left_low.resize(width + L::count);
      left_high.resize(width + L::count);
      half_sample_bounds(left, width, reward, left_low.data(), left_high.data());
      for (int x = 0; x < width; ++x) left_value[x] = static_cast<Cost>(2 * left[x]);
      // The half-sample bounds do not care for direction: taken on the reversed row.
      right_value.assign(reversed, 0);
      right_low.assign(reversed, 0);
      right_high.assign(reversed, 0);
      half_sample_bounds(mirrored, width, reward, right_low.data(), right_high.data());
      for (int i = 0; i < width; ++i) right_value[i] = static_cast<Cost>(2 * mirrored[i]);
    }

    cost.resize(static_cast<size_t>(width + 1) * padded_d);
    std::fill_n(cost.begin(), padded_d, L::inf);
  }

  Measure measure() const {
    return !by_given ? Measure::sampled : given.three_rows() ? Measure::given_three : Measure::given;
  }

  FinalNode forward(VectorIsa isa) {
    const ForwardRow<Cost> row{left_value.data(),  left_low.data(),      left_high.data(),
                               left_gate.data(),   right_value.data(),   right_low.data(),
                               right_high.data(),  right_barrier.data(), given,
                               best_by_right.data(), cost.data(),
                               width,              max_d,                padded_d,
                               occlusion,          reward};
    switch (measure()) {
      case Measure::given_three:
        return isa == VectorIsa::avx2 ? forward_avx2<Measure::given_three>(row)
                                      : forward_sse2<Measure::given_three>(row);
      case Measure::given:
        return isa == VectorIsa::avx2 ? forward_avx2<Measure::given>(row)
                                      : forward_sse2<Measure::given>(row);
      case Measure::sampled:
        break;
    }
    return isa == VectorIsa::avx2 ? forward_avx2<Measure::sampled>(row)
                                  : forward_sse2<Measure::sampled>(row);
  }

  const Cost* column(int x) const { return cost.data() + static_cast<size_t>(x + 1) * padded_d; }

  // The measure is known at compile time, so that the backtrack's steps do not branch on it.
  template <Measure measure>
  int32_t dissimilarity(int x, int d) const {
    const int i = width - 1 - x + d;
    if constexpr (measure != Measure::sampled) {
      const ptrdiff_t at = x * given.stride + d;
      int sum = given.row[at];
      if constexpr (measure == Measure::given_three) sum += given.above[at] + given.below[at];
      return sum - reward;
    }
    const int32_t from_left = std::max(left_value[x] - right_high[i], right_low[i] - left_value[x]);
    const int32_t from_right =
        std::max(right_value[i] - left_high[x], left_low[x] - right_value[i]);
    return std::max<int32_t>(std::min(from_left, from_right), -reward);
  }

  // The disparity of the cheapest node (x-1, e), e > d, after which right pixels may be
  // skipped, if it reaches (x, d) at cost `reached`; ties to the shortest occlusion.
  int predecessor_right(int x, int d, int32_t reached) const {
    const Cost* prev = column(x - 1);
    const Cost* barrier = right_barrier.data() + (width - x);  // right pixel x-1-e at e
    const int last = std::min(max_d, x - 1);
    Cost least = L::inf;
    for (int e = d + 1; e <= last; ++e) least = std::min(least, std::max(prev[e], barrier[e]));
    if (least + occlusion != reached) return -1;
    int e = d + 1;
    while (std::max(prev[e], barrier[e]) != least) ++e;
    return e;
  }

  // The disparity of the cheapest node (x-1-k, d-k), k >= 1, after which left pixels may
  // be skipped, if it reaches (x, d) at cost `reached`; ties to the shortest occlusion.
  int predecessor_left(int x, int d, int32_t reached) const {
    if (left_gate[x] != kPass<Cost> || x - d < 1) return -1;
    Cost least = L::inf;
    for (int k = 1; k <= d; ++k) least = std::min(least, column(x - 1 - k)[d - k]);
    if (least + occlusion != reached) return -1;
    int k = 1;
    while (column(x - 1 - k)[d - k] != least) ++k;
    return d - k;
  }

  template <Measure measure>
  void backtrack(FinalNode final_node, uint16_t* disparity) const {
    int x = final_node.x;
    const int32_t ending = final_node.cost - (x < width - 1 ? occlusion : 0);
    int d = 0;
    while (column(x)[d] != ending) ++d;  // ties go to the smaller disparity
    std::fill(disparity + x + 1, disparity + width, d | kFilledMark);  // trailing left run
    for (;;) {
      disparity[x] = static_cast<uint16_t>(d);
      const int32_t reached = column(x)[d] - dissimilarity<measure>(x, d);
      if (d <= x - 1 && column(x - 1)[d] == reached) {  // no occlusion
        --x;
        continue;
      }
      if (const int e = predecessor_right(x, d, reached); e >= 0) {  // right pixels skipped
        --x;
        d = e;
        continue;
      }
      if (const int e = predecessor_left(x, d, reached); e >= 0) {
        // Left pixels skipped: they lie on the farther surface, the one on their left.
        const int from = x - 1 - (d - e);
        std::fill(disparity + from + 1, disparity + x, e | kFilledMark);
        x = from;
        d = e;
        continue;
      }
      std::fill(disparity, disparity + x, d | kFilledMark);  // first match: the leading left run
      return;
    }
  }

  int32_t match(const uint8_t* left, const uint8_t* right, int row_width,
                const ScanlineCosts& costs, const GivenCosts* given_costs, VectorIsa isa,
                uint16_t* disparity) {
    prepare(left, right, row_width, costs, given_costs);
    const FinalNode final_node = forward(isa);
    switch (measure()) {
      case Measure::given_three:
        backtrack<Measure::given_three>(final_node, disparity);
        break;
      case Measure::given:
        backtrack<Measure::given>(final_node, disparity);
        break;
      case Measure::sampled:
        backtrack<Measure::sampled>(final_node, disparity);
        break;
    }
    return final_node.cost;
  }
};

ScanlineMatcher::ScanlineMatcher(VectorIsa isa)
    : isa_(isa), narrow_(std::make_unique<Row<int16_t>>()),
      wide_(std::make_unique<Row<int32_t>>()) {}

ScanlineMatcher::~ScanlineMatcher() = default;

bool ScanlineMatcher::fits_narrow_costs(int width, const ScanlineCosts& costs,
                                        int largest_match_cost) {
  // Costs lie between -(width+1)*|reward| and occlusion + largest match cost + |reward|.
  const int64_t reward = std::abs(costs.match_reward);
  return width < WidestLanes<int16_t>::inf &&
         (width + 1) * reward + costs.occlusion_penalty + largest_match_cost <
             WidestLanes<int16_t>::inf;
}

int32_t ScanlineMatcher::match(const uint8_t* left, const uint8_t* right, int width,
                               const ScanlineCosts& costs, uint16_t* disparity,
                               const GivenCosts* given) {
  const int largest = given ? 255 : 510;
  return fits_narrow_costs(width, costs, largest)
             ? narrow_->match(left, right, width, costs, given, isa_, disparity)
             : wide_->match(left, right, width, costs, given, isa_, disparity);
}

}  // namespace stereo
