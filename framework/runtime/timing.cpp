// KVR_NowMs and KVR_Wait on platform::counter_ticks; KVR_Wait pumps with KVR_DoEvents
// and reads kvr_stop.
#include "framework/runtime/timing.h"

#include "framework/runtime/pumps.h"
#include "framework/runtime/run_state.h"
#include "platform/clock.h"
#include "platform/message.h"

double ms_per_tick = 0.0;

void InitClock() { ms_per_tick = 1000.0 / static_cast<double>(platform::counter_ticks_per_second); }

int KVR_NowMs() { return MsFromTicks(platform::counter_ticks(), ms_per_tick); }

int KVR_Wait(int ms) {
  const int64_t c0 = platform::counter_ticks();
  for (;;) {
    const int elapsed = ElapsedMs(c0, platform::counter_ticks(), ms_per_tick);
    if (elapsed >= ms) return 0;
    KVR_DoEvents();
    if (kvr_stop.load(std::memory_order_acquire) != 0) return 1;
    // Sleep until a message comes, for at most a millisecond, so a wait does not keep a
    // processor busy; Stop, set by the other thread without a message, is seen as soon.
    if (ms - elapsed > 1) platform::wait_message(1);
  }
}
