// Child processes of a test: fork and exec into their own temporary directory; after the
// fork only async-signal-safe calls.
#include "child_process.h"

#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <stdexcept>

#include "x_driver.h"

namespace kvt {

ChildProcess::ChildProcess(const std::string& directory_prefix) {
  // mkdtemp writes the final name over the six X characters, so it needs a writable string of its
  // own.
  std::string dir_template = "/tmp/" + directory_prefix + "_XXXXXX";
  if (mkdtemp(dir_template.data()) == nullptr) throw std::runtime_error("mkdtemp failed");
  dir_ = dir_template;
}

ChildProcess::~ChildProcess() {
  // The process has to be gone before its directory is removed, or it could still create files
  // there. The error code keeps a failed removal from throwing out of the destructor.
  kill_now();
  std::error_code ignored;
  std::filesystem::remove_all(dir_, ignored);
}

void ChildProcess::start(const std::string& program, const std::vector<std::string>& environment) {
  if (pid_ > 0) throw std::logic_error("child process started twice");
  // Everything the child needs is built before the fork.
  std::vector<std::string> own = environment;
  std::vector<char*> env;
  // The pointers refer to the strings in own, which must not change or go away before execve.
  // Entries given by the caller come first, where a lookup from the front finds them before
  // inherited ones.
  for (std::string& e : own) env.push_back(e.data());
  for (char** e = environ; *e != nullptr; ++e) env.push_back(*e);
  env.push_back(nullptr);
  char* argv[] = {const_cast<char*>(program.c_str()), nullptr};
  pid_ = fork();
  if (pid_ < 0) throw std::runtime_error("fork failed");
  // The child leaves through _exit, which runs no exit handlers and flushes no stdio buffers
  // copied from the test. Code 126 means that chdir failed, 127 that execve did.
  if (pid_ == 0) {
    if (chdir(dir_.c_str()) != 0) _exit(126);
    execve(program.c_str(), argv, env.data());
    _exit(127);
  }
}

bool ChildProcess::running() {
  if (pid_ <= 0) return false;
  int status = 0;
  // WNOHANG makes waitpid return 0 while the child lives. Once it returns the pid, the child is
  // reaped and its status is kept for wait_exit.
  if (waitpid(pid_, &status, WNOHANG) != pid_) return true;
  pid_ = -1;
  status_ = status;
  return false;
}

std::optional<int> ChildProcess::wait_exit() {
  if (!wait_until([&] { return !running(); }) || !status_ || !WIFEXITED(*status_)) return std::nullopt;
  return WEXITSTATUS(*status_);
}

void ChildProcess::kill_now() {
  if (pid_ <= 0) return;
  kill(pid_, SIGKILL);
  // Reaps the killed child so that no zombie stays. Clearing pid_ afterwards keeps a later call
  // from signalling a pid the system may have reused.
  waitpid(pid_, nullptr, 0);
  pid_ = -1;
}

}  // namespace kvt
