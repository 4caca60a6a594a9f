// CPU feature check for the choice of vector loops.
#include "stereo/vector_isa.h"

namespace stereo {

VectorIsa fastest_vector_isa() {
  return __builtin_cpu_supports("avx2") ? VectorIsa::avx2 : VectorIsa::portable;
}

}  // namespace stereo
