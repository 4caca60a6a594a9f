// Child processes for the scripted user programs; they inherit DISPLAY from the test's
// private X server.
#include "script_harness.h"

#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <stdexcept>
#include <thread>

#include "x_driver.h"

namespace kvt {

ScriptProcess::ScriptProcess(const std::string& program) {
  char dir_template[] = "/tmp/kvr_script_XXXXXX";
  if (mkdtemp(dir_template) == nullptr) throw std::runtime_error("mkdtemp failed");
  dir_ = dir_template;
  report_ = dir_ + "/report";
  control_ = dir_ + "/control";
  std::ofstream(report_).flush();
  std::ofstream(control_).flush();
  // Everything the child needs is built before fork: after it only async-signal-safe calls.
  std::vector<std::string> env_strings = {"KVR_SCRIPT_REPORT=" + report_, "KVR_SCRIPT_CONTROL=" + control_};
  std::vector<char*> env;
  for (std::string& e : env_strings) env.push_back(e.data());
  for (char** e = environ; *e != nullptr; ++e) env.push_back(*e);
  env.push_back(nullptr);
  char* argv[] = {const_cast<char*>(program.c_str()), nullptr};
  pid_ = fork();
  if (pid_ < 0) throw std::runtime_error("fork failed");
  if (pid_ == 0) {
    if (chdir(dir_.c_str()) != 0) _exit(126);
    execve(program.c_str(), argv, env.data());
    _exit(127);
  }
}

ScriptProcess::~ScriptProcess() {
  kill_now();
  std::error_code ignored;
  std::filesystem::remove_all(dir_, ignored);
}

std::vector<std::string> ScriptProcess::lines() const {
  std::vector<std::string> out;
  std::ifstream in(report_);
  std::string line;
  while (std::getline(in, line)) out.push_back(line);
  return out;
}

int ScriptProcess::count(const std::string& line) const {
  int n = 0;
  for (const std::string& l : lines()) n += l == line;
  return n;
}

int ScriptProcess::index_of(const std::string& line) const {
  const std::vector<std::string> all = lines();
  for (size_t i = 0; i < all.size(); ++i) {
    if (all[i] == line) return static_cast<int>(i);
  }
  return -1;
}

bool ScriptProcess::wait_for(const std::string& line, int times, std::chrono::milliseconds timeout) const {
  return wait_until([&] { return count(line) >= times; }, timeout);
}

std::optional<std::string> ScriptProcess::wait_for_prefix(const std::string& prefix,
                                                          std::chrono::milliseconds timeout) const {
  std::optional<std::string> found;
  wait_until(
      [&] {
        for (const std::string& l : lines()) {
          if (l.rfind(prefix, 0) == 0) {
            found = l;
            return true;
          }
        }
        return false;
      },
      timeout);
  return found;
}

void ScriptProcess::tell(const std::string& word) {
  std::ofstream(control_, std::ios::app) << word << '\n';
}

std::optional<int> ScriptProcess::wait_exit(std::chrono::milliseconds timeout) {
  if (pid_ <= 0) return std::nullopt;
  int status = 0;
  const bool ended = wait_until([&] { return waitpid(pid_, &status, WNOHANG) == pid_; }, timeout);
  if (!ended) return std::nullopt;
  pid_ = -1;
  if (!WIFEXITED(status)) return std::nullopt;
  return WEXITSTATUS(status);
}

void ScriptProcess::kill_now() {
  if (pid_ <= 0) return;
  kill(pid_, SIGKILL);
  waitpid(pid_, nullptr, 0);
  pid_ = -1;
}

}  // namespace kvt
