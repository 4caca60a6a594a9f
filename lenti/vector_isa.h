// The picture stages' choice of vector loops (base/vector_isa.h), set by
// KOVRAL_LENTI_VECTORS and taken once.
#pragma once

#include "base/vector_isa.h"

namespace lenti {

using base::VectorIsa;

inline VectorIsa ChosenVectorIsa() {
  static const VectorIsa chosen = base::chosen_vector_isa("KOVRAL_LENTI_VECTORS");
  return chosen;
}
inline const char* VectorIsaName(VectorIsa isa) { return base::vector_isa_name(isa); }

}  // namespace lenti
