// Which build of the picture stages' vector loops runs: 128-bit lanes (SSE2, every x86-64
// CPU) or 256-bit lanes (AVX2). Both come from the same source and give identical results.
#pragma once

namespace lenti {

enum class VectorIsa { sse2, avx2 };

// The fastest build this CPU runs, unless the environment variable KOVRAL_LENTI_VECTORS
// names another one it runs ("sse2"), which then takes over, for tests and measurements.
VectorIsa ChosenVectorIsa();
const char* VectorIsaName(VectorIsa isa);

}  // namespace lenti
