// Translation of a thread's X events into messages: exposure to paint, the close box,
// geometry and frame changes, focus, keys and the mouse (buttons, double clicks, wheel,
// motion), file drops. Relies on keyboard.cpp, focus.cpp, window_manager.cpp and
// xdnd_target.cpp for the details.
#include <X11/Xatom.h>

#include <cstdlib>

#include "platform/x11/window_record.h"
#include "platform/x11/x11_native.h"

namespace platform {

namespace {

// Double clicks: second press of the same button on the same window within this time
// and this distance of the first.
constexpr Time double_click_ms = 500;
constexpr int double_click_distance = 2;

void queue(ThreadState& t, WindowRecord* w, MessageType type, Message message = {}) {
  message.type = type;
  message.window = w->id;
  t.input.push_back(std::move(message));
}

// A mouse message at the event's place in the window's client area (the top window of a
// window with a menu bar starts its client area below the band).
Message mouse_message(WindowRecord* w, ::Window event_window, int x, int y, unsigned state) {
  Message m;
  m.x = x;
  m.y = event_window == w->top && w->top != w->client ? y - w->menu_band : y;
  m.modifiers = modifiers_from_state(state);
  return m;
}

unsigned button_bit(int button) {
  switch (button) {
    case 1: return mod_left_button;
    case 2: return mod_middle_button;
    case 3: return mod_right_button;
    default: return 0;
  }
}

// Without a window manager nobody activates a window on a click: do what one would.
void click_to_focus(ThreadState& t, WindowRecord* w) {
  WindowRecord* top = top_level_of(w);
  if (top->style.popup || t.x_focus == top || window_manager_running()) return;
  native::ErrorTrap trap(t.display);
  XRaiseWindow(t.display, top->top);
  XSetInputFocus(t.display, top->top, RevertToParent, CurrentTime);
}

void button_event(ThreadState& t, XButtonEvent& e, bool press) {
  WindowRecord* w = record_for_xid(t, e.window);
  if (!w) return;
  Message m = mouse_message(w, e.window, e.x, e.y, e.state);
  if (e.button == Button4 || e.button == Button5) {
    if (press) {
      m.param = e.button == Button4 ? 120 : -120;
      queue(t, w, MessageType::wheel, m);
    }
    return;
  }
  if (e.button > Button3) return;
  m.button = static_cast<int>(e.button);
  if (press) {
    m.modifiers |= button_bit(m.button);
    click_to_focus(t, w);
    ClickRecord& last = t.last_click;
    bool is_double = w->window_class.double_clicks && last.window == e.window &&
                     last.button == m.button && e.time - last.time <= double_click_ms &&
                     std::abs(e.x_root - last.x_root) <= double_click_distance &&
                     std::abs(e.y_root - last.y_root) <= double_click_distance;
    // A third press starts a new pair.
    last = is_double ? ClickRecord{} : ClickRecord{e.window, m.button, e.time, e.x_root, e.y_root};
    queue(t, w, is_double ? MessageType::button_double : MessageType::button_down, m);
  } else {
    m.modifiers &= ~button_bit(m.button);
    queue(t, w, MessageType::button_up, m);
  }
}

void motion_event(ThreadState& t, XMotionEvent& e) {
  WindowRecord* w = record_for_xid(t, e.window);
  if (!w) return;
  Message m = mouse_message(w, e.window, e.x, e.y, e.state);
  // Only the latest position of a run of motions matters.
  if (!t.input.empty() && t.input.back().type == MessageType::mouse_move &&
      t.input.back().window == w->id) {
    t.input.back().x = m.x;
    t.input.back().y = m.y;
    t.input.back().modifiers = m.modifiers;
    return;
  }
  queue(t, w, MessageType::mouse_move, m);
}

void client_message(ThreadState& t, XClientMessageEvent& e) {
  if (handle_drop_client_message(t, e)) return;
  WindowRecord* w = record_for_xid(t, e.window);
  if (!w || e.message_type != native::atom(t.display, "WM_PROTOCOLS")) return;
  // A window without a close box ignores the request; the window manager must not get
  // to kill the client for want of WM_DELETE_WINDOW either.
  if (static_cast<Atom>(e.data.l[0]) == native::atom(t.display, "WM_DELETE_WINDOW") &&
      w->style.close_box)
    queue(t, w, MessageType::close);
}

}  // namespace

void handle_event(ThreadState& t, XEvent& event) {
  if (XFilterEvent(&event, None)) return;
  note_screen_event(t.display, event);
  switch (event.type) {
    case Expose:
      if (WindowRecord* w = record_for_xid(t, event.xexpose.window)) {
        if (event.xexpose.window == w->client) w->paint_pending.store(true, std::memory_order_release);
      }
      break;
    case ConfigureNotify:
    case ReparentNotify:
    case MapNotify:
    case UnmapNotify: {
      ::Window xid = event.type == ConfigureNotify ? event.xconfigure.window
                     : event.type == ReparentNotify ? event.xreparent.window
                     : event.type == MapNotify     ? event.xmap.window
                                                   : event.xunmap.window;
      for (WindowRecord* w : t.windows) {
        if (!w->is_top_level() || (w->top != xid && w->frame != xid)) continue;
        if (event.type == ReparentNotify && xid == w->top) track_frame(w);
        if (event.type == MapNotify && xid == w->top) w->mapped = true;
        if (event.type == UnmapNotify && xid == w->top) w->mapped = false;
        if (event.type == ConfigureNotify && xid == w->top)
          layout_band(w, {event.xconfigure.width, event.xconfigure.height});
        observe_geometry(w);
        break;
      }
      break;
    }
    case PropertyNotify:
      if (WindowRecord* w = record_for_xid(t, event.xproperty.window)) {
        if (event.xproperty.atom == native::atom(t.display, "_NET_FRAME_EXTENTS")) {
          read_frame_extents(w);
          // A new frame moves the outer edges, not the window: nobody dragged it.
          if (!w->user_drag && !w->programmatic) report_geometry(w, Report::queued);
        }
      }
      break;
    case FocusIn:
    case FocusOut:
      focus_event(t, event.xfocus);
      break;
    case KeyPress:
    case KeyRelease:
      translate_key(t, event.xkey, event.type == KeyPress);
      break;
    case ButtonPress:
    case ButtonRelease:
      button_event(t, event.xbutton, event.type == ButtonPress);
      break;
    case MotionNotify:
      motion_event(t, event.xmotion);
      break;
    case ClientMessage:
      client_message(t, event.xclient);
      break;
    case SelectionNotify:
      handle_drop_selection(t, event.xselection);
      break;
    case MappingNotify:
      XRefreshKeyboardMapping(&event.xmapping);
      keyboard_mapping_changed(t);
      break;
    default:
      break;
  }
}

}  // namespace platform
