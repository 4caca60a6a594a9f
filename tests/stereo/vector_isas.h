// The vector builds this CPU can run, for tests that check they agree.
#pragma once
#include <vector>

#include "stereo/vector_isa.h"

inline std::vector<stereo::VectorIsa> runnable_vector_isas() {
  std::vector<stereo::VectorIsa> isas{stereo::VectorIsa::portable};
  if (stereo::fastest_vector_isa() == stereo::VectorIsa::avx2)
    isas.push_back(stereo::VectorIsa::avx2);
  return isas;
}
