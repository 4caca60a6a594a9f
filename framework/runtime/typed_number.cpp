// AtoiClamped (typed_number.h) over strtol, whose range check gives the clamp.
#include "framework/runtime/typed_number.h"

#include <algorithm>
#include <cerrno>
#include <climits>
#include <cstdlib>

int AtoiClamped(const char* text) {
  if (!text) return 0;
  errno = 0;
  // long is wider than int here, and strtol already holds what it cannot fit at its ends.
  const long value = std::strtol(text, nullptr, 10);
  return static_cast<int>(std::clamp<long>(value, INT_MIN, INT_MAX));
}
