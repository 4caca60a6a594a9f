// The stereo stage's choice of vector loops (base/vector_isa.h), set by
// KOVRAL_STEREO_VECTORS.
#pragma once

#include "base/vector_isa.h"

namespace stereo {

using base::cpu_runs;
using base::vector_isa_name;
using base::VectorIsa;

inline VectorIsa chosen_vector_isa() { return base::chosen_vector_isa("KOVRAL_STEREO_VECTORS"); }

}  // namespace stereo
