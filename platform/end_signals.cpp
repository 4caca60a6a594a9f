// SIGTERM, SIGINT and SIGHUP as work for one thread's pumps (the self-pipe way): the
// signal handler writes the signal's number into a pipe and does nothing else; the
// watching thread's pumps poll the pipe and run the handler it gave, as a posted call.
#include <fcntl.h>
#include <signal.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>

#include "platform/x11/window_record.h"

namespace platform {
namespace {

constexpr int end_signals[] = {SIGTERM, SIGINT, SIGHUP};

int signal_pipe[2] = {-1, -1};  // made once, before any handler is installed
std::atomic<const ThreadState*> watcher{nullptr};
std::atomic<void (*)(int)> watcher_handler{nullptr};

extern "C" void write_signal_number(int number) {
  const int saved = errno;
  const unsigned char byte = static_cast<unsigned char>(number);
  [[maybe_unused]] ssize_t written = write(signal_pipe[1], &byte, 1);
  errno = saved;
}

}  // namespace

bool watch_end_signals(void (*handler)(int signal)) {
  if (signal_pipe[0] < 0 && pipe2(signal_pipe, O_CLOEXEC | O_NONBLOCK) != 0) return false;
  watcher_handler.store(handler, std::memory_order_relaxed);
  watcher.store(&this_thread(), std::memory_order_release);
  struct sigaction action = {};
  action.sa_handler = write_signal_number;
  sigemptyset(&action.sa_mask);
  action.sa_flags = SA_RESTART;
  for (int number : end_signals) sigaction(number, &action, nullptr);
  return true;
}

int end_signal_fd(const ThreadState& t) {
  return watcher.load(std::memory_order_acquire) == &t ? signal_pipe[0] : -1;
}

// Signals that come later go on writing into the pipe, which nothing reads.
void end_signal_watcher_ends(const ThreadState& t) {
  const ThreadState* expected = &t;
  watcher.compare_exchange_strong(expected, nullptr, std::memory_order_acq_rel);
}

void run_end_signals(const ThreadState& t) {
  const int fd = end_signal_fd(t);
  if (fd < 0) return;
  unsigned char number;
  while (read(fd, &number, 1) == 1) watcher_handler.load(std::memory_order_relaxed)(number);
}

}  // namespace platform
