// Instance numbers of framework processes on one X display: ten hold 0 to 9, the
// eleventh is refused with a message box and exit code 1, a freed number is taken again,
// and processes started together never share a number.
#include <gtest/gtest.h>

#include <X11/keysym.h>

#include <memory>
#include <set>
#include <string>
#include <vector>

#include "script_harness.h"
#include "x_driver.h"

namespace {

using Programs = std::vector<std::unique_ptr<kvt::ScriptProcess>>;

Programs start(int n) {
  Programs programs;
  for (int i = 0; i < n; ++i) programs.push_back(std::make_unique<kvt::ScriptProcess>(KVR_SCRIPT_IDLE));
  return programs;
}

// The instance number the program reported, -1 when it reported none in time.
int instance_of(const kvt::ScriptProcess& program) {
  const auto line = program.wait_for_prefix("instance ");
  return line ? std::stoi(line->substr(9)) : -1;
}

TEST(InstanceNumbers, TenProcessesHoldZeroToNineTheEleventhIsRefusedAndAFreedNumberIsTakenAgain) {
  Programs programs = start(10);
  std::set<int> numbers;
  for (const auto& p : programs) numbers.insert(instance_of(*p));
  EXPECT_EQ(numbers, (std::set<int>{0, 1, 2, 3, 4, 5, 6, 7, 8, 9}));

  kvt::ScriptProcess eleventh(KVR_SCRIPT_IDLE);
  kvt::XDriver x;
  const kvt::XWindowId box = x.wait_for_focused_window("KOVRAL");
  ASSERT_NE(box, 0u);
  const kvt::Rect r = x.client_rect(box);
  x.move_pointer(r.x + r.width / 2, r.y + r.height / 2);
  x.key_stroke(XK_Return);
  EXPECT_EQ(eleventh.wait_exit(), 1);
  EXPECT_TRUE(eleventh.lines().empty());

  for (auto& p : programs) {
    if (instance_of(*p) == 3) p->kill_now();
  }
  kvt::ScriptProcess successor(KVR_SCRIPT_IDLE);
  EXPECT_EQ(instance_of(successor), 3);
}

TEST(StartUp, TakesTheCurrentDirectoryThriceAndSetsTheImageTextDefaultsBeforeTheWorkerStarts) {
  kvt::ScriptProcess program(KVR_SCRIPT_IDLE);
  const std::string dir = program.directory();
  EXPECT_TRUE(program.wait_for("dirs " + dir + "|" + dir + "|" + dir + "/"));
  EXPECT_TRUE(program.wait_for("text IPAGothic ffffff 0 0 0"));
}

TEST(InstanceNumbers, TwoProcessesStartedTogetherGetDifferentNumbers) {
  Programs programs = start(2);
  EXPECT_EQ((std::set<int>{instance_of(*programs[0]), instance_of(*programs[1])}), (std::set<int>{0, 1}));
}

}  // namespace
