// Helpers for the stages' loops on GCC vector types: memory access without alignment
// demands. Always inlined, so each loop is compiled for its caller's target (16-byte
// vectors for SSE2, 32-byte ones for AVX2).
#pragma once
#include <cstring>

#define LENTI_INLINE inline __attribute__((always_inline))

namespace lenti {

template <typename Vec>
LENTI_INLINE Vec LoadLanes(const void* p) {
  Vec v;
  std::memcpy(&v, p, sizeof v);
  return v;
}

template <typename Vec>
LENTI_INLINE void StoreLanes(void* p, const Vec& v) {
  std::memcpy(p, &v, sizeof v);
}

}  // namespace lenti
