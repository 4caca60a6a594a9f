// Helpers for loops written on GCC vector types: memory access without alignment
// demands. Always inlined, so each function that uses them is compiled for its own
// target: 16-byte vectors for the baseline CPU (SSE2), 32-byte ones for AVX2, so that no
// vector is wider than the registers that hold it.
#pragma once
#include <cstring>

#define VECTOR_INLINE inline __attribute__((always_inline))

namespace base {

template <typename Vec>
VECTOR_INLINE Vec LoadLanes(const void* p) {
  Vec v;
  std::memcpy(&v, p, sizeof v);
  return v;
}

template <typename Vec>
VECTOR_INLINE void StoreLanes(void* p, const Vec& v) {
  std::memcpy(p, &v, sizeof v);
}

}  // namespace base
