// A private X server for one test program: Xvfb on a display number it picks itself,
// optionally with openbox as window manager. DISPLAY points at it while it lives.
#pragma once
#include <string>
#include <sys/types.h>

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

 private:
  void start_xvfb(const XServerOptions& options);
  void start_window_manager();
  std::string display_;
  std::string previous_display_;
  bool had_previous_display_ = false;
  pid_t xvfb_pid_ = -1;
  pid_t wm_pid_ = -1;
};

}  // namespace kvt
