// The one deadline of every wait in the tests. A deadline is where a test gives up, not a
// speed goal: it is generous, as it costs nothing when the awaited thing comes at once,
// and KOVRAL_TEST_TIME_SCALE (raised for the sanitizer builds) multiplies it.
#pragma once

#include <chrono>
#include <cstdlib>

namespace kvt {

// KOVRAL_TEST_TIME_SCALE as a whole number of at least 1 (1 when unset or not a number).
inline int time_scale() {
  const char* text = std::getenv("KOVRAL_TEST_TIME_SCALE");
  const int scale = text ? std::atoi(text) : 1;
  return scale >= 1 ? scale : 1;
}

// How long any wait goes on before the test gives up: 30 s on the plain build.
inline std::chrono::milliseconds give_up_time() { return std::chrono::seconds(30) * time_scale(); }

// The point where a wait that starts now gives up.
class Deadline {
 public:
  Deadline() : end_(std::chrono::steady_clock::now() + give_up_time()) {}
  bool passed() const { return std::chrono::steady_clock::now() > end_; }

 private:
  std::chrono::steady_clock::time_point end_;
};

}  // namespace kvt
