// KVR_NowMs and KVR_Wait on platform::counter_ticks; KVR_Wait pumps with KVR_DoEvents
// and reads kvr_stop.
#include "framework/runtime/timing.h"

#include "framework/runtime/pumps.h"
#include "framework/runtime/run_state.h"
#include "platform/clock.h"

double ms_per_tick = 0.0;

void InitClock() { ms_per_tick = 1000.0 / static_cast<double>(platform::counter_ticks_per_second); }

int KVR_NowMs() { return MsFromTicks(platform::counter_ticks(), ms_per_tick); }

int KVR_Wait(int ms) {
  const int64_t c0 = platform::counter_ticks();
  for (;;) {
    if (ElapsedMs(c0, platform::counter_ticks(), ms_per_tick) >= ms) return 0;
    KVR_DoEvents();
    if (kvr_stop.load(std::memory_order_acquire) != 0) return 1;
  }
}
