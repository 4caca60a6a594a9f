// Thread states from /proc/self/task/<id>/stat: the state letter follows the name in
// parentheses, which may itself hold spaces and parentheses.
#include "thread_state.h"

#include <sys/syscall.h>
#include <unistd.h>

#include <fstream>
#include <iterator>
#include <string>

namespace kvt {

pid_t this_thread_id() { return static_cast<pid_t>(syscall(SYS_gettid)); }

bool thread_sleeps(pid_t thread) {
  std::ifstream stat("/proc/self/task/" + std::to_string(thread) + "/stat");
  const std::string text{std::istreambuf_iterator<char>(stat), {}};
  const size_t name_end = text.rfind(')');
  if (name_end == std::string::npos || name_end + 2 >= text.size()) return false;
  const char state = text[name_end + 2];
  return state == 'S' || state == 'D';
}

}  // namespace kvt
