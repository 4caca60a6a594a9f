// CPU feature check and the environment's choice of vector loops.
#include "base/vector_isa.h"

#include <cstdlib>
#include <cstring>
#include <initializer_list>

namespace base {

// These names are also the values the environment variable is compared with.
const char* vector_isa_name(VectorIsa isa) { return isa == VectorIsa::avx2 ? "avx2" : "sse2"; }

bool cpu_runs(VectorIsa isa) { return isa == VectorIsa::sse2 || __builtin_cpu_supports("avx2"); }

VectorIsa chosen_vector_isa(const char* setting) {
  const char* wanted = std::getenv(setting);
  // A missing or unknown name, or a build this CPU cannot run, matches nothing and falls through
  // to the default below.
  for (VectorIsa isa : {VectorIsa::sse2, VectorIsa::avx2})
    if (wanted && std::strcmp(wanted, vector_isa_name(isa)) == 0 && cpu_runs(isa)) return isa;
  return cpu_runs(VectorIsa::avx2) ? VectorIsa::avx2 : VectorIsa::sse2;
}

}  // namespace base
