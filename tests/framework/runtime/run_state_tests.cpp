// The run state as the operator drives it: scripted user programs run as real framework
// processes on the test's X server, keys reach their main window through XTest, and the
// programs report what their KVR_Ready, KVR_Main and camera close hook saw.
#include <gtest/gtest.h>

#include <X11/keysym.h>
#include <unistd.h>

#include <chrono>
#include <fstream>
#include <iterator>
#include <optional>
#include <sstream>
#include <string>
#include <vector>

#include "framework/runtime/startup.h"
#include "platform/metrics.h"
#include "script_harness.h"
#include "x_driver.h"

namespace {

using namespace std::chrono_literals;

using kvt::MainWindowKeys;

// Horizontal centres of the menu bar's item labels, read from the screen: runs of
// columns with dark text pixels, apart by the items' padding.
std::vector<int> menu_item_centres(const kvt::XDriver& x, kvt::XWindowId window) {
  const kvt::Picture band = x.grab(window);
  const int band_height = platform::metrics().menu_bar_height;
  auto dark_column = [&](int col) {
    for (int row = 0; row < band_height && row < band.height; ++row) {
      const uint32_t p = band.at(col, row);
      if (((p >> 16) & 0xFF) + ((p >> 8) & 0xFF) + (p & 0xFF) < 3 * 0x70) return true;
    }
    return false;
  };
  std::vector<int> centres;
  int run_start = -1, last_dark = -100;
  for (int col = 0; col < band.width; ++col) {
    if (!dark_column(col)) continue;
    if (col - last_dark > 6) {
      if (run_start >= 0) centres.push_back((run_start + last_dark) / 2);
      run_start = col;
    }
    last_dark = col;
  }
  if (run_start >= 0) centres.push_back((run_start + last_dark) / 2);
  return centres;
}

// A polling program whose first KVR_Main, started by its KVR_Ready, is running.
class PollingMain : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_TRUE(keys.find());
    ASSERT_TRUE(program.wait_for("main begins stop=0"));
  }
  kvt::ScriptProcess program{KVR_SCRIPT_POLLING};
  MainWindowKeys keys;
};

TEST_F(PollingMain, ReadyRequestedTheStartAndStopEndsIt) {
  EXPECT_EQ(program.index_of("ready"), 0);
  keys.press(XK_c);
  ASSERT_TRUE(program.wait_for("main returns start=0 exit=0"));
  keys.press(XK_x);
  EXPECT_EQ(program.wait_exit(), 0);
  EXPECT_EQ(program.count("main begins stop=0"), 1);
}

TEST_F(PollingMain, StartWhileRunningIsDroppedAndStopWhileIdleDoesNotBlockTheNextStart) {
  keys.press(XK_s);
  keys.press(XK_s);
  keys.press(XK_c);
  // No start is pending when KVR_Main returns: both presses of S were dropped.
  ASSERT_TRUE(program.wait_for("main returns start=0 exit=0"));
  keys.press(XK_c);  // idle: only sets kvr_stop
  keys.press(XK_s);
  ASSERT_TRUE(program.wait_for("main begins stop=0", 2));
  keys.press(XK_c);
  ASSERT_TRUE(program.wait_for("main returns start=0 exit=0", 2));
  keys.press(XK_x);
  EXPECT_EQ(program.wait_exit(), 0);
  EXPECT_EQ(program.count("main begins stop=0"), 2);
}

TEST_F(PollingMain, ExitWithCtrlHeldIsIgnored) {
  keys.press(XK_x, {XK_Control_L});
  keys.press(XK_Escape, {XK_Control_L});
  keys.press(XK_c);
  ASSERT_TRUE(program.wait_for("main returns start=0 exit=0"));
  keys.press(XK_Escape);
  EXPECT_EQ(program.wait_exit(), 0);
}

TEST_F(PollingMain, TheMenuBarsStopStartAndExit) {
  // The worker may report before the interface thread has painted the bar.
  std::vector<int> items;
  ASSERT_TRUE(kvt::wait_until([&] {
    items = menu_item_centres(keys.x, keys.window);
    return items.size() == 3;
  })) << "Start(S) Stop(C) Exit(X), found " << items.size();
  const kvt::Rect r = keys.x.client_rect(keys.window);
  const int band_y = r.y + platform::metrics().menu_bar_height / 2;
  keys.x.click(r.x + items[1], band_y);
  ASSERT_TRUE(program.wait_for("main returns start=0 exit=0"));
  keys.x.click(r.x + items[0], band_y);
  ASSERT_TRUE(program.wait_for("main begins stop=0", 2));
  keys.x.click(r.x + items[2], band_y);
  EXPECT_EQ(program.wait_exit(), 0);
  EXPECT_EQ(program.count("main returns start=0 exit=1"), 1);
}

class ExitKey : public PollingMain, public ::testing::WithParamInterface<unsigned long> {};

TEST_P(ExitKey, ExitWhileMainPollsLetsTheWorkerCloseTheCamerasOnce) {
  keys.press(GetParam());
  EXPECT_EQ(program.wait_exit(), 0);
  EXPECT_EQ(program.count("main returns start=0 exit=1"), 1);
  EXPECT_EQ(program.count("cameras closed on worker"), 1);
  EXPECT_EQ(program.count("cameras closed on interface"), 0);
}

INSTANTIATE_TEST_SUITE_P(Keys, ExitKey, ::testing::Values(XK_x, XK_Escape));

// Processor time used so far by a process's first thread (its interface thread), in
// seconds; nothing once the process has ended (a zombie included).
std::optional<double> interface_thread_seconds(pid_t pid) {
  std::ifstream stat("/proc/" + std::to_string(pid) + "/task/" + std::to_string(pid) + "/stat");
  const std::string text{std::istreambuf_iterator<char>(stat), {}};
  const size_t name_end = text.rfind(')');
  if (name_end == std::string::npos) return std::nullopt;
  std::istringstream fields(text.substr(name_end + 2));
  std::string state, skipped;
  fields >> state;
  for (int i = 0; i < 10; ++i) fields >> skipped;  // ppid to cmajflt
  long user = 0, system = 0;
  if (!(fields >> user >> system) || state == "Z") return std::nullopt;
  return static_cast<double>(user + system) / static_cast<double>(sysconf(_SC_CLK_TCK));
}

// Exit's wait for a worker that ignores Stop sleeps: over the 2 s the interface thread
// uses next to no processor time.
TEST(RunState, ExitsWaitForAWorkerThatIgnoresStopSleeps) {
  kvt::ScriptProcess program(KVR_SCRIPT_STUBBORN);
  MainWindowKeys keys;
  ASSERT_TRUE(keys.find());
  ASSERT_TRUE(program.wait_for("main begins"));
  const std::optional<double> before = interface_thread_seconds(program.pid());
  ASSERT_TRUE(before);
  const auto pressed = std::chrono::steady_clock::now();
  keys.press(XK_x);
  double last = *before;
  auto last_at = pressed;
  ASSERT_TRUE(kvt::wait_until([&] {
    const std::optional<double> now = interface_thread_seconds(program.pid());
    if (!now) return true;
    last = *now;
    last_at = std::chrono::steady_clock::now();
    return false;
  }));
  EXPECT_EQ(program.wait_exit(), 0);
  EXPECT_GE(last_at - pressed, 1500ms);  // the readings cover most of the wait
  EXPECT_LT(last - *before, 0.5);
}

TEST(RunState, ExitWhileMainIgnoresStopEndsTheProcessAfterTheWaitWithTheCamerasClosed) {
  kvt::ScriptProcess program(KVR_SCRIPT_STUBBORN);
  MainWindowKeys keys;
  ASSERT_TRUE(keys.find());
  ASSERT_TRUE(program.wait_for("main begins"));
  const auto pressed = std::chrono::steady_clock::now();
  keys.press(XK_x);
  EXPECT_EQ(program.wait_exit(), 0);
  EXPECT_GE(std::chrono::steady_clock::now() - pressed, 2000ms);
  EXPECT_EQ(program.count("cameras closed on interface"), 1);
  EXPECT_EQ(program.count("cameras closed on worker"), 0);
}

}  // namespace
