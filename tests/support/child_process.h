// A program run by a test as a child process: in a fresh temporary directory that is its
// current directory, with entries added to the environment it inherits (DISPLAY among
// them, so it shows its windows on the test's X server).
#pragma once

#include <sys/types.h>

#include <optional>
#include <string>
#include <vector>

namespace kvt {

class ChildProcess {
 public:
  // Makes the directory (/tmp/<prefix>_XXXXXX); the program starts with start().
  explicit ChildProcess(const std::string& directory_prefix);
  ~ChildProcess();  // kills the process if it still runs, removes the directory
  ChildProcess(const ChildProcess&) = delete;
  ChildProcess& operator=(const ChildProcess&) = delete;

  // `environment` holds "NAME=value" entries; they take precedence over inherited ones.
  void start(const std::string& program, const std::vector<std::string>& environment = {});
  pid_t pid() const { return pid_; }
  const std::string& directory() const { return dir_; }
  // The exit code, or nothing when the process did not end before the shared deadline
  // (or died of a signal).
  std::optional<int> wait_exit();
  // A look without waiting: false once the process has ended.
  bool running();
  void kill_now();

 private:
  std::string dir_;
  pid_t pid_ = -1;
  std::optional<int> status_;  // how it ended, once it has
};

}  // namespace kvt
