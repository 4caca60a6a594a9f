// Messages and the per-thread message queue. Every thread that owns windows has one
// queue: its X events translated into Message records, plus messages and calls posted
// or sent to it from any thread. A window's messages arrive only on the thread that
// created it.
// Threads: attach_thread, the pumps, dispatch_message, post_quit, post_to_current_thread,
// run_nested_loop, refuse_sent_calls and watch_end_signals act on the calling thread's own queue;
// post_message, post_call, send_call and current_modifiers may come from any thread.
#pragma once
#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "platform/geometry.h"
#include "platform/window_id.h"

namespace platform {

enum class MessageType : uint16_t {
  none,
  create,        // dispatched inside create_window, before it returns
  destroy,       // dispatched inside destroy_window; children first
  close,         // the close box (WM_DELETE_WINDOW); the default handling destroys
  paint,         // the window must redraw its client area (coalesced)
  move,          // x, y = new outer top-left in screen coordinates, of a child window in
                 // its parent's client coordinates (only when it changed)
  moving,        // the user moved the window (when the drag ends): *proposed = the new outer
                 // rect, may be adjusted; outer_rect() still gives the rect before the drag
  sizing,        // the user resized it (likewise): *proposed, edge says which edges moved
  size,          // x, y = new client width, height (only when it differs from the last one)
  activate,      // param = 1 when the top-level window became active, 0 when it lost it
  set_focus,     // the window got the keyboard focus
  kill_focus,    // the window lost the keyboard focus
  key_down,      // key = Key code, modifiers
  key_up,
  character,     // key = one UTF-16 unit of typed text
  button_down,   // button = 1 left, 2 middle, 3 right; x, y client coordinates; modifiers
  button_up,
  button_double, // second press of a double click (windows of a class with double_clicks)
  mouse_move,    // x, y client coordinates; modifiers carry the held buttons
  wheel,         // param = +120 per notch away from the user, -120 towards; x, y client
  command,       // command = identifier; from a control also notify and source
  drop_files,    // files = the dropped paths
  timer_tick,    // reserved for the platform's own use
  quit,          // param = exit code; ends the outermost message loop
  user,          // free for the program: param and command carry its data
};

// Sizing edges (bit set: left|top etc.).
enum Edge : int { edge_none = 0, edge_left = 1, edge_right = 2, edge_top = 4, edge_bottom = 8 };

// Notifications carried by command messages from controls.
enum Notify : int {
  notify_none = 0,
  notify_clicked = 1,      // push button clicked
  notify_set_focus = 2,    // edit field gained the focus
  notify_kill_focus = 3,   // edit field lost the focus
  notify_changed = 4,      // edit text, trackbar value or check box changed; list row selected
  notify_activated = 5,    // list row double-clicked
};

struct Message {
  MessageType type = MessageType::none;
  WindowId window = nullptr;
  int x = 0, y = 0;
  int button = 0;
  int key = 0;
  unsigned modifiers = 0;
  int command = 0;
  int notify = notify_none;
  WindowId source = nullptr;
  intptr_t param = 0;
  Rect* proposed = nullptr;
  int edge = edge_none;
  std::vector<std::string> files;
};

// Makes sure the calling thread has its queue and X connection. Called implicitly by
// window creation and the pumps; harmless to call again. Empty when the thread has both;
// otherwise what is missing, in a few words for the operator.
std::string attach_thread();

// Takes the next message of the calling thread's queue without waiting; false when none.
// With remove = false the message stays in the queue (a later peek or get sees it again).
bool peek_message(Message& out, bool remove = true);
// Waits for the next message. Returns false when it is the quit message (out holds it).
bool get_message(Message& out);
// Waits at most timeout_ms for a message to arrive; true when one is waiting.
bool wait_message(int timeout_ms);
// Hands a message to its window's procedure (a message for no window is dropped).
intptr_t dispatch_message(Message& message);

// Posts to the queue of the thread that owns the window; safe from any thread.
bool post_message(WindowId window, Message message);

// Runs work on the thread that owns the window, from its pumps, before its messages;
// false (work dropped) when the window is gone or its thread has ended. From the owner
// itself the work is queued like a post.
bool post_call(WindowId window, std::function<void()> work);
// Runs work on the thread that owns the window and returns once it has run there (at
// once when the caller owns the window). While it waits, the caller runs the calls sent
// to itself, so two threads sending to each other both finish. False, without running
// work, when the window is gone, its thread has ended, or its thread refuses sent calls.
bool send_call(WindowId window, std::function<void()> work);
// From now on calls sent to the calling thread fail at once, and those waiting fail now:
// for a thread about to wait without pumping until the process ends.
void refuse_sent_calls();
// SIGTERM, SIGINT and SIGHUP from now on reach the calling thread's pumps instead of
// ending the process: each one runs handler(its number) there, before posted calls. The
// signal handler itself only writes the number into a pipe that the pumps read. False,
// with the signals left as they were, when the pipe cannot be made.
bool watch_end_signals(void (*handler)(int signal));
// Posts to the calling thread's own queue.
void post_quit(int exit_code);
void post_to_current_thread(Message message);

// The calling thread's own filter (its modeless dialogs' keys, say), which every nested
// message loop of the thread applies after the loop's own pre_dispatch, so that those
// windows work the same inside modal boxes. True from the filter: it handled the message.
void set_thread_message_filter(bool (*filter)(Message&));

// A nested message loop (modal boxes, menus, waits): gets and dispatches the calling
// thread's messages until done() holds, which must become true through a message. A
// pre_dispatch that returns true has handled the message itself; then the thread's filter
// has its turn. At the quit message it posts the quit again, so the outer loop ends too,
// and returns false.
bool run_nested_loop(const std::function<bool()>& done,
                     const std::function<bool(Message&)>& pre_dispatch = {});

// Modal dialogs (message boxes, choosers, property pages) running on the calling thread:
// each holds a scope for as long as its loop waits, so the thread's other windows can
// tell that a dialog is up and start no second wait inside it.
class ModalDialogScope {
 public:
  ModalDialogScope();
  ~ModalDialogScope();
  ModalDialogScope(const ModalDialogScope&) = delete;
  ModalDialogScope& operator=(const ModalDialogScope&) = delete;
};
int modal_dialog_depth();

// Shift, Ctrl, Alt and mouse buttons held right now (Modifier bits of keys.h); while a
// moving or sizing message is handled, as they were when the user's drag ended.
unsigned current_modifiers();

}  // namespace platform
