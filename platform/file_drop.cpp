// File drops onto top-level windows: the per-window acceptance flag and the XdndAware
// property that tells drag sources we take drops (XDND version 5).
#include <X11/Xatom.h>

#include "platform/x11/window_record.h"
#include "platform/x11/x11_native.h"

namespace platform {

namespace {
constexpr long xdnd_version = 5;

// The window's parents live while it does: walk them under the registry lock.
WindowRecord* live_top_level_locked(WindowId window) {
  WindowRecord* w = record_locked(window);
  return w ? top_level_of(w) : nullptr;
}

// The owner: the XdndAware property as the flag stands now.
void publish_drop_flag(WindowRecord* top) {
  Display* d = top->display;
  Atom aware = native::atom(d, "XdndAware");
  if (top->accepts_drops) {
    long version = xdnd_version;
    XChangeProperty(d, top->top, aware, XA_ATOM, 32, PropModeReplace,
                    reinterpret_cast<unsigned char*>(&version), 1);
  } else {
    XDeleteProperty(d, top->top, aware);
  }
  XFlush(d);
}

}  // namespace

void set_accepts_drops(WindowId window, bool accept) {
  {
    std::lock_guard lock(registry_mutex());
    WindowRecord* top = live_top_level_locked(window);
    if (!top) return;
    top->accepts_drops = accept;
  }
  // The flag holds at once for every thread; the property goes out on the owner's
  // connection.
  auto publish = [window] {
    if (WindowRecord* w = own_record(window)) publish_drop_flag(top_level_of(w));
  };
  if (own_record(window)) publish();
  else post_call(window, publish);
}

bool accepts_drops(WindowId window) {
  std::lock_guard lock(registry_mutex());
  WindowRecord* top = live_top_level_locked(window);
  return top && top->accepts_drops;
}

}  // namespace platform
