// The per-thread message queue and its pumps: posted messages (mutex + eventfd) first,
// then translated X events, then paints; peek, get, wait, dispatch and quit. Relies on
// window_events.cpp for the translation and on the window records of window.cpp.
#include <poll.h>
#include <sys/eventfd.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <unordered_set>

#include "platform/x11/window_record.h"
#include "platform/x11/x11_native.h"

namespace platform {

// ---- posted messages --------------------------------------------------------------

PostedQueue::PostedQueue() : wake_fd(eventfd(0, EFD_NONBLOCK | EFD_CLOEXEC)) {}

PostedQueue::~PostedQueue() {
  if (wake_fd >= 0) close(wake_fd);
}

bool PostedQueue::post(Message message) {
  {
    std::lock_guard lock(mutex);
    if (!open) return false;
    messages.push_back(std::move(message));
  }
  wake();
  return true;
}

void PostedQueue::wake() {
  uint64_t one = 1;
  [[maybe_unused]] ssize_t n = write(wake_fd, &one, sizeof one);
}

void PostedQueue::drain_wake() {
  uint64_t value;
  [[maybe_unused]] ssize_t n = read(wake_fd, &value, sizeof value);
}

// ---- registry of live windows -----------------------------------------------------

namespace {
std::unordered_set<WindowRecord*>& live_windows() {
  static std::unordered_set<WindowRecord*> set;
  return set;
}
}  // namespace

std::mutex& registry_mutex() {
  static std::mutex mutex;
  return mutex;
}
bool is_live_locked(WindowRecord* window) { return window && live_windows().count(window); }
WindowRecord* live_record(WindowId window) {
  std::lock_guard lock(registry_mutex());
  return is_live_locked(window) ? window : nullptr;
}
void register_live(WindowRecord* window) {
  std::lock_guard lock(registry_mutex());
  live_windows().insert(window);
}
void unregister_live(WindowRecord* window) {
  std::lock_guard lock(registry_mutex());
  live_windows().erase(window);
}

// ---- thread state -----------------------------------------------------------------

namespace {

// At a thread's end the windows it still has get the destruction destroyed windows get
// (destroy messages, so their procedures free what they hold) while the thread's state
// and connection still work; then the state goes.
struct CurrentThread {
  std::unique_ptr<ThreadState> state;
  ~CurrentThread() {
    if (!state) return;
    if (state->display) begin_closing(state->display);
    std::vector<WindowRecord*> top_levels;
    for (WindowRecord* w : state->windows)
      if (w->is_top_level()) top_levels.push_back(w);
    for (auto it = top_levels.rbegin(); it != top_levels.rend(); ++it) destroy_window(*it);
    state.reset();
  }
};
thread_local CurrentThread current_thread;

}  // namespace

ThreadState& this_thread() {
  if (!current_thread.state) {
    process_init();
    auto t = std::make_unique<ThreadState>();
    t->posted = std::make_shared<PostedQueue>();
    t->display = XOpenDisplay(nullptr);
    if (t->display) {
      open_input_method(*t);
      watch_screen(t->display);
    }
    current_thread.state = std::move(t);
  }
  return *current_thread.state;
}

ThreadState* this_thread_if_attached() { return current_thread.state.get(); }

void attach_thread() { this_thread(); }

// Windows made while the last ones were destroyed end without messages.
ThreadState::~ThreadState() {
  {
    std::lock_guard lock(posted->mutex);
    posted->open = false;
    posted->messages.clear();
  }
  for (auto it = windows.rbegin(); it != windows.rend(); ++it) {
    WindowRecord* w = *it;
    std::lock_guard lock(registry_mutex());
    live_windows().erase(w);
    if (w->owner) std::erase(w->owner->owned, w);
    for (WindowRecord* o : w->owned) o->owner = nullptr;
  }
  if (display) {
    begin_closing(display);
    for (WindowRecord* w : windows) {
      if (w->input_context) XDestroyIC(w->input_context);
      if (w->is_top_level()) XDestroyWindow(display, w->top);
    }
    if (input_method) XCloseIM(input_method);
    XCloseDisplay(display);
  }
  for (WindowRecord* w : windows) delete w;
}

// ---- taking messages --------------------------------------------------------------

void drain_x_events(ThreadState& t) {
  if (!t.display) return;
  while (XPending(t.display)) {
    XEvent event;
    XNextEvent(t.display, &event);
    handle_event(t, event);
  }
}

namespace {

WindowRecord* pending_paint(ThreadState& t) {
  for (WindowRecord* w : t.windows)
    if (w->paint_pending.load(std::memory_order_acquire) && w->visible && !w->destroying)
      return w;
  return nullptr;
}

// Posted messages come first, then input, then paint (only when nothing else waits).
bool take_next(ThreadState& t, Message& out, bool remove) {
  {
    std::lock_guard lock(t.posted->mutex);
    if (!t.posted->messages.empty()) {
      out = t.posted->messages.front();
      if (remove) t.posted->messages.pop_front();
      return true;
    }
  }
  if (!t.input.empty()) {
    out = t.input.front();
    if (remove) t.input.pop_front();
    if (is_key_message(out.type)) out.window = key_target(t, out.window);
    return true;
  }
  if (WindowRecord* w = pending_paint(t)) {
    out = Message{};
    out.type = MessageType::paint;
    out.window = w;
    if (remove) w->paint_pending.store(false, std::memory_order_release);
    return true;
  }
  return false;
}

// Flushes our requests and tells whether Xlib holds events already. Every exchange with
// the server, a flush included, may read events into Xlib's own queue, where a poll of
// the connection cannot see them: poll only after this said no, with no Xlib call between.
bool x_events_waiting(Display* display) { return XPending(display) > 0; }

// While a user drag runs, the pump looks at the pointer now and then: the window manager
// holds the pointer, so the release reaches nobody as an event.
constexpr int drag_poll_ms = 30;

// Blocks until X input or a post arrives, or timeout_ms passes (-1 = no limit).
void wait_for_input(ThreadState& t, int timeout_ms) {
  if (t.drags > 0 && (timeout_ms < 0 || timeout_ms > drag_poll_ms)) timeout_ms = drag_poll_ms;
  pollfd fds[2] = {{t.posted->wake_fd, POLLIN, 0}, {-1, POLLIN, 0}};
  int count = 1;
  if (t.display) {
    if (x_events_waiting(t.display)) return;
    fds[1].fd = ConnectionNumber(t.display);
    count = 2;
  }
  if (poll(fds, count, timeout_ms) > 0 && (fds[0].revents & POLLIN)) t.posted->drain_wake();
}

bool refill_and_take(ThreadState& t, Message& out, bool remove) {
  drain_x_events(t);
  check_drags(t);
  return take_next(t, out, remove);
}

}  // namespace

bool peek_message(Message& out, bool remove) {
  ThreadState& t = this_thread();
  return refill_and_take(t, out, remove);
}

bool get_message(Message& out) {
  ThreadState& t = this_thread();
  while (!refill_and_take(t, out, true)) wait_for_input(t, -1);
  return out.type != MessageType::quit;
}

bool wait_message(int timeout_ms) {
  ThreadState& t = this_thread();
  auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(timeout_ms);
  Message ignored;
  for (;;) {
    if (refill_and_take(t, ignored, false)) return true;
    // Whole milliseconds left, rounded up: rounded down, a wait of 1 ms would never poll.
    const auto left_us = std::chrono::duration_cast<std::chrono::microseconds>(
                             deadline - std::chrono::steady_clock::now())
                             .count();
    if (left_us <= 0) return false;
    wait_for_input(t, static_cast<int>((left_us + 999) / 1000));
  }
}

bool pump_x_until(ThreadState& t, const std::function<bool()>& done, int timeout_ms) {
  auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(timeout_ms);
  for (;;) {
    drain_x_events(t);
    if (done()) return true;
    auto left = std::chrono::duration_cast<std::chrono::milliseconds>(
                    deadline - std::chrono::steady_clock::now())
                    .count();
    if (left <= 0 || !t.display) return false;
    if (x_events_waiting(t.display)) continue;
    pollfd fd{ConnectionNumber(t.display), POLLIN, 0};
    poll(&fd, 1, static_cast<int>(left));
  }
}

// ---- dispatching ------------------------------------------------------------------

namespace {

bool dispatchable(ThreadState& t, WindowRecord* w) {
  if (!w || w->thread != &t) return false;
  std::lock_guard lock(registry_mutex());
  return is_live_locked(w);
}

intptr_t call_procedure(ThreadState& t, WindowRecord* w, Message& message) {
  ++t.dispatch_depth;
  intptr_t result = w->window_class.procedure ? w->window_class.procedure(w, message)
                                              : default_window_proc(w, message);
  if (--t.dispatch_depth == 0) t.graveyard.clear();
  return result;
}

}  // namespace

intptr_t dispatch_message(Message& message) {
  ThreadState& t = this_thread();
  WindowRecord* w = message.window;
  if (!dispatchable(t, w)) return 0;
  if (w->destroying && message.type != MessageType::destroy) return 0;
  switch (message.type) {
    case MessageType::activate: {
      ++t.dispatch_depth;  // keeps w alive across the focus work around the procedure
      before_activate(t, message);
      intptr_t result = dispatchable(t, w) ? call_procedure(t, w, message) : 0;
      if (dispatchable(t, w)) after_activate(t, message);
      if (--t.dispatch_depth == 0) t.graveyard.clear();
      return result;
    }
    case MessageType::moving:
    case MessageType::sizing:
      if (!message.proposed) {
        ++t.dispatch_depth;
        dispatch_drag_end(w, message);
        if (--t.dispatch_depth == 0) t.graveyard.clear();
        return 0;
      }
      break;
    case MessageType::paint:
      w->paint_pending.store(false, std::memory_order_release);
      break;
    default:
      break;
  }
  return call_procedure(t, w, message);
}

intptr_t send_message(WindowRecord* window, Message message) {
  message.window = window;
  ThreadState& t = this_thread();
  if (!dispatchable(t, window)) return 0;
  return call_procedure(t, window, message);
}

void purge_messages(ThreadState& t, WindowRecord* window) {
  auto for_window = [window](const Message& m) { return m.window == window; };
  std::erase_if(t.input, for_window);
  std::lock_guard lock(t.posted->mutex);
  std::erase_if(t.posted->messages, for_window);
}

// ---- posting ----------------------------------------------------------------------

bool post_message(WindowId window, Message message) {
  std::shared_ptr<PostedQueue> queue;
  {
    std::lock_guard lock(registry_mutex());
    if (!is_live_locked(window)) return false;
    queue = window->queue;
    message.window = window;
    // Posted under the registry lock, so a destroy that purges the queue cannot miss it.
    return queue->post(std::move(message));
  }
}

void post_to_current_thread(Message message) { this_thread().posted->post(std::move(message)); }

void post_quit(int exit_code) {
  Message quit;
  quit.type = MessageType::quit;
  quit.param = exit_code;
  post_to_current_thread(std::move(quit));
}

namespace {
thread_local bool (*thread_message_filter)(Message&) = nullptr;
}  // namespace

void set_thread_message_filter(bool (*filter)(Message&)) { thread_message_filter = filter; }

bool run_nested_loop(const std::function<bool()>& done,
                     const std::function<bool(Message&)>& pre_dispatch) {
  Message message;
  while (!done()) {
    if (!get_message(message)) {
      post_quit(static_cast<int>(message.param));
      return false;
    }
    if (pre_dispatch && pre_dispatch(message)) continue;
    if (thread_message_filter && thread_message_filter(message)) continue;
    dispatch_message(message);
  }
  return true;
}

namespace native {

void wake_owner(WindowId window) {
  std::lock_guard lock(registry_mutex());
  if (is_live_locked(window)) window->queue->wake();
}

}  // namespace native

}  // namespace platform
