// The millisecond clock's arithmetic: floor of ticks times ms_per_tick in its low 32
// bits, differences across the wrap, and the rounding of elapsed time in KVR_Wait.
#include <gtest/gtest.h>

#include <cstdint>

#include "framework/runtime/timing.h"

namespace {

constexpr double ns = 1e-6;  // ms per tick of a nanosecond counter
constexpr int64_t ms_ticks = 1000000;
constexpr int64_t wrap_ms = int64_t{1} << 32;

// A reading in the middle of millisecond m of a nanosecond counter.
constexpr int64_t mid(int64_t m) { return m * ms_ticks + ms_ticks / 2; }

TEST(MillisecondClock, FloorsTicksToWholeMilliseconds) {
  EXPECT_EQ(MsFromTicks(0, 0.25), 0);
  EXPECT_EQ(MsFromTicks(3, 0.25), 0);
  EXPECT_EQ(MsFromTicks(4, 0.25), 1);
  EXPECT_EQ(MsFromTicks(7, 0.25), 1);
  EXPECT_EQ(MsFromTicks(999999, ns), 0);
  EXPECT_EQ(MsFromTicks(mid(604800000), ns), 604800000);  // a week of counter time
}

TEST(MillisecondClock, KeepsTheLow32BitsAndDiffersRightAcrossTheWrap) {
  EXPECT_EQ(MsFromTicks(mid(wrap_ms + 5), ns), 5);
  EXPECT_EQ(MsFromTicks(mid(wrap_ms / 2), ns), INT32_MIN);
  const int before = MsFromTicks(mid(wrap_ms - 3), ns);
  const int after = MsFromTicks(mid(wrap_ms + 4), ns);
  EXPECT_EQ(before, -3);
  EXPECT_EQ(after, 4);
  EXPECT_EQ(MsSince(before, after), 7u);
  EXPECT_EQ(MsSince(INT32_MAX, INT32_MIN), 1u);
}

struct ElapsedCase {
  int64_t c0, c;
  double per_tick;
  int expected;
};

class ElapsedRounding : public ::testing::TestWithParam<ElapsedCase> {};

TEST_P(ElapsedRounding, NearestMillisecondHalvesUp) {
  const ElapsedCase& e = GetParam();
  EXPECT_EQ(ElapsedMs(e.c0, e.c, e.per_tick), e.expected);
}

INSTANTIATE_TEST_SUITE_P(
    Readings, ElapsedRounding,
    ::testing::Values(ElapsedCase{100, 100, 0.5, 0},     // nothing passed
                      ElapsedCase{100, 101, 0.5, 1},     // exactly half a millisecond
                      ElapsedCase{100, 102, 0.5, 1},
                      ElapsedCase{100, 103, 0.5, 2},     // 1.5
                      ElapsedCase{0, 499999, ns, 0},
                      ElapsedCase{0, 500001, ns, 1},
                      ElapsedCase{0, 1499999, ns, 1},
                      // the difference is formed in 64 bits, far beyond 32-bit counts
                      ElapsedCase{int64_t{1} << 40, (int64_t{1} << 40) + 3000 * ms_ticks, ns, 3000},
                      ElapsedCase{-5 * ms_ticks, 5 * ms_ticks, ns, 10}));

}  // namespace
