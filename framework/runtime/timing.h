// The millisecond clock and the pacing wait, on the platform's monotonic counter. There
// are no timers: every wait polls the counter.
#pragma once

#include <cmath>
#include <cstdint>

// Milliseconds per counter tick, set once at start-up.
extern double ms_per_tick;
void InitClock();

// Whole milliseconds of a counter reading: floor(ticks * ms_per_tick), low 32 bits.
// Compare two readings only by their unsigned 32-bit difference.
inline int MsFromTicks(int64_t ticks, double per_tick) {
  const auto ms = static_cast<int64_t>(std::floor(static_cast<double>(ticks) * per_tick));
  return static_cast<int>(static_cast<uint32_t>(static_cast<uint64_t>(ms)));
}
// Milliseconds from c0 to c rounded to the nearest, halves counting up.
inline int ElapsedMs(int64_t c0, int64_t c, double per_tick) {
  return static_cast<int>(std::floor(static_cast<double>(c - c0) * per_tick + 0.5));
}
// Unsigned 32-bit difference of two KVR_NowMs readings, right across the wrap.
inline uint32_t MsSince(int earlier, int later) {
  return static_cast<uint32_t>(later) - static_cast<uint32_t>(earlier);
}

int KVR_NowMs();
// Waits ms milliseconds while pumping the worker thread's messages. Returns 0 when the
// time has passed, 1 as soon as Stop or Exit is seen; ms <= 0 returns 0 at once without
// pumping.
int KVR_Wait(int ms);
