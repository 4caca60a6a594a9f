// Which build of the vector loops runs: the one for the baseline x86-64 CPU or the one for
// AVX2. Both come from the same source and give identical results.
#pragma once

namespace stereo {

enum class VectorIsa { portable, avx2 };

VectorIsa fastest_vector_isa();  // avx2 when the CPU has it

}  // namespace stereo
