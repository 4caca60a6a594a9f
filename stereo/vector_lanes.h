// The stereo loops' lane helpers beyond loads and stores (base/vector_lanes.h): lane-wise
// min and max, splat and broadcast, for the same vector widths.
#pragma once

#include "base/vector_lanes.h"

namespace stereo {

constexpr int kSse2Bytes = 16, kAvx2Bytes = 32;

using base::LoadLanes;
using base::StoreLanes;

template <typename Vec>
VECTOR_INLINE Vec lanes_min(Vec a, Vec b) {
  return a < b ? a : b;
}

template <typename Vec>
VECTOR_INLINE Vec lanes_max(Vec a, Vec b) {
  return a > b ? a : b;
}

// All lanes set to value.
template <typename Vec, typename Element>
VECTOR_INLINE Vec splat(Element value) {
  Vec v{};
  v[0] = value;
  return __builtin_shuffle(v, Vec{});
}

// All lanes set to the element at p; a whole vector must be readable at p.
template <typename Vec>
VECTOR_INLINE Vec broadcast(const void* p) {
  return __builtin_shuffle(LoadLanes<Vec>(p), Vec{});
}

}  // namespace stereo
