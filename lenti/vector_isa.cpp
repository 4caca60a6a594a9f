/*
 * Chooses between the AVX2 and SSE2 loops on first use and keeps that choice for the rest of the
 * process.
 */
#include "lenti/vector_isa.h"

#include <cstdlib>
#include <cstring>

namespace lenti {

namespace {

VectorIsa Choose() {
  const bool avx2 = __builtin_cpu_supports("avx2");
  const char* wanted = std::getenv("KOVRAL_LENTI_VECTORS");
  // Only "sse2" overrides the choice; with other values the CPU's support decides.
  if (wanted && std::strcmp(wanted, "sse2") == 0) return VectorIsa::sse2;
  return avx2 ? VectorIsa::avx2 : VectorIsa::sse2;
}

}  // namespace

VectorIsa ChosenVectorIsa() {
  static const VectorIsa chosen = Choose();
  return chosen;
}

const char* VectorIsaName(VectorIsa isa) { return isa == VectorIsa::avx2 ? "avx2" : "sse2"; }

}  // namespace lenti
