// Which build of a stage's vector loops runs: 128-bit lanes (SSE2, every x86-64 CPU) or
// 256-bit lanes (AVX2). Each stage builds both from the same source, with identical results.
#pragma once

namespace base {

enum class VectorIsa { sse2, avx2 };

const char* vector_isa_name(VectorIsa isa);  // "sse2", "avx2"
bool cpu_runs(VectorIsa isa);

// The fastest build this CPU runs, unless the environment variable `setting` names another
// one it runs ("sse2"), which then takes over, for tests and measurements.
VectorIsa chosen_vector_isa(const char* setting);

}  // namespace base
