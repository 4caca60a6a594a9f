// Which build of the vector loops runs: 128-bit lanes (SSE2, every x86-64 CPU) or 256-bit
// lanes (AVX2). Both come from the same source and give identical results.
#pragma once

namespace stereo {

enum class VectorIsa { sse2, avx2 };

const char* vector_isa_name(VectorIsa isa);  // "sse2", "avx2"
bool cpu_runs(VectorIsa isa);

// The fastest build this CPU runs, unless the environment variable KOVRAL_STEREO_VECTORS
// names another one it runs ("sse2"), which then takes over, for tests and measurements.
VectorIsa chosen_vector_isa();

}  // namespace stereo
