// Shared by the platform's window, control and menu tests: a log of the messages windows
// received, a window procedure that records every message, and pumping the calling
// thread's queue until something holds.
#pragma once
#include <chrono>
#include <functional>
#include <mutex>
#include <vector>

#include "platform/message.h"
#include "deadline.h"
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
  int command, notify;
  platform::WindowId source;
};

// Messages that windows received, from any thread.
class MessageLog {
 public:
  void add(const platform::Message& m) {
    std::lock_guard lock(mutex_);
    seen_.push_back({m.type, m.window, m.x, m.y, m.button, m.key, m.modifiers, m.param, m.edge,
                     m.proposed ? *m.proposed : platform::Rect{}, m.command, m.notify, m.source});
  }
  std::vector<Seen> of(platform::WindowId w, platform::MessageType type) const {
    return matching([&](const Seen& s) { return s.window == w && s.type == type; });
  }
  std::vector<Seen> of(platform::MessageType type) const {
    return matching([&](const Seen& s) { return s.type == type; });
  }
  int count(platform::WindowId w, platform::MessageType type) const {
    return static_cast<int>(of(w, type).size());
  }
  std::vector<Seen> commands() const { return of(platform::MessageType::command); }
  // Commands with this notification from this control.
  int notifications(platform::WindowId source, int notify) const {
    return static_cast<int>(matching([&](const Seen& s) {
                              return s.type == platform::MessageType::command && s.source == source &&
                                     s.notify == notify;
                            }).size());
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
  std::vector<Seen> matching(const std::function<bool(const Seen&)>& wanted) const {
    std::lock_guard lock(mutex_);
    std::vector<Seen> out;
    for (const Seen& s : seen_)
      if (wanted(s)) out.push_back(s);
    return out;
  }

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
  return platform::create_window({.class_name = cls, .title = title, .x = x, .y = y, .client_width = w,
                                  .client_height = h, .style = style, .owner = owner});
}

// Dispatches the calling thread's messages until the predicate holds (false once the
// time passes: the shared deadline unless a pause of that length is all that is asked).
// `takes`, when given, sees each message first; what it took is not dispatched.
inline bool pump_until(const std::function<bool()>& done,
                       std::chrono::milliseconds timeout = give_up_time(),
                       const std::function<bool(platform::Message&)>& takes = {}) {
  auto deadline = std::chrono::steady_clock::now() + timeout;
  platform::Message m;
  while (!done()) {
    if (std::chrono::steady_clock::now() > deadline) return false;
    while (platform::peek_message(m))
      if (!(takes && takes(m))) platform::dispatch_message(m);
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
