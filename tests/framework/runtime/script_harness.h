// The harness side of the scripted user programs: starts one as a child process on the
// test's X server, reads its report lines, writes its control file, waits for its end.
#pragma once

#include <gtest/gtest.h>
#include <sys/types.h>

#include <chrono>
#include <optional>
#include <string>
#include <vector>

#include "child_process.h"
#include "framework/runtime/startup.h"
#include "x_driver.h"

namespace kvt {

class ScriptProcess {
 public:
  // Starts the program; the report and control files live in a fresh directory.
  explicit ScriptProcess(const std::string& program);

  pid_t pid() const { return child_.pid(); }
  // The directory the program was started in (its current directory).
  const std::string& directory() const { return child_.directory(); }
  std::vector<std::string> lines() const;
  int count(const std::string& line) const;
  // Index of the first report line equal to `line`, -1 when none.
  int index_of(const std::string& line) const;
  // Waits until `line` has been reported `times` times.
  bool wait_for(const std::string& line, int times = 1) const;
  // Waits for a report line starting with `prefix` and returns it.
  std::optional<std::string> wait_for_prefix(const std::string& prefix) const;
  // The first report line starting with `prefix` already there, without waiting.
  std::optional<std::string> line_with_prefix(const std::string& prefix) const;
  void tell(const std::string& word);
  // The exit code, or nothing when the process did not end in time (or died of a signal).
  std::optional<int> wait_exit() { return child_.wait_exit(); }
  bool running() { return child_.running(); }
  void kill_now() { child_.kill_now(); }

 private:
  ChildProcess child_;  // killed when the script process ends, its directory removed
  std::string report_;
  std::string control_;
};

// Keys for a script process's main window, as the operator presses them.
struct MainWindowKeys {
  XDriver x;
  XWindowId window = 0;

  bool find() { return (window = x.wait_for_window(kvr_main_caption)) != 0; }
  // The key goes to the window under the pointer or the focused one: the main window,
  // once it takes the keys.
  void press(unsigned long keysym, std::initializer_list<unsigned long> modifiers = {}) {
    const Rect r = x.client_rect(window);
    x.move_pointer(r.x + r.width / 2, r.y + r.height / 2);
    EXPECT_TRUE(wait_until([&] { return x.takes_keys(window); })) << "the main window takes no keys";
    x.key_stroke(keysym, modifiers);
  }
};

}  // namespace kvt
