// Report and control files of a scripted user program. Each report line is written with
// one write() on a file opened for appending, so lines survive _exit and never mix.
#include "script_support.h"

#include <fcntl.h>
#include <sys/syscall.h>
#include <unistd.h>

#include <cstdarg>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <string>

#include "base/end_hooks.h"

void ScriptReport(const char* format, ...) {
  char line[512];
  va_list args;
  va_start(args, format);
  int n = std::vsnprintf(line, sizeof line - 1, format, args);
  va_end(args);
  if (n < 0) return;
  if (n > static_cast<int>(sizeof line) - 2) n = sizeof line - 2;
  line[n++] = '\n';
  const char* path = std::getenv("KVR_SCRIPT_REPORT");
  if (path == nullptr) return;
  const int fd = open(path, O_WRONLY | O_CREAT | O_APPEND, 0644);
  if (fd < 0) return;
  if (write(fd, line, static_cast<size_t>(n)) != n) std::perror("report");
  close(fd);
}

bool ScriptToldTo(const char* word) {
  const char* path = std::getenv("KVR_SCRIPT_CONTROL");
  if (path == nullptr) return false;
  std::ifstream control(path);
  std::string line;
  while (std::getline(control, line)) {
    if (line == word) return true;
  }
  return false;
}

namespace {

void report_camera_close(EndKind) {
  const bool interface_thread = syscall(SYS_gettid) == getpid();
  ScriptReport("cameras closed on %s", interface_thread ? "interface" : "worker");
}

}  // namespace

void InstallReportingCameraHook() { AddEndHook(report_camera_close); }
