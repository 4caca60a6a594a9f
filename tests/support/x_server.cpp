// Starts Xvfb with -displayfd so concurrent test programs never collide on a display
// number, and never touches the user's own display.
#include "x_server.h"

#include "deadline.h"

#include <X11/Xatom.h>
#include <X11/Xlib.h>
#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <sys/prctl.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <stdexcept>
#include <thread>

namespace kvt {
namespace {

// Runs a private Xvfb, and openbox on request, as child processes. The constructor saves DISPLAY,
// starts Xvfb, learns its number through a pipe and only then sets DISPLAY, which openbox
// inherits. Both children are forked by spawn() on the Keeper thread, because their death signal
// is tied to the thread that forked them. The destructor stops openbox before the server it
// depends on, then restores DISPLAY. stop() asks with SIGTERM, falls back to SIGKILL, reaps the
// child and sets the pid to -1, so a repeated call does nothing.
void stop(pid_t& pid) {
  // kill() takes -1 as every process it may signal and 0 as the caller's own group, so an unset
  // pid must not get there.
  if (pid <= 0) return;
  kill(pid, SIGTERM);
  // 200 polls of 10 ms give the child about two seconds to end by itself.
  for (int i = 0; i < 200; ++i) {
    if (waitpid(pid, nullptr, WNOHANG) == pid) {
      pid = -1;
      return;
    }
    std::this_thread::sleep_for(std::chrono::milliseconds(10));
  }
  kill(pid, SIGKILL);
  waitpid(pid, nullptr, 0);
  pid = -1;
}

bool window_manager_ready(Display* d) {
  Atom check = XInternAtom(d, "_NET_SUPPORTING_WM_CHECK", False);
  Atom type;
  int format;
  unsigned long count, after;
  unsigned char* data = nullptr;
  // A running EWMH window manager keeps one window id in this root property; a missing property
  // gives a count of 0.
  bool ready = XGetWindowProperty(d, DefaultRootWindow(d), check, 0, 1, False, XA_WINDOW, &type,
                                  &format, &count, &after, &data) == Success &&
               count == 1;
  if (data) XFree(data);
  return ready;
}

}  // namespace

PrivateXServer::Keeper::Keeper() {
  thread_ = std::thread([this] {
    std::unique_lock lock(mutex_);
    for (;;) {
      // The wait frees the mutex, but the job runs with it held. A job must therefore not call
      // run() again, nor throw, since an exception leaving the thread would end the program.
      changed_.wait(lock, [this] { return quit_ || job_; });
      if (quit_) return;
      (*job_)();
      job_ = nullptr;
      changed_.notify_all();
    }
  });
}

PrivateXServer::Keeper::~Keeper() {
  {
    std::lock_guard lock(mutex_);
    quit_ = true;
  }
  changed_.notify_all();
  thread_.join();
}

void PrivateXServer::Keeper::run(const std::function<void()>& job) {
  std::unique_lock lock(mutex_);
  // Storing a pointer is enough: run() does not return, and so the caller's function stays alive,
  // until the keeper has cleared job_.
  job_ = &job;
  changed_.notify_all();
  changed_.wait(lock, [this] { return job_ == nullptr; });
}

pid_t PrivateXServer::spawn(const char* const argv[], int keep_fd) {
  // Taken before the fork, so the child can tell by getppid() whether it has already been handed
  // to another parent.
  const pid_t test_process = getpid();
  const bool keep_log = getenv("KOVRAL_TEST_XLOG") != nullptr;
  pid_t pid = -1;
  // The child runs on from inside the job: it has only the keeper thread.
  keeper_.run([&] {
    pid = fork();
    if (pid != 0) return;
    // SIGTERM lets Xvfb remove its lock file. A test process gone before prctl would
    // never send it.
    prctl(PR_SET_PDEATHSIG, SIGTERM);
    if (getppid() != test_process) _exit(1);
    int devnull = open("/dev/null", O_RDWR);
    if (devnull >= 0) {
      dup2(devnull, 0);
      dup2(devnull, 1);
      if (!keep_log) dup2(devnull, 2);
    }
    // Drops descriptors inherited from the test, except the one the child must write to; -1 keeps
    // none.
    for (int fd = 3; fd < 1024; ++fd)
      if (fd != keep_fd) close(fd);
    // A process group of its own keeps a Ctrl+C in the terminal from reaching the child directly.
    setpgid(0, 0);
    execvp(argv[0], const_cast<char* const*>(argv));
    // _exit skips the exit handlers and stdio buffers copied from the test process.
    _exit(127);
  });
  if (pid < 0) throw std::runtime_error("fork failed");
  return pid;
}

PrivateXServer::PrivateXServer(XServerOptions options) {
  if (const char* prev = getenv("DISPLAY")) {
    previous_display_ = prev;
    had_previous_display_ = true;
  }
  start_xvfb(options);
  setenv("DISPLAY", display_.c_str(), 1);
  if (options.window_manager) start_window_manager();
}

void PrivateXServer::start_xvfb(const XServerOptions& options) {
  int fds[2];
  if (pipe(fds) != 0) throw std::runtime_error("pipe failed");
  std::string fd_text = std::to_string(fds[1]);
  std::string screen = std::to_string(options.width) + "x" + std::to_string(options.height) + "x24";
  const char* argv[] = {"Xvfb", "-displayfd", fd_text.c_str(), "-screen", "0", screen.c_str(),
                        options.tcp ? "-listen" : "-nolisten", "tcp", "-noreset", "+extension", "RENDER",
                        nullptr};
  xvfb_pid_ = spawn(argv, fds[1]);
  // With our write end closed, Xvfb holds the last one, so its death shows up as end of file in
  // the loop below.
  close(fds[1]);
  std::string number;
  pollfd p{fds[0], POLLIN, 0};
  const Deadline deadline;
  while (!deadline.passed()) {
    if (poll(&p, 1, 100) > 0) {
      char c;
      ssize_t n = read(fds[0], &c, 1);
      if (n <= 0) break;
      // The number ends with a newline: "97\n" leads to the display ":97".
      if (c == '\n') break;
      number += c;
    }
  }
  close(fds[0]);
  if (number.empty()) {
    // The destructor does not run when the constructor throws, so the child is ended here.
    stop(xvfb_pid_);
    throw std::runtime_error("Xvfb did not start (is the package xvfb installed?)");
  }
  display_ = ":" + number;
}

void PrivateXServer::start_window_manager() {
  const char* argv[] = {"openbox", "--sm-disable", nullptr};
  wm_pid_ = spawn(argv, -1);
  Display* d = XOpenDisplay(display_.c_str());
  if (!d) throw std::runtime_error("cannot open the private display");
  const Deadline deadline;
  while (!window_manager_ready(d)) {
    if (deadline.passed()) {
      XCloseDisplay(d);
      throw std::runtime_error("openbox did not start");
    }
    std::this_thread::sleep_for(std::chrono::milliseconds(20));
  }
  XCloseDisplay(d);
}

PrivateXServer::~PrivateXServer() {
  stop(wm_pid_);
  stop(xvfb_pid_);
  if (had_previous_display_)
    setenv("DISPLAY", previous_display_.c_str(), 1);
  else
    unsetenv("DISPLAY");
}

}  // namespace kvt
