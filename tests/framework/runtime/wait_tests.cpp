// KVR_Wait on the calling thread's real message queue: waits of 0 or less return before
// pumping, a 1 ms wait pumps at least once, Stop seen while pumping ends a wait at once.
#include <gtest/gtest.h>

#include <chrono>
#include <ctime>
#include <thread>

#include "framework/runtime/pumps.h"
#include "framework/runtime/run_state.h"
#include "framework/runtime/timing.h"
#include "platform/window.h"

namespace {

int handled = 0;
bool stop_when_handled = false;

intptr_t counting_proc(platform::WindowId window, platform::Message& message) {
  if (message.type != platform::MessageType::user) return platform::default_window_proc(window, message);
  ++handled;
  if (stop_when_handled) kvr_stop.store(1);
  return 0;
}

class Wait : public ::testing::Test {
 protected:
  static void SetUpTestSuite() {
    InitClock();
    platform::register_class({.name = "runtime_wait_test", .procedure = counting_proc});
  }
  void SetUp() override {
    window = platform::create_window({.class_name = "runtime_wait_test", .title = "wait", .client_width = 50,
                                      .client_height = 50, .style = {.visible = false}});
    ASSERT_NE(window, nullptr);
    KVR_DoEvents();
    handled = 0;
    stop_when_handled = false;
    kvr_stop.store(0);
  }
  void TearDown() override {
    platform::destroy_window(window);
    kvr_stop.store(0);
  }
  void post() {
    platform::Message m;
    m.type = platform::MessageType::user;
    platform::post_message(window, m);
  }
  platform::WindowId window = nullptr;
};

TEST_F(Wait, ZeroOrLessReturnsAtOnceWithoutPumpingEvenWhenStopped) {
  kvr_stop.store(1);
  post();
  EXPECT_EQ(KVR_Wait(0), 0);
  EXPECT_EQ(KVR_Wait(-5), 0);
  EXPECT_EQ(handled, 0);
  KVR_DoEvents();
  EXPECT_EQ(handled, 1);
}

TEST_F(Wait, OneMillisecondPumpsAtLeastOnce) {
  post();
  EXPECT_EQ(KVR_Wait(1), 0);
  EXPECT_EQ(handled, 1);
}

TEST_F(Wait, StopSeenWhilePumpingEndsTheWaitAtOnce) {
  stop_when_handled = true;
  post();
  const auto start = std::chrono::steady_clock::now();
  EXPECT_EQ(KVR_Wait(60000), 1);
  EXPECT_LT(std::chrono::steady_clock::now() - start, std::chrono::seconds(30));
  EXPECT_EQ(handled, 1);
}

TEST_F(Wait, WaitsOutItsTimeWhenNoStopComes) {
  const int before = KVR_NowMs();
  EXPECT_EQ(KVR_Wait(30), 0);
  // Rounded to the nearest millisecond, so at least 29.5 ms have passed.
  EXPECT_GE(MsSince(before, KVR_NowMs()), 29u);
}

}  // namespace

namespace {

double ThreadCpuMs() {
  timespec ts;
  clock_gettime(CLOCK_THREAD_CPUTIME_ID, &ts);
  return ts.tv_sec * 1000.0 + ts.tv_nsec / 1e6;
}

TEST_F(Wait, SleepsInsteadOfKeepingTheProcessorBusy) {
  // The live loop spends most of each pass here: a wait that spins would keep a core busy.
  const double cpu_before = ThreadCpuMs();
  EXPECT_EQ(KVR_Wait(300), 0);
  EXPECT_LT(ThreadCpuMs() - cpu_before, 150.0);
}

TEST_F(Wait, StopFromAnotherThreadEndsASleepingWait) {
  std::thread stopper([] {
    std::this_thread::sleep_for(std::chrono::milliseconds(50));
    kvr_stop.store(1);
  });
  const auto start = std::chrono::steady_clock::now();
  EXPECT_EQ(KVR_Wait(60000), 1);
  stopper.join();
  EXPECT_LT(std::chrono::steady_clock::now() - start, std::chrono::seconds(30));
}

}  // namespace
