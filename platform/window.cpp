// Window classes and windows: creation (the create message inside the call), destruction
// (owned windows and children first), showing, titles, the tree of parents and owners,
// user data and painting. Placement and the window manager are in window_manager.cpp.
#include <X11/Xatom.h>

#include <map>
#include <utility>

#include "platform/x11/menu_look.h"
#include "metrics.h"
#include "utf8.h"
#include "platform/x11/window_record.h"
#include "platform/x11/x11_native.h"

namespace platform {
namespace {

// Guards the map returned by classes(); each use of it takes this lock first.
std::mutex classes_mutex;
// Built on first use, so it exists whichever caller comes first. std::less<> allows lookups by
// string_view without building a string.
std::map<std::string, WindowClass, std::less<>>& classes() {
  static std::map<std::string, WindowClass, std::less<>> map;
  return map;
}

// Hands out a copy, so the caller can go on using the class after the lock is released.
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
// StructureNotifyMask brings map, unmap and resize events, and PropertyChangeMask changes to the
// window's properties.
constexpr long top_events = ExposureMask | StructureNotifyMask | PropertyChangeMask |
                            FocusChangeMask | KeyPressMask | KeyReleaseMask | mouse_events;
constexpr long child_events = ExposureMask | mouse_events;

::Window create_x_window(Display* d, ::Window parent, Rect where, uint32_t background,
                         long events, bool override_redirect) {
  // Each field set here needs its CW flag in the call below, or the server ignores it.
  // NorthWestGravity keeps the old contents at the top left on a resize instead of discarding
  // them.
  XSetWindowAttributes a{};
  a.background_pixel = native::pixel_for(d, background);
  a.event_mask = events;
  a.bit_gravity = NorthWestGravity;
  a.override_redirect = override_redirect;
  // X refuses a window with zero width or height, hence the minimum of 1.
  return XCreateWindow(d, parent, where.left, where.top, std::max(1, where.width()),
                       std::max(1, where.height()), 0, CopyFromParent, InputOutput, CopyFromParent,
                       CWBackPixel | CWEventMask | CWBitGravity | CWOverrideRedirect, &a);
}

// Sets the title twice: as UTF-8 in _NET_WM_NAME, and as WM_NAME for window managers that read
// just the older property. Child windows have no frame and are skipped.
void set_x_title(WindowRecord* w, std::string_view utf8) {
  if (!w->is_top_level()) return;
  Display* d = w->display;
  XChangeProperty(d, w->top, native::atom(d, "_NET_WM_NAME"), native::atom(d, "UTF8_STRING"), 8,
                  PropModeReplace, reinterpret_cast<const unsigned char*>(utf8.data()),
                  static_cast<int>(utf8.size()));
  // Xlib wants zero-terminated, writable strings, which a string_view does not promise.
  std::string copy(utf8);
  char* list[1] = {copy.data()};
  XTextProperty property;
  // A positive result counts characters that could not be converted; the property is still filled
  // in then, so only negative results are errors.
  if (Xutf8TextListToTextProperty(d, list, 1, XStdICCTextStyle, &property) >= Success) {
    XSetWMName(d, w->top, &property);
    XFree(property.value);
  }
}

void make_top_level(ThreadState& t, WindowRecord* w, const CreateParams& p, WindowRecord* owner) {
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
    set_wm_properties(d, w->top, w->style, {client.width, client.height + w->menu_band}, owner);
  w->client = w->top;
  if (w->menu_band) {
    w->client = create_x_window(d, w->top, {0, w->menu_band, client.width, w->menu_band + client.height},
                                w->window_class.background, child_events, false);
    XMapWindow(d, w->client);
  }
}

void make_child(ThreadState& t, WindowRecord* w, const CreateParams& p) {
  // For a child, the default position is the parent's top left corner.
  int x = p.x == default_position ? 0 : p.x;
  int y = p.y == default_position ? 0 : p.y;
  ::Window parent = w->parent->client;
  // Holds just while the parent has no menu bar yet, which is the case when create_window makes
  // the bar.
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
  // An owner of another thread may have ended, or begun its end, meanwhile: then the
  // window has none.
  WindowRecord* owner = record_locked(w->owner);
  if (owner && owner->takes_owned) owner->owned.push_back(w->id);
  else w->owner = nullptr;
}

// The top-level window of a window of any thread, held while it is needed.
std::shared_ptr<WindowRecord> top_level_record(WindowId window) {
  // Just the id leaves the lock. The second lookup turns it into a shared pointer, which is null
  // if the window has gone in between or there was none.
  WindowId top = nullptr;
  {
    std::lock_guard lock(registry_mutex());
    if (WindowRecord* w = record_locked(window)) top = top_level_of(w)->id;
  }
  return shared_record(top);
}

}  // namespace

// The first registration of a name stays; a second one changes nothing and returns false.
bool register_class(const WindowClass& window_class) {
  std::lock_guard lock(classes_mutex);
  return classes().emplace(window_class.name, window_class).second;
}

bool is_class_registered(std::string_view name) {
  std::lock_guard lock(classes_mutex);
  return classes().find(name) != classes().end();
}

// The window must not be null. A top-level window is its own result, as owners are not followed,
// just parents.
WindowRecord* top_level_of(WindowRecord* window) {
  while (window->parent) window = window->parent;
  return window;
}

WindowRecord* record_for_xid(ThreadState& t, ::Window xid) {
  auto it = t.by_xid.find(xid);
  return it == t.by_xid.end() ? nullptr : it->second;
}

void unlink_locked(WindowRecord* w) {
  w->takes_owned = false;
  if (WindowRecord* owner = record_locked(w->owner)) std::erase(owner->owned, w->id);
  w->owner = nullptr;
  for (WindowId id : w->owned)
    if (WindowRecord* o = record_locked(id)) o->owner = nullptr;
  w->owned.clear();
  if (w->parent) {
    std::erase(w->parent->children, w);
    if (w->parent->menu_bar == w) w->parent->menu_bar = nullptr;
  }
}

WindowId create_window(const CreateParams& p) {
  ThreadState& t = this_thread();
  if (!t.display) return nullptr;
  WindowClass cls;
  if (!find_class(p.class_name, cls)) return nullptr;
  if (p.style.child && (!p.parent || !owned_by_current_thread(p.parent))) return nullptr;

  auto record = std::make_shared<WindowRecord>();
  WindowRecord* w = record.get();
  std::shared_ptr<WindowRecord> owner;  // kept in memory until the window is linked to it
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
    w->parent = own_record(p.parent);
    make_child(t, w, p);
  } else {
    // Owned by the owner's top-level window, as children cannot own. The owner may
    // belong to another thread: only its fixed fields are read here.
    owner = top_level_record(p.owner);
    if (owner) w->owner = owner->id;
    w->menu = p.menu_bar;
    if (p.menu_bar) w->menu_band = metrics().menu_bar_height;
    make_top_level(t, w, p, owner.get());
    set_x_title(w, p.title);
  }
  register_live(std::move(record));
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
    bar.parent = w->id;
    bar.user_data = p.menu_bar;
    w->menu_bar = own_record(create_window(bar));
    if (w->menu_bar) {
      std::lock_guard lock(registry_mutex());
      std::erase(w->children, w->menu_bar);
    }
  }

  const WindowId id = w->id;
  Message create;
  create.type = MessageType::create;
  if (send_message(w, create) == -1) {
    destroy_window(id);
    return nullptr;
  }
  if (!own_record(id)) return nullptr;
  if (p.style.visible && !w->visible) show_window(id, true);
  return own_record(id) ? id : nullptr;
}

namespace {

void destroy_own(ThreadState& t, WindowRecord* w) {
  if (w->destroying) return;
  w->destroying = true;

  // The owned windows of other threads may end at any moment on their threads: they are
  // told apart and let go in one critical section, and no window is owned from now on.
  std::vector<WindowId> owned_here;
  {
    std::lock_guard lock(registry_mutex());
    w->takes_owned = false;
    for (WindowId id : std::exchange(w->owned, {})) {
      WindowRecord* o = record_locked(id);
      if (!o) continue;
      if (o->owner_thread == w->owner_thread) {
        owned_here.push_back(id);
        w->owned.push_back(id);
      } else {
        o->owner = nullptr;  // not destroyed from here: it stays, unowned
      }
    }
  }
  // A procedure may end one of these windows while another ends.
  for (WindowId id : owned_here)
    if (WindowRecord* o = own_record(id)) destroy_own(t, o);
  std::vector<WindowRecord*> children;
  {
    std::lock_guard lock(registry_mutex());
    children = w->children;
  }
  for (WindowRecord* c : children) destroy_own(t, c);
  if (w->menu_bar) destroy_own(t, w->menu_bar);

  Message destroy;
  destroy.type = MessageType::destroy;
  send_message(w, destroy);

  forget_focus(t, w);
  {
    std::lock_guard lock(registry_mutex());
    unlink_locked(w);
  }
  std::shared_ptr<WindowRecord> record = unregister_live(w);
  purge_messages(t, w);
  if (w->user_drag) --t.drags;
  t.by_xid.erase(w->top);
  t.by_xid.erase(w->client);
  std::erase(t.windows, w);
  if (w->input_context) XDestroyIC(w->input_context);
  XDestroyWindow(t.display, w->top);
  XFlush(t.display);
  // Freed once no procedure of this thread runs any more: callers up the stack may still
  // hold the record.
  t.graveyard.push_back(std::move(record));
  if (t.dispatch_depth == 0) t.graveyard.clear();
}

}  // namespace

// Works just for windows of the calling thread; an id that is gone or belongs to another thread
// gives false.
bool destroy_window(WindowId window) {
  WindowRecord* w = own_record(window);
  if (!w) return false;
  destroy_own(this_thread(), w);
  return true;
}

bool is_window(WindowId window) { return shared_record(window) != nullptr; }

bool owned_by_current_thread(WindowId window) { return own_record(window) != nullptr; }

// For a window of another thread, the call is passed on to that thread.
void show_window(WindowId window, bool visible) {
  WindowRecord* w = own_record(window);
  if (!w) {
    post_call(window, [window, visible] { show_window(window, visible); });
    return;
  }
  if (w->visible == visible) return;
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
    // Withdrawing also sends the window manager a synthetic unmap event, so that a minimised
    // window, which is already unmapped, is let go as well.
    XWithdrawWindow(d, w->top, DefaultScreen(d));
  }
  XFlush(d);
  // Like the desktop's own show call, this returns once the window is on the screen (or
  // gone from it), so its geometry and focus can be read at once.
  ++w->programmatic;
  pump_x_until(*w->thread, [w] { return w->mapped == w->visible.load(); }, 2000);
  --w->programmatic;
  if (own_record(window)) report_geometry(w, Report::at_once);
}

bool is_visible(WindowId window) {
  std::shared_ptr<WindowRecord> w = shared_record(window);
  return w && w->visible;
}

// Can be called from any thread: the text goes into the record under its lock first, and the
// visible title is updated afterwards.
void set_title(WindowId window, std::string_view utf8) {
  std::shared_ptr<WindowRecord> w = shared_record(window);
  if (!w) return;
  {
    std::lock_guard text_lock(w->title_mutex);
    w->title = utf8;
  }
  if (!w->is_top_level()) {
    // Controls draw their text: a paint shows the new one.
    invalidate(window);
    return;
  }
  if (w->owner_thread != std::this_thread::get_id()) {
    // The frame shows the title the owner finds in the record when it gets there.
    post_call(window, [window] {
      // Captures the id and not the text, whose memory may be gone by the time this runs. With
      // several changes in a row, each run shows the latest title.
      if (WindowRecord* own = own_record(window)) set_x_title(own, title(window));
    });
    return;
  }
  set_x_title(w.get(), utf8);
  XFlush(w->display);
}

// Returns a copy, as another thread may replace the title once the lock is released.
std::string title(WindowId window) {
  std::shared_ptr<WindowRecord> w = shared_record(window);
  if (!w) return {};
  std::lock_guard text_lock(w->title_mutex);
  return w->title;
}

std::u16string title_utf16(WindowId window) { return utf8_to_utf16(title(window)); }

WindowId parent_of(WindowId window) {
  std::lock_guard lock(registry_mutex());
  WindowRecord* w = record_locked(window);
  return w && w->parent ? w->parent->id : nullptr;
}

WindowId owner_of(WindowId window) {
  std::lock_guard lock(registry_mutex());
  WindowRecord* w = record_locked(window);
  return w && record_locked(w->owner) ? w->owner : nullptr;
}

int control_id(WindowId window) {
  std::shared_ptr<WindowRecord> w = shared_record(window);
  return w ? w->control_id : 0;
}

// Searches direct children only; if several share the id, the one created first wins.
WindowId child_by_id(WindowId parent, int id) {
  std::lock_guard lock(registry_mutex());
  WindowRecord* p = record_locked(parent);
  if (!p) return nullptr;
  for (WindowRecord* c : p->children)
    if (c->control_id == id) return c->id;
  return nullptr;
}

// A snapshot of ids: a window in it may be gone by the time the caller uses it.
std::vector<WindowId> children_of(WindowId parent) {
  std::lock_guard lock(registry_mutex());
  WindowRecord* p = record_locked(parent);
  std::vector<WindowId> ids;
  if (p)
    for (WindowRecord* c : p->children) ids.push_back(c->id);
  return ids;
}

std::string class_name_of(WindowId window) {
  std::shared_ptr<WindowRecord> w = shared_record(window);
  return w ? w->window_class.name : std::string();
}

// Pairs with the release store in set_user_data: a thread that sees the new pointer also sees what
// was written to the data before it was set.
void* user_data(WindowId window) {
  std::shared_ptr<WindowRecord> w = shared_record(window);
  return w ? w->user_data.load(std::memory_order_acquire) : nullptr;
}

void set_user_data(WindowId window, void* data) {
  if (std::shared_ptr<WindowRecord> w = shared_record(window)) w->user_data.store(data, std::memory_order_release);
}

void invalidate(WindowId window) {
  std::shared_ptr<WindowRecord> w = shared_record(window);
  // Many invalidations before the owner pumps give one paint.
  if (w && !w->paint_pending.exchange(true, std::memory_order_acq_rel)) w->queue->wake();
}

void update_now(WindowId window) {
  WindowRecord* w = own_record(window);
  // The flag is cleared before the message is sent, so an invalidate from inside the paint handler
  // asks for another paint. Without a pending paint, nothing is sent.
  if (!w || !w->paint_pending.exchange(false, std::memory_order_acq_rel)) return;
  Message paint;
  paint.type = MessageType::paint;
  send_message(w, paint);
}

// Closing destroys the window unless its procedure handles the message itself. The 0 returned for
// a create message accepts the window, as only -1 refuses it.
intptr_t default_window_proc(WindowId window, Message& message) {
  if (message.type == MessageType::close) destroy_window(window);
  return 0;
}

namespace native {

_XDisplay* display_of(WindowId window) {
  std::shared_ptr<WindowRecord> w = shared_record(window);
  return w ? w->display : nullptr;
}

// The window to draw in; it differs from top_xid just when a menu band separates the two. 0 means
// there is no such window.
unsigned long client_xid(WindowId window) {
  std::shared_ptr<WindowRecord> w = shared_record(window);
  return w ? w->client : 0;
}

unsigned long top_xid(WindowId window) {
  std::shared_ptr<WindowRecord> w = shared_record(window);
  return w ? w->top : 0;
}

}  // namespace native

}  // namespace platform
