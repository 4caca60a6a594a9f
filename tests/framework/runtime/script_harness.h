// The harness side of the scripted user programs: starts one as a child process on the
// test's X server, reads its report lines, writes its control file, waits for its end.
#pragma once

#include <sys/types.h>

#include <chrono>
#include <optional>
#include <string>
#include <vector>

#include "child_process.h"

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
  bool wait_for(const std::string& line, int times = 1,
                std::chrono::milliseconds timeout = std::chrono::seconds(10)) const;
  // Waits for a report line starting with `prefix` and returns it.
  std::optional<std::string> wait_for_prefix(const std::string& prefix,
                                             std::chrono::milliseconds timeout = std::chrono::seconds(10)) const;
  void tell(const std::string& word);
  // The exit code, or nothing when the process did not end in time (or died of a signal).
  std::optional<int> wait_exit(std::chrono::milliseconds timeout = std::chrono::seconds(10)) {
    return child_.wait_exit(timeout);
  }
  void kill_now() { child_.kill_now(); }

 private:
  ChildProcess child_;  // killed when the script process ends, its directory removed
  std::string report_;
  std::string control_;
};

}  // namespace kvt
