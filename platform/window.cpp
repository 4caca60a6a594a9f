// Window classes and windows: creation (the create message inside the call), destruction
// (owned windows and children first), showing, titles, the tree of parents and owners,
// user data and painting. Placement and the window manager are in window_manager.cpp.
#include <X11/Xatom.h>

#include <map>

#include "platform/x11/menu_look.h"
#include "metrics.h"
#include "utf8.h"
#include "platform/x11/window_record.h"
#include "platform/x11/x11_native.h"

namespace platform {
namespace {

std::mutex classes_mutex;
std::map<std::string, WindowClass, std::less<>>& classes() {
  static std::map<std::string, WindowClass, std::less<>> map;
  return map;
}

bool find_class(std::string_view name, WindowClass& out) {
  std::lock_guard lock(classes_mutex);
  auto it = classes().find(name);
  if (it == classes().end()) return false;
  out = it->second;
  return true;
}

// Top-level windows take the keys (events of children propagate up to them); every
// window takes its own exposures and mouse events.
constexpr long mouse_events = ButtonPressMask | ButtonReleaseMask | PointerMotionMask;
constexpr long top_events = ExposureMask | StructureNotifyMask | PropertyChangeMask |
                            FocusChangeMask | KeyPressMask | KeyReleaseMask | mouse_events;
constexpr long child_events = ExposureMask | mouse_events;

::Window create_x_window(Display* d, ::Window parent, Rect where, uint32_t background,
                         long events, bool override_redirect) {
  XSetWindowAttributes a{};
  a.background_pixel = native::pixel_for(d, background);
  a.event_mask = events;
  a.bit_gravity = NorthWestGravity;
  a.override_redirect = override_redirect;
  return XCreateWindow(d, parent, where.left, where.top, std::max(1, where.width()),
                       std::max(1, where.height()), 0, CopyFromParent, InputOutput, CopyFromParent,
                       CWBackPixel | CWEventMask | CWBitGravity | CWOverrideRedirect, &a);
}

void set_x_title(WindowRecord* w, std::string_view utf8) {
  if (!w->is_top_level()) return;
  Display* d = w->display;
  XChangeProperty(d, w->top, native::atom(d, "_NET_WM_NAME"), native::atom(d, "UTF8_STRING"), 8,
                  PropModeReplace, reinterpret_cast<const unsigned char*>(utf8.data()),
                  static_cast<int>(utf8.size()));
  std::string copy(utf8);
  char* list[1] = {copy.data()};
  XTextProperty property;
  if (Xutf8TextListToTextProperty(d, list, 1, XStdICCTextStyle, &property) >= Success) {
    XSetWMName(d, w->top, &property);
    XFree(property.value);
  }
}

void make_top_level(ThreadState& t, WindowRecord* w, const CreateParams& p) {
  Display* d = t.display;
  Size client{std::max(1, p.client_width), std::max(1, p.client_height)};
  Point at{p.x, p.y};
  if (at.x == default_position || at.y == default_position) {
    Point chosen = default_top_left(d);
    if (at.x == default_position) at.x = chosen.x;
    if (at.y == default_position) at.y = chosen.y;
  }
  w->extents = expected_extents(w->style);
  Rect whole{at.x, at.y, at.x + client.width, at.y + client.height + w->menu_band};
  long events = top_events;
  w->top = create_x_window(d, DefaultRootWindow(d), whole, w->window_class.background, events,
                           w->style.popup);
  create_input_context(t, w, events);
  XSelectInput(d, w->top, events);
  if (!w->style.popup)
    set_wm_properties(d, w->top, w->style, {client.width, client.height + w->menu_band}, w->owner);
  w->client = w->top;
  if (w->menu_band) {
    w->client = create_x_window(d, w->top, {0, w->menu_band, client.width, w->menu_band + client.height},
                                w->window_class.background, child_events, false);
    XMapWindow(d, w->client);
  }
}

void make_child(ThreadState& t, WindowRecord* w, const CreateParams& p) {
  int x = p.x == default_position ? 0 : p.x;
  int y = p.y == default_position ? 0 : p.y;
  ::Window parent = w->parent->client;
  if (w->window_class.name == menu_bar_class && w->parent->menu_bar == nullptr &&
      w->parent->menu_band)
    parent = w->parent->top;  // the band above the parent's client area
  w->top = w->client = create_x_window(t.display, parent,
                                       {x, y, x + std::max(1, p.client_width), y + std::max(1, p.client_height)},
                                       w->window_class.background, child_events, false);
}

void link(ThreadState& t, WindowRecord* w) {
  t.windows.push_back(w);
  t.by_xid[w->top] = w;
  if (w->client != w->top) t.by_xid[w->client] = w;
  std::lock_guard lock(registry_mutex());
  if (w->parent) w->parent->children.push_back(w);
  if (w->owner) w->owner->owned.push_back(w);
}

}  // namespace

bool register_class(const WindowClass& window_class) {
  std::lock_guard lock(classes_mutex);
  return classes().emplace(window_class.name, window_class).second;
}

bool is_class_registered(std::string_view name) {
  std::lock_guard lock(classes_mutex);
  return classes().find(name) != classes().end();
}

WindowRecord* top_level_of(WindowRecord* window) {
  while (window->parent) window = window->parent;
  return window;
}

WindowRecord* record_for_xid(ThreadState& t, ::Window xid) {
  auto it = t.by_xid.find(xid);
  return it == t.by_xid.end() ? nullptr : it->second;
}

WindowId create_window(const CreateParams& p) {
  ThreadState& t = this_thread();
  if (!t.display) return nullptr;
  WindowClass cls;
  if (!find_class(p.class_name, cls)) return nullptr;
  if (p.style.child && (!p.parent || !owned_by_current_thread(p.parent))) return nullptr;

  auto* w = new WindowRecord;
  w->window_class = cls;
  w->style = p.style;
  w->thread = &t;
  w->owner_thread = std::this_thread::get_id();
  w->display = t.display;
  w->queue = t.posted;
  w->title = p.title;
  w->control_id = p.control_id;
  w->user_data = p.user_data;
  if (p.style.child) {
    w->parent = p.parent;
    make_child(t, w, p);
  } else {
    // Owned by the owner's top-level window, as children cannot own.
    w->owner = live_record(p.owner) ? top_level_of(p.owner) : nullptr;
    w->menu = p.menu_bar;
    if (p.menu_bar) w->menu_band = metrics().menu_bar_height;
    make_top_level(t, w, p);
    set_x_title(w, p.title);
  }
  register_live(w);
  link(t, w);
  report_geometry(w, Report::silently);

  // The menu bar exists before the window's own create message, as its layout does.
  if (p.menu_bar) register_menu_bar_class();
  if (p.menu_bar && is_class_registered(menu_bar_class)) {
    CreateParams bar;
    bar.class_name = menu_bar_class;
    bar.x = 0;
    bar.y = 0;
    bar.client_width = std::max(1, p.client_width);
    bar.client_height = w->menu_band;
    bar.style.child = true;
    bar.parent = w;
    bar.user_data = p.menu_bar;
    w->menu_bar = create_window(bar);
    if (w->menu_bar) std::erase(w->children, w->menu_bar);
  }

  Message create;
  create.type = MessageType::create;
  if (send_message(w, create) == -1) {
    destroy_window(w);
    return nullptr;
  }
  if (!live_record(w)) return nullptr;
  if (p.style.visible && !w->visible) show_window(w, true);
  return live_record(w);
}

void destroy_window(WindowId window) {
  if (!owned_by_current_thread(window) || window->destroying) return;
  ThreadState& t = this_thread();
  WindowRecord* w = window;
  w->destroying = true;

  std::vector<WindowRecord*> owned;
  {
    std::lock_guard lock(registry_mutex());
    owned = w->owned;
  }
  for (WindowRecord* o : owned) {
    if (owned_by_current_thread(o)) {
      destroy_window(o);
    } else {
      // Another thread's window cannot be destroyed from here; it stays, unowned.
      std::lock_guard lock(registry_mutex());
      if (is_live_locked(o)) o->owner = nullptr;
      std::erase(w->owned, o);
    }
  }
  for (WindowRecord* c : std::vector<WindowRecord*>(w->children)) destroy_window(c);
  if (w->menu_bar) destroy_window(w->menu_bar);

  Message destroy;
  destroy.type = MessageType::destroy;
  send_message(w, destroy);

  forget_focus(t, w);
  {
    std::lock_guard lock(registry_mutex());
    if (w->owner) std::erase(w->owner->owned, w);
    if (w->parent) {
      std::erase(w->parent->children, w);
      if (w->parent->menu_bar == w) w->parent->menu_bar = nullptr;
    }
  }
  unregister_live(w);
  purge_messages(t, w);
  if (w->user_drag) --t.drags;
  t.by_xid.erase(w->top);
  t.by_xid.erase(w->client);
  std::erase(t.windows, w);
  if (w->input_context) XDestroyIC(w->input_context);
  XDestroyWindow(t.display, w->top);
  XFlush(t.display);
  // Freed once no procedure of this thread runs any more: callers up the stack may still
  // hold the id.
  t.graveyard.emplace_back(w);
  if (t.dispatch_depth == 0) t.graveyard.clear();
}

bool is_window(WindowId window) { return live_record(window) != nullptr; }

bool owned_by_current_thread(WindowId window) {
  std::lock_guard lock(registry_mutex());
  return is_live_locked(window) && window->owner_thread == std::this_thread::get_id();
}

void show_window(WindowId window, bool visible) {
  WindowRecord* w = live_record(window);
  if (!w || w->visible == visible) return;
  w->visible = visible;
  Display* d = w->display;
  if (!w->is_top_level()) {
    if (visible) XMapWindow(d, w->top);
    else XUnmapWindow(d, w->top);
    XFlush(d);
    return;
  }
  if (visible) {
    XMapWindow(d, w->top);
  } else {
    XWithdrawWindow(d, w->top, DefaultScreen(d));
  }
  XFlush(d);
  if (!owned_by_current_thread(w)) {
    native::wake_owner(w);
    return;
  }
  // Like the desktop's own show call, this returns once the window is on the screen (or
  // gone from it), so its geometry and focus can be read at once.
  ++w->programmatic;
  pump_x_until(*w->thread, [w] { return w->mapped == w->visible.load(); }, 2000);
  --w->programmatic;
  if (is_window(w)) report_geometry(w, Report::at_once);
}

bool is_visible(WindowId window) {
  WindowRecord* w = live_record(window);
  return w && w->visible;
}

void set_title(WindowId window, std::string_view utf8) {
  std::lock_guard lock(registry_mutex());
  if (!is_live_locked(window)) return;
  {
    std::lock_guard text_lock(window->title_mutex);
    window->title = utf8;
  }
  set_x_title(window, utf8);
  // A top-level window's title is on its frame; controls draw theirs.
  if (!window->is_top_level()) window->paint_pending.store(true, std::memory_order_release);
  XFlush(window->display);
  window->queue->wake();
}

std::string title(WindowId window) {
  std::lock_guard lock(registry_mutex());
  if (!is_live_locked(window)) return {};
  std::lock_guard text_lock(window->title_mutex);
  return window->title;
}

std::u16string title_utf16(WindowId window) { return utf8_to_utf16(title(window)); }

WindowId parent_of(WindowId window) {
  WindowRecord* w = live_record(window);
  return w ? w->parent : nullptr;
}

WindowId owner_of(WindowId window) {
  std::lock_guard lock(registry_mutex());
  return is_live_locked(window) ? window->owner : nullptr;
}

int control_id(WindowId window) {
  WindowRecord* w = live_record(window);
  return w ? w->control_id : 0;
}

WindowId child_by_id(WindowId parent, int id) {
  std::lock_guard lock(registry_mutex());
  if (!is_live_locked(parent)) return nullptr;
  for (WindowRecord* c : parent->children)
    if (c->control_id == id) return c;
  return nullptr;
}

std::vector<WindowId> children_of(WindowId parent) {
  std::lock_guard lock(registry_mutex());
  if (!is_live_locked(parent)) return {};
  return parent->children;
}

std::string class_name_of(WindowId window) {
  WindowRecord* w = live_record(window);
  return w ? w->window_class.name : std::string();
}

void* user_data(WindowId window) {
  WindowRecord* w = live_record(window);
  return w ? w->user_data : nullptr;
}

void set_user_data(WindowId window, void* data) {
  if (WindowRecord* w = live_record(window)) w->user_data = data;
}

void invalidate(WindowId window) {
  std::lock_guard lock(registry_mutex());
  if (!is_live_locked(window)) return;
  // Many invalidations before the owner pumps give one paint.
  if (!window->paint_pending.exchange(true, std::memory_order_acq_rel)) window->queue->wake();
}

void update_now(WindowId window) {
  if (!owned_by_current_thread(window)) return;
  if (!window->paint_pending.exchange(false, std::memory_order_acq_rel)) return;
  Message paint;
  paint.type = MessageType::paint;
  send_message(window, paint);
}

intptr_t default_window_proc(WindowId window, Message& message) {
  if (message.type == MessageType::close) destroy_window(window);
  return 0;
}

namespace native {

_XDisplay* display_of(WindowId window) {
  WindowRecord* w = live_record(window);
  return w ? w->display : nullptr;
}

unsigned long client_xid(WindowId window) {
  WindowRecord* w = live_record(window);
  return w ? w->client : 0;
}

unsigned long top_xid(WindowId window) {
  WindowRecord* w = live_record(window);
  return w ? w->top : 0;
}

}  // namespace native

}  // namespace platform
