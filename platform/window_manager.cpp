// Working with the window manager: frame extents (_NET_FRAME_EXTENTS, asked for ahead with
// _NET_REQUEST_FRAME_EXTENTS), size hints for fixed sizes, Motif hints for the close box,
// transient owners, outer top-left placement, the foreground, geometry and its messages,
// and the user's drags of the frame (moving / sizing when the drag ends).
#include <X11/Xatom.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <map>
#include <optional>
#include <poll.h>
#include <tuple>

#include "metrics.h"
#include "platform/x11/window_record.h"
#include "platform/x11/x11_native.h"

namespace platform {
namespace {

constexpr unsigned long any_button = Button1Mask | Button2Mask | Button3Mask;
// How long a programmatic change may take the window manager before we stop waiting.
constexpr int window_manager_reply_ms = 500;

// _MOTIF_WM_HINTS, listing what is allowed (window managers such as openbox ignore the
// "all but the listed" form).
constexpr unsigned long motif_functions = 1, motif_decorations = 2;
constexpr unsigned long func_resize = 2, func_move = 4, func_minimize = 8, func_maximize = 16,
                        func_close = 32;
constexpr unsigned long decor_border = 2, decor_resize = 4, decor_title = 8, decor_menu = 16,
                        decor_minimize = 32, decor_maximize = 64;

std::atomic<int> wm_state{-1};  // -1 unknown, 0 none, 1 running
std::mutex extents_mutex;  // guards extents_by_style; never held while the window manager is asked
std::map<std::tuple<bool, bool, bool>, Extents> extents_by_style;

// The connection every probe asks on, for the life of the process: the ids of its probe
// windows are never given out again, so an answer the window manager sends after a probe
// gave up lands on a window that is gone, never on a later probe's. One probe at a time
// uses it.
std::mutex probe_mutex;
Display* probe_connection() {
  static Display* const d = native::open_connection();
  return d;
}

// The window's _NET_FRAME_EXTENTS, nothing when it has none.
std::optional<Extents> extents_property(Display* d, ::Window xid) {
  std::optional<Extents> e;
  Atom type;
  int format;
  unsigned long count, after;
  unsigned char* data = nullptr;
  native::ErrorTrap trap(d);
  if (XGetWindowProperty(d, xid, native::atom(d, "_NET_FRAME_EXTENTS"), 0, 4, False, XA_CARDINAL,
                         &type, &format, &count, &after, &data) == Success &&
      data) {
    if (format == 32 && count == 4) {
      auto* v = reinterpret_cast<long*>(data);
      e = Extents{static_cast<int>(v[0]), static_cast<int>(v[1]), static_cast<int>(v[2]),
                  static_cast<int>(v[3])};
    }
    XFree(data);
  }
  return e;
}

Extents read_extents(Display* d, ::Window xid) { return extents_property(d, xid).value_or(Extents{}); }

// Asks the window manager for the frame it would give a window of this style, on the
// probe connection so no thread's events are disturbed. A window manager that has only
// just started may drop a request: ask again until it answers. Only a new value on this
// probe's own window is its answer.
std::optional<Extents> probe_extents(const WindowStyle& style) {
  std::lock_guard lock(probe_mutex);
  Display* d = probe_connection();
  if (!d) return std::nullopt;
  ::Window root = DefaultRootWindow(d);
  XSetWindowAttributes a{};
  a.event_mask = PropertyChangeMask;
  ::Window probe = XCreateWindow(d, root, 0, 0, 100, 100, 0, CopyFromParent, InputOutput,
                                 CopyFromParent, CWEventMask, &a);
  set_wm_properties(d, probe, style, {100, 100}, nullptr);
  Atom extents_atom = native::atom(d, "_NET_FRAME_EXTENTS");
  XEvent request{};
  request.xclient.type = ClientMessage;
  request.xclient.window = probe;
  request.xclient.message_type = native::atom(d, "_NET_REQUEST_FRAME_EXTENTS");
  request.xclient.format = 32;
  bool answered = false;
  for (int attempt = 0; attempt < 20 && !answered; ++attempt) {
    XSendEvent(d, root, False, SubstructureRedirectMask | SubstructureNotifyMask, &request);
    XFlush(d);
    auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(100);
    while (!answered) {
      while (!answered && XPending(d)) {
        XEvent event;
        XNextEvent(d, &event);
        answered = event.type == PropertyNotify && event.xproperty.window == probe &&
                   event.xproperty.atom == extents_atom && event.xproperty.state == PropertyNewValue;
      }
      auto left = std::chrono::duration_cast<std::chrono::milliseconds>(
                      deadline - std::chrono::steady_clock::now())
                      .count();
      if (answered || left <= 0) break;
      pollfd fd{ConnectionNumber(d), POLLIN, 0};
      poll(&fd, 1, static_cast<int>(left));
    }
  }
  std::optional<Extents> answer;
  if (answered) answer = extents_property(d, probe);
  XDestroyWindow(d, probe);
  XFlush(d);
  return answer;
}

struct Geometry {
  Rect outer;      // screen coordinates
  Rect client;     // screen coordinates
  Point position;  // what move messages carry
};

Geometry read_geometry(WindowRecord* w) {
  Display* d = w->display;
  ::Window root, child;
  int x = 0, y = 0, sx = 0, sy = 0;
  unsigned width = 0, height = 0, border = 0, depth = 0;
  native::ErrorTrap trap(d);
  XGetGeometry(d, w->top, &root, &x, &y, &width, &height, &border, &depth);
  XTranslateCoordinates(d, w->top, root, 0, 0, &sx, &sy, &child);
  int W = static_cast<int>(width), H = static_cast<int>(height);
  Geometry g;
  if (!w->is_top_level()) {
    g.outer = g.client = {sx, sy, sx + W, sy + H};
    g.position = {x, y};
    return g;
  }
  const Extents& e = w->extents;
  if (w->frame) {
    g.outer = {sx - e.left, sy - e.top, sx + W + e.right, sy + H + e.bottom};
  } else {
    // Not framed (yet): the window's own position is its outer top-left.
    g.outer = {sx, sy, sx + W + e.left + e.right, sy + H + e.top + e.bottom};
    sx += e.left;
    sy += e.top;
  }
  g.client = {sx, sy + w->menu_band, sx + W, sy + H};
  g.position = {g.outer.left, g.outer.top};
  return g;
}

void deliver(WindowRecord* w, Report how, Message m) {
  if (how == Report::at_once) {
    send_message(w, m);
  } else {
    m.window = w->id;
    w->thread->input.push_back(m);
  }
}

bool managed_by_window_manager(WindowRecord* w) { return w->frame != 0 && window_manager_running(); }

// Applies the program's own change of position and/or client size on the owner thread:
// waits for the window manager to carry it out, then reports move / size at once.
void apply_geometry(WindowRecord* w, std::optional<Point> at, std::optional<Size> client) {
  Display* d = w->display;
  int cw = client ? std::max(1, client->width) : 0;
  int ch = client ? std::max(1, client->height) + w->menu_band : 0;
  if (client && w->is_top_level() && !w->style.resizable && !w->style.popup)
    set_size_hints(d, w->top, w->style, {cw, ch});  // else the window manager clamps it back
  if (at && client) XMoveResizeWindow(d, w->top, at->x, at->y, cw, ch);
  else if (at) XMoveWindow(d, w->top, at->x, at->y);
  else if (client) XResizeWindow(d, w->top, cw, ch);
  if (client && w->is_top_level()) layout_band(w, {cw, ch});
  XFlush(d);
  if (managed_by_window_manager(w)) {
    ++w->programmatic;
    pump_x_until(
        *w->thread,
        [&] {
          Geometry g = read_geometry(w);
          return (!at || (g.outer.left == at->x && g.outer.top == at->y)) &&
                 (!client || (g.client.width() == std::max(1, client->width) &&
                              g.client.height() == std::max(1, client->height)));
        },
        window_manager_reply_ms);
    --w->programmatic;
  }
  report_geometry(w, Report::at_once);
}

// The owner reads the server; while a drag's end is handled, the rectangles before it.
Geometry geometry_for_owner(WindowRecord* w) {
  Geometry g = read_geometry(w);
  if (w->drag_dispatch) {
    g.outer = w->drag_start_outer;
    g.client = w->drag_start_client;
  }
  return g;
}

// The geometry the owner reported last, as another thread sees it.
Geometry snapshot_of(WindowRecord* w) {
  std::lock_guard lock(w->snapshot_mutex);
  return {w->snapshot_outer, w->snapshot_client, {}};
}

// The window and the windows it owns, each raised by its own thread.
void raise_with_owned(WindowRecord* w) {
  std::vector<WindowId> order;
  {
    std::lock_guard lock(registry_mutex());
    std::vector<WindowRecord*> stack{w};
    while (!stack.empty()) {
      WindowRecord* r = stack.back();
      stack.pop_back();
      if (r->visible) order.push_back(r->id);
      for (WindowId id : r->owned)
        if (WindowRecord* o = record_locked(id)) stack.push_back(o);
    }
  }
  for (WindowId id : order) {
    auto raise = [id] {
      if (WindowRecord* r = own_record(id)) {
        XRaiseWindow(r->display, r->top);
        XFlush(r->display);
      }
    };
    if (own_record(id)) raise();
    else post_call(id, raise);
  }
}

}  // namespace

bool window_manager_running() {
  int state = wm_state.load();
  if (state < 0) {
    Display* d = native::open_connection();
    state = d && native::window_manager_present(d) ? 1 : 0;
    if (d) native::close_connection(d);
    wm_state.store(state);
  }
  return state == 1;
}

Extents expected_extents(const WindowStyle& style) {
  if (style.popup || style.child || !window_manager_running()) return {};
  auto key = std::make_tuple(style.caption, style.resizable, style.close_box);
  auto cached = [&]() -> std::optional<Extents> {
    std::lock_guard lock(extents_mutex);
    auto it = extents_by_style.find(key);
    if (it == extents_by_style.end()) return std::nullopt;
    return it->second;
  };
  if (std::optional<Extents> e = cached()) return *e;
  std::optional<Extents> e = probe_extents(style);
  if (!e) return {};  // no answer: asked again next time
  std::lock_guard lock(extents_mutex);
  return extents_by_style.emplace(key, *e).first->second;
}

void set_size_hints(Display* d, ::Window xid, const WindowStyle& style, Size whole) {
  XSizeHints* hints = XAllocSizeHints();
  hints->flags = USPosition | PPosition | PWinGravity;
  hints->win_gravity = NorthWestGravity;
  if (!style.resizable) {
    hints->flags |= PMinSize | PMaxSize;
    hints->min_width = hints->max_width = std::max(1, whole.width);
    hints->min_height = hints->max_height = std::max(1, whole.height);
  }
  XSetWMNormalHints(d, xid, hints);
  XFree(hints);
}

void set_wm_properties(Display* d, ::Window xid, const WindowStyle& style, Size whole,
                       WindowRecord* owner) {
  set_size_hints(d, xid, style, whole);
  // WM_DELETE_WINDOW is always listed, or the window manager kills the client for a
  // close request; windows without a close box ignore it.
  Atom protocols[1] = {native::atom(d, "WM_DELETE_WINDOW")};
  XSetWMProtocols(d, xid, protocols, 1);
  unsigned long functions = func_move;
  unsigned long decorations = decor_border;
  if (style.close_box) functions |= func_close;
  if (style.window_menu) decorations |= decor_menu;
  if (style.minimize_box) {
    functions |= func_minimize;
    decorations |= decor_minimize;
  }
  if (style.resizable) {
    functions |= func_resize;
    decorations |= decor_resize;
    if (style.maximize_box) {
      functions |= func_maximize;
      decorations |= decor_maximize;
    }
  }
  if (style.caption) decorations |= decor_title;
  else decorations = decor_border;
  long motif[5] = {static_cast<long>(motif_functions | motif_decorations),
                   static_cast<long>(functions), static_cast<long>(decorations), 0, 0};
  Atom motif_atom = native::atom(d, "_MOTIF_WM_HINTS");
  XChangeProperty(d, xid, motif_atom, motif_atom, 32, PropModeReplace,
                  reinterpret_cast<unsigned char*>(motif), 5);
  if (style.keep_above) {
    // Read by the window manager when the window is mapped.
    Atom above = native::atom(d, "_NET_WM_STATE_ABOVE");
    XChangeProperty(d, xid, native::atom(d, "_NET_WM_STATE"), XA_ATOM, 32, PropModeReplace,
                    reinterpret_cast<unsigned char*>(&above), 1);
  }
  XWMHints* wm = XAllocWMHints();
  wm->flags = InputHint | StateHint;
  wm->input = True;
  wm->initial_state = NormalState;
  XSetWMHints(d, xid, wm);
  XFree(wm);
  if (owner) XSetTransientForHint(d, xid, owner->top);
}

// Default positions cascade from the top-left of the screen, so windows created one
// after another stay visible side by side.
Point default_top_left(Display*) {
  static std::atomic<int> next{0};
  constexpr int origin = 32, step = 24, count = 10;
  int n = next.fetch_add(1) % count;
  return {origin + n * step, origin + n * step};
}

void report_geometry(WindowRecord* w, Report how) {
  Geometry g = read_geometry(w);
  Rect outer = w->is_top_level() ? g.outer
                                 : Rect{g.position.x, g.position.y, g.position.x + g.outer.width(),
                                        g.position.y + g.outer.height()};
  bool moved = outer.left != w->settled_outer.left || outer.top != w->settled_outer.top;
  bool resized = g.client.width() != w->settled_client.width() ||
                 g.client.height() != w->settled_client.height();
  w->settled_outer = outer;
  w->settled_client = g.client;
  {
    std::lock_guard lock(w->snapshot_mutex);
    w->snapshot_outer = g.outer;
    w->snapshot_client = g.client;
  }
  if (how == Report::silently) return;
  if (moved) {
    Message m;
    m.type = MessageType::move;
    m.x = outer.left;
    m.y = outer.top;
    deliver(w, how, m);
  }
  if (resized && own_record(w->id)) {
    Message m;
    m.type = MessageType::size;
    m.x = g.client.width();
    m.y = g.client.height();
    deliver(w, how, m);
  }
}

namespace {
bool drag_end_queued(WindowRecord* w) {
  for (const Message& m : w->thread->input)
    if (m.window == w->id && !m.proposed && (m.type == MessageType::moving || m.type == MessageType::sizing))
      return true;
  return false;
}
}  // namespace

void observe_geometry(WindowRecord* w) {
  if (w->programmatic) return;  // the program's own change; its call reports it
  // The window manager's last steps of a drag may come after its end was noticed; the
  // queued moving / sizing reads the geometry when it is handled.
  if (drag_end_queued(w)) return;
  Rect outer = read_geometry(w).outer;
  if (!w->user_drag) {
    if (outer == w->settled_outer) {
      report_geometry(w, Report::queued);
      return;
    }
    // A change the program did not make: the user drags the frame (or the window
    // manager acts for the user). It is reported when the buttons are up again.
    w->user_drag = true;
    w->drag_start_outer = w->settled_outer;
    w->drag_start_client = w->settled_client;
    ++w->thread->drags;
  }
  check_drags(*w->thread);
}

void check_drags(ThreadState& t) {
  if (t.drags == 0) return;
  unsigned held = held_buttons_and_keys(t.display);
  if (held & any_button) return;
  for (WindowRecord* w : t.windows) {
    if (!w->user_drag) continue;
    w->user_drag = false;
    --t.drags;
    Rect now = read_geometry(w).outer;
    Message m;
    m.type = now.width() == w->drag_start_outer.width() && now.height() == w->drag_start_outer.height()
                 ? MessageType::moving
                 : MessageType::sizing;
    m.window = w->id;
    m.modifiers = modifiers_from_state(held);  // Ctrl at the release decides on snapping
    t.input.push_back(m);  // completed with the proposal when dispatched
  }
}

void dispatch_drag_end(WindowRecord* w, Message& message) {
  Rect now = read_geometry(w).outer;
  Rect proposed = now;
  message.proposed = &proposed;
  const Rect& start = w->drag_start_outer;
  message.edge = edge_none;
  if (now.width() != start.width()) message.edge |= now.left != start.left ? edge_left : edge_right;
  if (now.height() != start.height()) message.edge |= now.top != start.top ? edge_top : edge_bottom;
  w->drag_dispatch = true;
  ThreadState& t = *w->thread;
  t.drag_end_modifiers = static_cast<int>(message.modifiers);
  send_message(w, message);
  t.drag_end_modifiers = -1;
  if (!own_record(message.window)) return;
  w->drag_dispatch = false;
  if (proposed != now) {
    Size client = {proposed.width() - w->extents.left - w->extents.right,
                   proposed.height() - w->extents.top - w->extents.bottom - w->menu_band};
    if (proposed.width() == now.width() && proposed.height() == now.height())
      apply_geometry(w, Point{proposed.left, proposed.top}, std::nullopt);
    else
      apply_geometry(w, Point{proposed.left, proposed.top}, client);
  } else {
    report_geometry(w, Report::at_once);
  }
}

void track_frame(WindowRecord* w) {
  Display* d = w->display;
  native::ErrorTrap trap(d);
  ::Window current = w->top, root = 0, parent = 0, *children = nullptr;
  unsigned count = 0;
  for (;;) {
    if (!XQueryTree(d, current, &root, &parent, &children, &count)) break;
    if (children) XFree(children);
    if (parent == root || parent == 0) break;
    current = parent;
  }
  ::Window frame = current == w->top ? 0 : current;
  if (frame == w->frame) return;
  w->frame = frame;
  // The window manager moves its frame, not our window: watch the frame's steps.
  if (frame) XSelectInput(d, frame, StructureNotifyMask);
}

void read_frame_extents(WindowRecord* w) { w->extents = read_extents(w->display, w->top); }

void layout_band(WindowRecord* w, Size top_size) {
  if (!w->menu_band) return;
  Display* d = w->display;
  XResizeWindow(d, w->client, std::max(1, top_size.width), std::max(1, top_size.height - w->menu_band));
  if (w->menu_bar) XResizeWindow(d, w->menu_bar->top, std::max(1, top_size.width), w->menu_band);
}

// ---- public calls -----------------------------------------------------------------

Rect outer_rect(WindowId window) {
  if (WindowRecord* w = own_record(window)) return geometry_for_owner(w).outer;
  std::shared_ptr<WindowRecord> w = shared_record(window);
  return w ? snapshot_of(w.get()).outer : Rect{};
}

Rect client_rect_on_screen(WindowId window) {
  if (WindowRecord* w = own_record(window)) return geometry_for_owner(w).client;
  std::shared_ptr<WindowRecord> w = shared_record(window);
  return w ? snapshot_of(w.get()).client : Rect{};
}

Rect cached_outer_rect(WindowId window) {
  std::shared_ptr<WindowRecord> w = shared_record(window);
  return w ? snapshot_of(w.get()).outer : Rect{};
}

Size client_size(WindowId window) {
  Rect r = client_rect_on_screen(window);
  return {r.width(), r.height()};
}

void move_window(WindowId window, int x, int y) {
  WindowRecord* w = own_record(window);
  if (!w) {
    send_call(window, [=] { move_window(window, x, y); });
    return;
  }
  Geometry g = read_geometry(w);
  Point now = w->is_top_level() ? Point{g.outer.left, g.outer.top} : g.position;
  if (now == Point{x, y}) return;
  apply_geometry(w, Point{x, y}, std::nullopt);
}

void resize_client(WindowId window, int client_width, int client_height) {
  WindowRecord* w = own_record(window);
  if (!w) {
    send_call(window, [=] { resize_client(window, client_width, client_height); });
    return;
  }
  Rect now = read_geometry(w).client;
  if (now.width() == client_width && now.height() == client_height) return;
  apply_geometry(w, std::nullopt, Size{client_width, client_height});
}

Size outer_size_for_client(int client_width, int client_height, const WindowStyle& style,
                           bool with_menu_bar) {
  Extents e = expected_extents(style);
  int band = with_menu_bar && !style.child ? metrics().menu_bar_height : 0;
  return {client_width + e.left + e.right, client_height + band + e.top + e.bottom};
}

void bring_to_foreground(WindowId window) {
  WindowRecord* w = own_record(window);
  if (!w) {
    post_call(window, [window] { bring_to_foreground(window); });
    return;
  }
  WindowRecord* top = top_level_of(w);
  if (!top->visible) show_window(top->id, true);
  Display* d = top->display;
  if (window_manager_running() && !top->style.popup) {
    XEvent e{};
    e.xclient.type = ClientMessage;
    e.xclient.window = top->top;
    e.xclient.message_type = native::atom(d, "_NET_ACTIVE_WINDOW");
    e.xclient.format = 32;
    e.xclient.data.l[0] = 1;  // from an application
    e.xclient.data.l[1] = CurrentTime;
    XSendEvent(d, DefaultRootWindow(d), False, SubstructureRedirectMask | SubstructureNotifyMask, &e);
    XRaiseWindow(d, top->top);
    XFlush(d);
  } else {
    // Nobody keeps owned windows above their owner: raise them after it.
    raise_with_owned(top);
    native::ErrorTrap trap(d);
    XSetInputFocus(d, top->top, RevertToParent, CurrentTime);
  }
}

}  // namespace platform
