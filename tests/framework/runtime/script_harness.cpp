// The scripted user programs as child processes (child_process.h): their report and
// control files in the child's directory.
#include "script_harness.h"

#include <fstream>

#include "x_driver.h"

namespace kvt {

// Creates both files empty before the child starts, so a query made before its first report reads
// an empty file. The child learns the two paths from its environment, where ScriptReport and
// ScriptToldTo look them up.
ScriptProcess::ScriptProcess(const std::string& program) : child_("kvr_script") {
  report_ = child_.directory() + "/report";
  control_ = child_.directory() + "/control";
  std::ofstream(report_).flush();
  std::ofstream(control_).flush();
  child_.start(program, {"KVR_SCRIPT_REPORT=" + report_, "KVR_SCRIPT_CONTROL=" + control_});
}

// Reads the whole file afresh on each call, so the queries built on it see whatever the child has
// reported by then.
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

bool ScriptProcess::wait_for(const std::string& line, int times) const {
  // Extra reports also satisfy the wait, since the count only has to reach `times`.
  return wait_until([&] { return count(line) >= times; });
}

std::optional<std::string> ScriptProcess::line_with_prefix(const std::string& prefix) const {
  for (const std::string& l : lines())
    if (l.rfind(prefix, 0) == 0) return l;
  return std::nullopt;
}

std::optional<std::string> ScriptProcess::wait_for_prefix(const std::string& prefix) const {
  std::optional<std::string> found;
  // The predicate stores each poll's result, so after a timeout `found` is still empty.
  wait_until([&] { return (found = line_with_prefix(prefix)).has_value(); });
  return found;
}

// Appends, so earlier words stay in the file and ScriptToldTo keeps answering true for them.
void ScriptProcess::tell(const std::string& word) {
  std::ofstream(control_, std::ios::app) << word << '\n';
}

}  // namespace kvt
