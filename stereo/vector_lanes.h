// Helpers for loops written on GCC vector types: memory access without alignment
// demands and lane-wise min and max. Always inlined, so each function that uses them is
// compiled for its own target: 16-byte vectors for the baseline CPU (SSE2), 32-byte ones
// for AVX2, so that no vector is wider than the registers that hold it.
#pragma once
#include <cstring>

#define STEREO_INLINE inline __attribute__((always_inline))

namespace stereo {

constexpr int kSse2Bytes = 16, kAvx2Bytes = 32;

template <typename Vec>
STEREO_INLINE Vec load(const void* p) {
  Vec v;
  std::memcpy(&v, p, sizeof v);
  return v;
}

template <typename Vec>
STEREO_INLINE void store(void* p, Vec v) {
  std::memcpy(p, &v, sizeof v);
}

template <typename Vec>
STEREO_INLINE Vec lanes_min(Vec a, Vec b) {
  return a < b ? a : b;
}

template <typename Vec>
STEREO_INLINE Vec lanes_max(Vec a, Vec b) {
  return a > b ? a : b;
}

// All lanes set to value.
template <typename Vec, typename Element>
STEREO_INLINE Vec splat(Element value) {
  Vec v{};
  v[0] = value;
  return __builtin_shuffle(v, Vec{});
}

// All lanes set to the element at p; a whole vector must be readable at p.
template <typename Vec>
STEREO_INLINE Vec broadcast(const void* p) {
  return __builtin_shuffle(load<Vec>(p), Vec{});
}

}  // namespace stereo
