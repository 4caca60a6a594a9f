// Core platform internals: the record behind a window id, the per-thread state (X
// connection, queues, focus) and the calls the core's files make to each other.
// Only the core's own .cpp files include this header (it pulls in Xlib).
#pragma once
#include <X11/Xlib.h>
#include <X11/Xutil.h>

#include <atomic>
#include <deque>
#include <functional>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <unordered_map>
#include <vector>

#include "platform/keys.h"
#include "platform/message.h"
#include "platform/window.h"

namespace platform {

struct ThreadState;

// A call sent to another thread: its sender waits until the owner has run it or
// refused it, and is woken through its own queue.
struct SentCall {
  enum State { waiting, done, refused };
  std::atomic<int> state{waiting};
  std::shared_ptr<struct PostedQueue> reply_to;
  void finish(State how);
};

struct QueuedCall {
  std::function<void()> work;
  std::shared_ptr<SentCall> sent;  // nullptr for a posted call
};

// Messages and calls posted or sent from any thread; the owner drains them. `mutex`
// guards the two lists and the flags, and is held for no X call. The eventfd wakes a
// blocked get_message and a waiting sender.
struct PostedQueue {
  std::mutex mutex;
  std::deque<Message> messages;
  std::deque<QueuedCall> calls;
  int wake_fd = -1;            // -1 when none could be made (wake_error says why)
  int wake_error = 0;
  bool open = true;            // false once the owner thread has ended
  bool refuses_sent = false;   // the owner waits without pumping until the process ends
  PostedQueue();
  ~PostedQueue();
  bool post(Message message);
  bool queue_call(QueuedCall call);
  // The owner: sent calls waiting now fail; with `close`, everything queued goes.
  void refuse_waiting(bool close);
  void wake();
  void drain_wake();
};

// Window-manager frame around the client window: left, right, top, bottom.
struct Extents {
  int left = 0, right = 0, top = 0, bottom = 0;
  bool operator==(const Extents&) const = default;
};

// Everything here belongs to the owner thread unless its comment says otherwise. Other
// threads reach a record only through shared_record(), which keeps its memory, and read
// only the fields set before the handle was given out, the atomics, and what a mutex of
// its own guards.
struct WindowRecord {
  WindowId id = nullptr;  // set at registration, then fixed
  WindowClass window_class;
  WindowStyle style;
  ThreadState* thread = nullptr;  // valid on the owner thread only
  std::thread::id owner_thread;
  Display* display = nullptr;     // the owner thread's connection
  std::shared_ptr<PostedQueue> queue;

  ::Window top = 0;     // outermost X window we created
  ::Window client = 0;  // client area (== top without a menu bar)
  ::Window frame = 0;   // window-manager frame, 0 while not reparented
  int menu_band = 0;    // height of the menu bar band above the client area

  WindowRecord* parent = nullptr;  // child windows
  // Owner and owned windows may belong to other threads, which end them at any moment:
  // ids, resolved under the registry lock, which guards these three.
  WindowId owner = nullptr;  // top-level windows
  std::vector<WindowId> owned;
  bool takes_owned = true;  // false once the window's end has begun
  std::vector<WindowRecord*> children;
  WindowRecord* menu_bar = nullptr;  // child of class menu_bar_class in the band
  MenuId menu = nullptr;
  int control_id = 0;
  std::atomic<void*> user_data{nullptr};

  std::mutex title_mutex;  // guards title
  std::string title;

  // The geometry the owner reported last (screen coordinates), for other threads.
  std::mutex snapshot_mutex;  // guards the two rectangles
  Rect snapshot_outer, snapshot_client;

  std::atomic<bool> paint_pending{false};
  std::atomic<bool> visible{false};
  bool mapped = false;  // MapNotify seen for the top window
  bool destroying = false;
  std::atomic<bool> accepts_drops{false};
  XIC input_context = nullptr;

  // Geometry as last reported to the procedure (screen coordinates; children: outer is
  // relative to the parent's client area).
  Extents extents;
  Rect settled_outer;
  Rect settled_client;
  int programmatic = 0;         // > 0 while the program's own change is applied
  bool user_drag = false;       // the user moves or resizes it (button still held)
  bool drag_dispatch = false;   // moving/sizing dispatched: report the old rects
  Rect drag_start_outer, drag_start_client;

  WindowRecord* focus_child = nullptr;  // top-level: who gets the focus on activation

  bool is_top_level() const { return !style.child; }
};

struct ClickRecord {
  ::Window window = 0;
  int button = 0;
  Time time = 0;
  int x_root = 0, y_root = 0;
};

struct ThreadState {
  Display* display = nullptr;
  std::shared_ptr<PostedQueue> posted;
  std::deque<Message> input;                // translated X events and internal marks
  std::vector<WindowRecord*> windows;       // creation order
  std::unordered_map<::Window, WindowRecord*> by_xid;
  std::vector<std::shared_ptr<WindowRecord>> graveyard;  // kept until no dispatch runs
  int dispatch_depth = 0;
  WindowRecord* x_focus = nullptr;  // top-level holding the X input focus
  WindowRecord* active = nullptr;   // active top-level as seen by the procedures
  WindowRecord* focus = nullptr;    // window with the keyboard focus
  XIM input_method = nullptr;
  unsigned num_lock_mask = 0;
  int drags = 0;                    // windows in a user drag
  int drag_end_modifiers = -1;      // while moving/sizing is handled: keys held at the end
  ClickRecord last_click;
  ~ThreadState();
};

// Thread state of the caller, created on first use.
ThreadState& this_thread();
ThreadState* this_thread_if_attached();

// Registry of live windows, shared by all threads. registry_mutex guards the handle table
// and the links between records (children, owner, owned); it is held for no X call.
std::mutex& registry_mutex();
// Under registry_mutex: the live window's record, nullptr for a stale or null handle.
WindowRecord* record_locked(WindowId window);
// The record of a live window the calling thread created, nullptr otherwise.
WindowRecord* own_record(WindowId window);
// Any thread: the live window's record, kept in memory while the pointer is held (the
// window itself may end meanwhile).
std::shared_ptr<WindowRecord> shared_record(WindowId window);
// Gives the record its handle and makes it live.
void register_live(std::shared_ptr<WindowRecord> window);
// The handle becomes stale; the registry's share of the record is returned.
std::shared_ptr<WindowRecord> unregister_live(WindowRecord* window);
// The owner thread: runs the calls posted and sent to it (only the sent ones while it
// waits on a call of its own); true when it ran any.
bool run_queued_calls(ThreadState& t, bool sent_only);

// Screen metrics follow the server: a window-owning thread's connection watches the root
// window, and a change of its size or of the work area makes the metrics be read again.
void watch_screen(Display* display);
void note_screen_event(Display* display, const XEvent& event);

// Process-wide X set-up (done before main already); idempotent.
void process_init();

// end_signals.cpp: the pipe the pumps of the watching thread poll (-1 on other threads),
// the handler's runs for what it holds, and the watching thread's end.
int end_signal_fd(const ThreadState& t);
void run_end_signals(const ThreadState& t);
void end_signal_watcher_ends(const ThreadState& t);

// message_queue.cpp
void drain_x_events(ThreadState& t);
void handle_event(ThreadState& t, XEvent& event);
// Reads X events (translating them, dispatching nothing) until done() holds or the time
// passes; false on time-out.
bool pump_x_until(ThreadState& t, const std::function<bool()>& done, int timeout_ms);
intptr_t send_message(WindowRecord* window, Message message);  // synchronous dispatch
void purge_messages(ThreadState& t, WindowRecord* window);

// xdnd_target.cpp: file drops onto top-level windows. The first is true when the event
// was an XDND message.
bool handle_drop_client_message(ThreadState& t, XClientMessageEvent& e);
void handle_drop_selection(ThreadState& t, XSelectionEvent& e);

// window.cpp
WindowRecord* top_level_of(WindowRecord* window);
// Under registry_mutex, at the window's end: it leaves its owner's and its parent's
// lists, and the windows it still owns have no owner any more.
void unlink_locked(WindowRecord* window);
WindowRecord* record_for_xid(ThreadState& t, ::Window xid);

// display_connection.cpp
// The calling thread is about to close its connection at its end: a server that is
// already gone must not end the process from here.
void begin_closing(Display* display);

// window_manager.cpp
bool window_manager_running();  // checked once per process
Extents expected_extents(const WindowStyle& style);
// `whole` is the size of the X window: the client area and the menu bar band.
void set_wm_properties(Display* display, ::Window xid, const WindowStyle& style, Size whole,
                       WindowRecord* owner);
void set_size_hints(Display* display, ::Window xid, const WindowStyle& style, Size whole);
Point default_top_left(Display* display);
void observe_geometry(WindowRecord* window);
// Takes the window's geometry as settled; move/size messages for what changed since the
// last report are dropped, queued or dispatched at once.
enum class Report { silently, queued, at_once };
void report_geometry(WindowRecord* window, Report how);
void track_frame(WindowRecord* window);
void read_frame_extents(WindowRecord* window);
void check_drags(ThreadState& t);
void dispatch_drag_end(WindowRecord* window, Message& message);
void layout_band(WindowRecord* window, Size top_size);
unsigned held_buttons_and_keys(Display* display);

// keyboard.cpp
void open_input_method(ThreadState& t);
void keyboard_mapping_changed(ThreadState& t);
void create_input_context(ThreadState& t, WindowRecord* window, long& event_mask);
// Queues key and character messages addressed to the event's top-level window.
void translate_key(ThreadState& t, XKeyEvent& event, bool press);
bool is_key_message(MessageType type);
// The window that takes the keys of top-level window `top` now.
WindowRecord* key_target(ThreadState& t, WindowRecord* top);
unsigned modifiers_from_state(unsigned state);

// focus.cpp
void focus_event(ThreadState& t, XFocusChangeEvent& event);
void before_activate(ThreadState& t, Message& message);
void after_activate(ThreadState& t, Message& message);
void forget_focus(ThreadState& t, WindowRecord* window);

}  // namespace platform
