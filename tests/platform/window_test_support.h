// Shared by the window tests: a window procedure that records every message per window,
// and pumping the calling thread's queue until something holds.
#pragma once
#include <chrono>
#include <functional>
#include <mutex>
#include <vector>

#include "platform/message.h"
#include "platform/window.h"

namespace kvt {

struct Seen {
  platform::MessageType type;
  platform::WindowId window;
  int x, y, button, key;
  unsigned modifiers;
  intptr_t param;
  int edge;
  platform::Rect proposed;
};

// Messages seen by windows of the recording class, from any thread.
class MessageLog {
 public:
  void add(const platform::Message& m) {
    std::lock_guard lock(mutex_);
    seen_.push_back({m.type, m.window, m.x, m.y, m.button, m.key, m.modifiers, m.param, m.edge,
                     m.proposed ? *m.proposed : platform::Rect{}});
  }
  std::vector<Seen> of(platform::WindowId w, platform::MessageType type) const {
    std::lock_guard lock(mutex_);
    std::vector<Seen> out;
    for (const Seen& s : seen_)
      if (s.window == w && s.type == type) out.push_back(s);
    return out;
  }
  int count(platform::WindowId w, platform::MessageType type) const {
    return static_cast<int>(of(w, type).size());
  }
  std::vector<Seen> all() const {
    std::lock_guard lock(mutex_);
    return seen_;
  }
  void clear() {
    std::lock_guard lock(mutex_);
    seen_.clear();
  }

 private:
  mutable std::mutex mutex_;
  std::vector<Seen> seen_;
};

inline MessageLog& message_log() {
  static MessageLog log;
  return log;
}

// A procedure hook for single tests: runs before the message is logged, may change it.
inline std::function<void(platform::WindowId, platform::Message&)>& message_hook() {
  static std::function<void(platform::WindowId, platform::Message&)> hook;
  return hook;
}

inline intptr_t recording_proc(platform::WindowId w, platform::Message& m) {
  if (message_hook()) message_hook()(w, m);
  message_log().add(m);
  return platform::default_window_proc(w, m);
}

inline void register_recording_class(const char* name, bool double_clicks = false,
                                     uint32_t background = 0x000000) {
  if (platform::is_class_registered(name)) return;
  platform::WindowClass c;
  c.name = name;
  c.procedure = recording_proc;
  c.double_clicks = double_clicks;
  c.background = background;
  platform::register_class(c);
}

constexpr const char* recording_class = "test.recording";

// A top-level window of the recording class (or another registered class).
inline platform::WindowId make_window(const char* title, int x, int y, int w, int h,
                                      platform::WindowStyle style = {},
                                      platform::WindowId owner = nullptr,
                                      const char* cls = recording_class) {
  register_recording_class(recording_class, false, 0x336699);
  platform::CreateParams p;
  p.class_name = cls;
  p.title = title;
  p.x = x;
  p.y = y;
  p.client_width = w;
  p.client_height = h;
  p.style = style;
  p.owner = owner;
  return platform::create_window(p);
}

// Dispatches the calling thread's messages until the predicate holds (or 5 s pass).
inline bool pump_until(const std::function<bool()>& done,
                       std::chrono::milliseconds timeout = std::chrono::seconds(5)) {
  auto deadline = std::chrono::steady_clock::now() + timeout;
  platform::Message m;
  while (!done()) {
    if (std::chrono::steady_clock::now() > deadline) return false;
    while (platform::peek_message(m)) platform::dispatch_message(m);
    if (done()) return true;
    platform::wait_message(10);
  }
  return true;
}

// Dispatches whatever is waiting now, including what the server still has to send.
inline void pump_pending() {
  pump_until([] { return false; }, std::chrono::milliseconds(150));
}

}  // namespace kvt
