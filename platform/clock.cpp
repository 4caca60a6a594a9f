// Monotonic time for measuring and waiting.
#include "clock.h"

#include <sched.h>
#include <time.h>

namespace platform {

// Reads the monotonic clock in nanoseconds, derives milliseconds from it and sleeps.
int64_t counter_ticks() {
  timespec ts;
  clock_gettime(CLOCK_MONOTONIC, &ts);
  return static_cast<int64_t>(ts.tv_sec) * counter_ticks_per_second + ts.tv_nsec;
}

uint32_t tick_count_ms() { return static_cast<uint32_t>(counter_ticks() / 1000000); }

void sleep_ms(int milliseconds) {
  if (milliseconds <= 0) {
    sched_yield();
    return;
  }
  timespec ts{milliseconds / 1000, (milliseconds % 1000) * 1000000L};
  // An interrupted nanosleep writes the time left back into ts, so the loop sleeps the remainder.
  while (nanosleep(&ts, &ts) != 0) {
  }
}

}  // namespace platform
