// File drops onto top-level windows: the per-window acceptance flag and the XdndAware
// property that tells drag sources we take drops (XDND version 5).
#include <X11/Xatom.h>

#include "platform/x11/window_record.h"
#include "platform/x11/x11_native.h"

namespace platform {

namespace {
constexpr long xdnd_version = 5;
}

void set_accepts_drops(WindowId window, bool accept) {
  std::lock_guard lock(registry_mutex());
  if (!is_live_locked(window)) return;
  WindowRecord* top = top_level_of(window);
  top->accepts_drops = accept;
  Display* d = top->display;
  Atom aware = native::atom(d, "XdndAware");
  if (accept) {
    long version = xdnd_version;
    XChangeProperty(d, top->top, aware, XA_ATOM, 32, PropModeReplace,
                    reinterpret_cast<unsigned char*>(&version), 1);
  } else {
    XDeleteProperty(d, top->top, aware);
  }
  XFlush(d);
}

bool accepts_drops(WindowId window) {
  std::lock_guard lock(registry_mutex());
  return is_live_locked(window) && top_level_of(window)->accepts_drops;
}

}  // namespace platform
