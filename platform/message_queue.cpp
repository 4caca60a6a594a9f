// The per-thread message queue and its pumps: posted and sent calls first, then posted
// messages (mutex + eventfd), then translated X events, then paints; peek, get, wait,
// dispatch and quit; the registry of window handles. Relies on window_events.cpp for
// the translation and on the window records of window.cpp.
#include <poll.h>
#include <sys/eventfd.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <cstring>
#include <unordered_set>

#include "platform/x11/window_record.h"
#include "platform/x11/x11_native.h"

namespace platform {

// ---- posted messages --------------------------------------------------------------

PostedQueue::PostedQueue() : wake_fd(eventfd(0, EFD_NONBLOCK | EFD_CLOEXEC)) {
  if (wake_fd < 0) wake_error = errno;
}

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

bool PostedQueue::queue_call(QueuedCall call) {
  {
    std::lock_guard lock(mutex);
    if (!open || (call.sent && refuses_sent)) return false;
    calls.push_back(std::move(call));
  }
  wake();
  return true;
}

void PostedQueue::refuse_waiting(bool close) {
  std::deque<QueuedCall> dropped;
  {
    std::lock_guard lock(mutex);
    refuses_sent = true;
    if (close) {
      open = false;
      messages.clear();
      dropped.swap(calls);
    } else {
      for (auto it = calls.begin(); it != calls.end();) {
        if (it->sent) {
          dropped.push_back(std::move(*it));
          it = calls.erase(it);
        } else {
          ++it;
        }
      }
    }
  }
  for (QueuedCall& call : dropped)
    if (call.sent) call.sent->finish(SentCall::refused);
}

void SentCall::finish(State how) {
  state.store(how, std::memory_order_release);
  reply_to->wake();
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

// A handle is (generation << 32) | (slot + 1); a slot's generation grows each time its
// window ends, so an old handle never names the slot's next window.
struct HandleSlot {
  uint32_t generation = 1;
  std::shared_ptr<WindowRecord> record;
};
struct HandleTable {
  std::vector<HandleSlot> slots;
  std::vector<uint32_t> free_slots;
};
HandleTable& handles() {
  static HandleTable table;
  return table;
}

WindowId handle_for(uint32_t slot, uint32_t generation) {
  return reinterpret_cast<WindowId>((static_cast<uintptr_t>(generation) << 32) | (slot + 1));
}

HandleSlot* slot_of(WindowId window) {
  const auto value = reinterpret_cast<uintptr_t>(window);
  const uint32_t slot = static_cast<uint32_t>(value & 0xFFFFFFFFu) - 1;
  HandleTable& table = handles();
  if (value == 0 || slot >= table.slots.size()) return nullptr;
  HandleSlot& s = table.slots[slot];
  return s.record && s.generation == static_cast<uint32_t>(value >> 32) ? &s : nullptr;
}

}  // namespace

std::mutex& registry_mutex() {
  static std::mutex mutex;
  return mutex;
}

WindowRecord* record_locked(WindowId window) {
  HandleSlot* s = slot_of(window);
  return s ? s->record.get() : nullptr;
}

WindowRecord* own_record(WindowId window) {
  std::lock_guard lock(registry_mutex());
  WindowRecord* w = record_locked(window);
  return w && w->owner_thread == std::this_thread::get_id() ? w : nullptr;
}

std::shared_ptr<WindowRecord> shared_record(WindowId window) {
  std::lock_guard lock(registry_mutex());
  HandleSlot* s = slot_of(window);
  return s ? s->record : nullptr;
}

void register_live(std::shared_ptr<WindowRecord> window) {
  std::lock_guard lock(registry_mutex());
  HandleTable& table = handles();
  uint32_t slot;
  if (!table.free_slots.empty()) {
    slot = table.free_slots.back();
    table.free_slots.pop_back();
  } else {
    slot = static_cast<uint32_t>(table.slots.size());
    table.slots.emplace_back();
  }
  window->id = handle_for(slot, table.slots[slot].generation);
  table.slots[slot].record = std::move(window);
}

std::shared_ptr<WindowRecord> unregister_live(WindowRecord* window) {
  std::lock_guard lock(registry_mutex());
  HandleSlot* s = slot_of(window->id);
  if (!s || s->record.get() != window) return nullptr;
  std::shared_ptr<WindowRecord> record = std::move(s->record);
  ++s->generation;
  handles().free_slots.push_back(static_cast<uint32_t>(s - handles().slots.data()));
  return record;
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
    for (auto it = top_levels.rbegin(); it != top_levels.rend(); ++it) destroy_window((*it)->id);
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
    // A queue that nothing can wake would leave get_message asleep for good: such a
    // thread gets no connection either, and attach_thread says why.
    if (t->posted->wake_fd >= 0) t->display = XOpenDisplay(nullptr);
    if (t->display) {
      open_input_method(*t);
      watch_screen(t->display);
    }
    current_thread.state = std::move(t);
  }
  return *current_thread.state;
}

ThreadState* this_thread_if_attached() { return current_thread.state.get(); }

std::string attach_thread() {
  const ThreadState& t = this_thread();
  if (t.posted->wake_fd < 0)
    return std::string("cannot make a message queue (eventfd: ") + std::strerror(t.posted->wake_error) + ")";
  if (!t.display) return "cannot open the X display (is DISPLAY set?)";
  return {};
}

// Windows made while the last ones were destroyed end without messages.
ThreadState::~ThreadState() {
  end_signal_watcher_ends(*this);
  posted->refuse_waiting(true);
  std::vector<std::shared_ptr<WindowRecord>> records;
  for (auto it = windows.rbegin(); it != windows.rend(); ++it) {
    WindowRecord* w = *it;
    records.push_back(unregister_live(w));
    std::lock_guard lock(registry_mutex());
    unlink_locked(w);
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

// End signals and calls run first, then posted messages come, then input, then paint
// (only when nothing else waits).
bool take_next(ThreadState& t, Message& out, bool remove) {
  run_end_signals(t);
  run_queued_calls(t, false);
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
    if (is_key_message(out.type))
      if (WindowRecord* top = own_record(out.window)) out.window = key_target(t, top)->id;
    return true;
  }
  if (WindowRecord* w = pending_paint(t)) {
    out = Message{};
    out.type = MessageType::paint;
    out.window = w->id;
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

// Blocks until X input, a post or an end signal arrives, or timeout_ms passes (-1 = no
// limit).
void wait_for_input(ThreadState& t, int timeout_ms) {
  if (t.drags > 0 && (timeout_ms < 0 || timeout_ms > drag_poll_ms)) timeout_ms = drag_poll_ms;
  pollfd fds[3] = {{t.posted->wake_fd, POLLIN, 0}, {end_signal_fd(t), POLLIN, 0}, {-1, POLLIN, 0}};
  if (t.display) {
    if (x_events_waiting(t.display)) return;
    fds[2].fd = ConnectionNumber(t.display);
  }
  // Entries of -1 are left out by poll.
  if (poll(fds, 3, timeout_ms) > 0 && (fds[0].revents & POLLIN)) t.posted->drain_wake();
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

// The record of a message's window when the calling thread may dispatch to it.
WindowRecord* dispatchable(ThreadState& t, WindowId window) {
  WindowRecord* w = own_record(window);
  return w && w->thread == &t ? w : nullptr;
}

intptr_t call_procedure(ThreadState& t, WindowRecord* w, Message& message) {
  ++t.dispatch_depth;
  intptr_t result = w->window_class.procedure ? w->window_class.procedure(w->id, message)
                                              : default_window_proc(w->id, message);
  if (--t.dispatch_depth == 0) t.graveyard.clear();
  return result;
}

}  // namespace

intptr_t dispatch_message(Message& message) {
  ThreadState& t = this_thread();
  WindowRecord* w = dispatchable(t, message.window);
  if (!w) return 0;
  if (w->destroying && message.type != MessageType::destroy) return 0;
  switch (message.type) {
    case MessageType::activate: {
      ++t.dispatch_depth;  // keeps w alive across the focus work around the procedure
      before_activate(t, message);
      intptr_t result = dispatchable(t, message.window) ? call_procedure(t, w, message) : 0;
      if (dispatchable(t, message.window)) after_activate(t, message);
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
  message.window = window->id;
  ThreadState& t = this_thread();
  if (!dispatchable(t, window->id)) return 0;
  return call_procedure(t, window, message);
}

void purge_messages(ThreadState& t, WindowRecord* window) {
  auto for_window = [id = window->id](const Message& m) { return m.window == id; };
  std::erase_if(t.input, for_window);
  std::lock_guard lock(t.posted->mutex);
  std::erase_if(t.posted->messages, for_window);
}

// ---- posting ----------------------------------------------------------------------

bool post_message(WindowId window, Message message) {
  std::lock_guard lock(registry_mutex());
  WindowRecord* w = record_locked(window);
  if (!w) return false;
  message.window = window;
  // Posted under the registry lock, so a destroy that purges the queue cannot miss it.
  return w->queue->post(std::move(message));
}

void post_to_current_thread(Message message) { this_thread().posted->post(std::move(message)); }

bool run_queued_calls(ThreadState& t, bool sent_only) {
  bool ran = false;
  for (;;) {
    QueuedCall call;
    {
      std::lock_guard lock(t.posted->mutex);
      auto it = t.posted->calls.begin();
      if (sent_only) it = std::find_if(it, t.posted->calls.end(), [](const QueuedCall& c) { return c.sent != nullptr; });
      if (it == t.posted->calls.end()) return ran;
      call = std::move(*it);
      t.posted->calls.erase(it);
    }
    ++t.dispatch_depth;  // a window the work destroys stays in memory until it returns
    call.work();
    if (--t.dispatch_depth == 0) t.graveyard.clear();
    if (call.sent) call.sent->finish(SentCall::done);
    ran = true;
  }
}

bool post_call(WindowId window, std::function<void()> work) {
  std::shared_ptr<WindowRecord> w = shared_record(window);
  return w && w->queue->queue_call({std::move(work), nullptr});
}

bool send_call(WindowId window, std::function<void()> work) {
  std::shared_ptr<PostedQueue> queue;
  {
    std::shared_ptr<WindowRecord> w = shared_record(window);
    if (!w) return false;
    if (w->owner_thread == std::this_thread::get_id()) {
      work();
      return true;
    }
    queue = w->queue;
  }
  ThreadState& t = this_thread();
  auto sent = std::make_shared<SentCall>();
  sent->reply_to = t.posted;
  // The work refers to the caller's frame: it runs before this returns, or never.
  if (!queue->queue_call({std::move(work), sent})) return false;
  while (sent->state.load(std::memory_order_acquire) == SentCall::waiting) {
    if (run_queued_calls(t, true)) continue;
    pollfd fd{t.posted->wake_fd, POLLIN, 0};
    if (sent->state.load(std::memory_order_acquire) != SentCall::waiting) break;
    if (poll(&fd, 1, -1) > 0) t.posted->drain_wake();
  }
  return sent->state.load(std::memory_order_acquire) == SentCall::done;
}

void refuse_sent_calls() { this_thread().posted->refuse_waiting(false); }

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

namespace {
thread_local int modal_dialogs = 0;
}

ModalDialogScope::ModalDialogScope() { ++modal_dialogs; }
ModalDialogScope::~ModalDialogScope() { --modal_dialogs; }
int modal_dialog_depth() { return modal_dialogs; }

}  // namespace platform
