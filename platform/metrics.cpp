// System metrics from the X server (screen, work area, pixel format) and the window
// manager (frame extents of a sizable captioned window), fixed values where neither
// tells; read again when the root window's size or the work area changes. Relies on
// window_manager.cpp for the frame.
#include "metrics.h"

#include <X11/Xatom.h>

#include <atomic>
#include <mutex>

#include "platform/x11/window_record.h"
#include "platform/x11/x11_native.h"

namespace platform {
namespace {

// The menu bar band: one line of the 16-pixel console font with a little air.
constexpr int menu_bar_height = 20;
// The smallest client area of a sizable window: 104 x 1 pixels, so very wide images can
// still be shown reduced.
constexpr int min_client_width = 104;
constexpr int min_client_height = 1;

Rect work_area(Display* d) {
  Rect screen{0, 0, DisplayWidth(d, DefaultScreen(d)), DisplayHeight(d, DefaultScreen(d))};
  if (!window_manager_running()) return screen;
  Atom type;
  int format;
  unsigned long count, after;
  unsigned char* data = nullptr;
  Rect area = screen;
  if (XGetWindowProperty(d, DefaultRootWindow(d), native::atom(d, "_NET_WORKAREA"), 0, 4, False,
                         XA_CARDINAL, &type, &format, &count, &after, &data) == Success &&
      data) {
    if (format == 32 && count >= 4) {
      auto* v = reinterpret_cast<long*>(data);
      area = {static_cast<int>(v[0]), static_cast<int>(v[1]), static_cast<int>(v[0] + v[2]),
              static_cast<int>(v[1] + v[3])};
    }
    XFree(data);
  }
  return area.width() > 0 && area.height() > 0 ? area : screen;
}

int bits_per_pixel(Display* d) {
  int depth = DefaultDepth(d, DefaultScreen(d));
  int bits = native::bits_per_pixel_of_depth(d, depth);
  return bits ? bits : depth;
}

Metrics measure() {
  Metrics m;
  m.menu_bar_height = menu_bar_height;
  m.min_window_width = min_client_width;
  m.min_window_height = min_client_height;
  Display* d = native::open_connection();
  if (!d) return m;
  m.screen_width = DisplayWidth(d, DefaultScreen(d));
  m.screen_height = DisplayHeight(d, DefaultScreen(d));
  m.screen_bits_per_pixel = bits_per_pixel(d);
  Rect area = work_area(d);
  native::close_connection(d);

  WindowStyle sizable;
  sizable.resizable = true;
  Extents e = expected_extents(sizable);
  m.caption_height = e.top;
  m.frame_width = e.left;
  m.frame_height = e.bottom;
  m.min_window_width = 2 * m.frame_width + min_client_width;
  m.min_window_height = m.caption_height + 2 * m.frame_width + min_client_height;
  // As on the desktop: the client width of a maximised window is the work area's, its
  // height the work area's less one caption; a window whose outer bottom edge sits at
  // full_screen_client_height + caption_height rests on the bottom of the work area.
  m.full_screen_client_width = area.width();
  m.full_screen_client_height = area.height() - m.caption_height;
  return m;
}

}  // namespace

namespace {

std::mutex metrics_mutex;
Metrics measured;                      // guarded by metrics_mutex
std::atomic<bool> have_measured{false};
std::atomic<bool> stale{false};
std::atomic<unsigned> generation{0};

}  // namespace

Metrics metrics() {
  // Measured without the lock: measuring takes round trips to the server.
  if (stale.exchange(false, std::memory_order_acq_rel) || !have_measured.load(std::memory_order_acquire)) {
    const Metrics m = measure();
    std::lock_guard lock(metrics_mutex);
    measured = m;
    have_measured.store(true, std::memory_order_release);
    return m;
  }
  std::lock_guard lock(metrics_mutex);
  return measured;
}

unsigned metrics_generation() { return generation.load(std::memory_order_acquire); }

void watch_screen(Display* d) {
  XSelectInput(d, DefaultRootWindow(d), StructureNotifyMask | PropertyChangeMask);
}

void note_screen_event(Display* d, const XEvent& e) {
  const ::Window root = DefaultRootWindow(d);
  const bool resized = e.type == ConfigureNotify && e.xconfigure.window == root;
  const bool work_area = e.type == PropertyNotify && e.xproperty.window == root &&
                         e.xproperty.atom == native::atom(d, "_NET_WORKAREA");
  if (!resized && !work_area) return;
  stale.store(true, std::memory_order_release);
  generation.fetch_add(1, std::memory_order_acq_rel);
}

}  // namespace platform
