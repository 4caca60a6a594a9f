// The monotonic clock the framework measures time with.
// Threads: any thread.
#pragma once
#include <cstdint>

namespace platform {

// Ticks of the high-resolution counter (nanoseconds of CLOCK_MONOTONIC) and their rate.
int64_t counter_ticks();
constexpr int64_t counter_ticks_per_second = 1000000000;

// Milliseconds since an arbitrary start, wrapping at 2^32 like a tick count.
uint32_t tick_count_ms();

void sleep_ms(int milliseconds);  // 0 gives up the rest of the time slice

}  // namespace platform
