// Activation and keyboard focus. The X input focus stays on the top-level window (where
// the window manager puts it); inside it the platform keeps one focused window per
// top-level, sends kill_focus / set_focus when it changes and restores it when the
// top-level becomes active again.
#include "platform/x11/window_record.h"

namespace platform {
namespace {

void move_focus(ThreadState& t, WindowRecord* target) {
  WindowRecord* old = t.focus;
  if (old == target) return;
  t.focus = target;
  if (target) top_level_of(target)->focus_child = target;
  if (old) {
    Message kill;
    kill.type = MessageType::kill_focus;
    kill.source = target ? target->id : nullptr;
    send_message(old, kill);
  }
  if (target && t.focus == target) {
    Message set;
    set.type = MessageType::set_focus;
    set.source = old ? old->id : nullptr;
    send_message(target, set);
  }
}

void queue_activate(ThreadState& t, WindowRecord* top, bool active) {
  Message m;
  m.type = MessageType::activate;
  m.window = top->id;
  m.param = active ? 1 : 0;
  t.input.push_back(m);
}

}  // namespace

void focus_event(ThreadState& t, XFocusChangeEvent& event) {
  // Grabs (menus, the window manager's key bindings) do not change the active window.
  if (event.mode == NotifyGrab || event.mode == NotifyUngrab) return;
  if (event.detail == NotifyPointer || event.detail == NotifyPointerRoot ||
      event.detail == NotifyDetailNone)
    return;
  WindowRecord* w = record_for_xid(t, event.window);
  if (!w || !w->is_top_level() || event.window != w->top) return;
  if (event.type == FocusIn) {
    if (t.x_focus == w) return;
    if (t.x_focus) queue_activate(t, t.x_focus, false);
    t.x_focus = w;
    if (w->input_context) XSetICFocus(w->input_context);
    queue_activate(t, w, true);
  } else {
    if (event.detail == NotifyInferior || t.x_focus != w) return;
    t.x_focus = nullptr;
    if (w->input_context) XUnsetICFocus(w->input_context);
    queue_activate(t, w, false);
  }
}

void before_activate(ThreadState& t, Message& message) {
  WindowRecord* w = own_record(message.window);
  if (!w) return;
  if (message.param) {
    t.active = w;
    return;
  }
  if (t.focus && top_level_of(t.focus) == w) move_focus(t, nullptr);
  if (t.active == w) t.active = nullptr;
}

void after_activate(ThreadState& t, Message& message) {
  WindowRecord* w = own_record(message.window);
  if (!w || !message.param || t.active != w) return;
  if (t.focus && top_level_of(t.focus) == w) return;  // the procedure chose already
  move_focus(t, w->focus_child ? w->focus_child : w);
}

void forget_focus(ThreadState& t, WindowRecord* window) {
  if (t.focus == window) t.focus = nullptr;
  WindowRecord* top = top_level_of(window);
  if (top->focus_child == window) top->focus_child = nullptr;
  if (t.active == window) t.active = nullptr;
  if (t.x_focus == window) t.x_focus = nullptr;
}

void set_focus(WindowId window) {
  ThreadState& t = this_thread();
  if (!window) {
    move_focus(t, nullptr);
    return;
  }
  WindowRecord* w = own_record(window);
  if (!w) return;
  WindowRecord* top = top_level_of(w);
  top->focus_child = w;
  if (t.active == top) move_focus(t, w);
}

WindowId focused_window() {
  ThreadState* t = this_thread_if_attached();
  return t && t->focus ? t->focus->id : nullptr;
}

}  // namespace platform
