// The vector builds this CPU can run, for tests that check they agree.
#pragma once
#include <vector>

#include "stereo/vector_isa.h"

inline std::vector<stereo::VectorIsa> runnable_vector_isas() {
  std::vector<stereo::VectorIsa> isas;
  for (stereo::VectorIsa isa : {stereo::VectorIsa::sse2, stereo::VectorIsa::avx2})
    if (stereo::cpu_runs(isa)) isas.push_back(isa);
  return isas;
}
