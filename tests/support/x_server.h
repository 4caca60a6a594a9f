// A private X server for one test program: Xvfb on a display number it picks itself,
// optionally with openbox as window manager. DISPLAY points at it while it lives, and it
// ends with the test process however that ends (a crash or SIGKILL included).
#pragma once
#include <sys/types.h>

#include <condition_variable>
#include <functional>
#include <mutex>
#include <string>
#include <thread>

namespace kvt {

struct XServerOptions {
  bool window_manager = false;
  int width = 1280;
  int height = 1024;
  bool tcp = false;  // also listen on TCP: clients reaching it as "localhost:N" are remote
};

class PrivateXServer {
 public:
  explicit PrivateXServer(XServerOptions options = {});
  ~PrivateXServer();
  PrivateXServer(const PrivateXServer&) = delete;
  PrivateXServer& operator=(const PrivateXServer&) = delete;

  const std::string& display() const { return display_; }
  bool has_window_manager() const { return wm_pid_ > 0; }
  pid_t server_pid() const { return xvfb_pid_; }
  pid_t window_manager_pid() const { return wm_pid_; }

 private:
  // The kernel's death signal follows the thread that forked, not the process: Xvfb and
  // openbox are forked by this thread, which lives exactly as long as the server object.
  class Keeper {
   public:
    Keeper();
    ~Keeper();
    void run(const std::function<void()>& job);  // on the keeper thread, waits for it

   private:
    std::mutex mutex_;
    std::condition_variable changed_;
    const std::function<void()>* job_ = nullptr;
    bool quit_ = false;
    std::thread thread_;
  };

  pid_t spawn(const char* const argv[], int keep_fd);
  void start_xvfb(const XServerOptions& options);
  void start_window_manager();
  Keeper keeper_;
  std::string display_;
  std::string previous_display_;
  bool had_previous_display_ = false;
  pid_t xvfb_pid_ = -1;
  pid_t wm_pid_ = -1;
};

// The server that a test program's entry (test_main_x.cpp) started for the whole program.
const PrivateXServer& test_program_server();

}  // namespace kvt
