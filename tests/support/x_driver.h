// Drives and reads the test X server the way a person and a screen would: real input
// through XTest, geometry and pixels read back from the server. Uses a connection of
// its own, apart from the program's.
#pragma once

#include <chrono>
#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "deadline.h"

// Xlib is kept out of this header so tests can include it next to GoogleTest, whose
// names Xlib's macros (None, Bool) would break.
struct _XDisplay;

namespace kvt {

using XWindowId = unsigned long;

struct Rect {
  int x = 0, y = 0, width = 0, height = 0;
};

// Pixels of a window's client area (or the root), 0x00RRGGBB, rows top-down.
struct Picture {
  int width = 0, height = 0;
  std::vector<uint32_t> pixels;
  uint32_t at(int x, int y) const { return pixels[static_cast<size_t>(y) * width + x]; }
};

class XDriver {
 public:
  XDriver();
  ~XDriver();
  XDriver(const XDriver&) = delete;
  XDriver& operator=(const XDriver&) = delete;

  _XDisplay* display() const { return d_; }
  XWindowId root() const;

  // Input. Coordinates are screen coordinates.
  void move_pointer(int x, int y);
  void press_button(int button);
  void release_button(int button);
  void click(int x, int y, int button = 1);
  void double_click(int x, int y, int button = 1);
  void wheel(int x, int y, int steps);  // positive = away from the user
  void key_down(unsigned long keysym);
  void key_up(unsigned long keysym);
  // One stroke of a key with the given modifier keysyms held (XK_Control_L, XK_Shift_L...).
  void key_stroke(unsigned long keysym, const std::vector<unsigned long>& modifiers = {});
  // Types UTF-8 text key by key; characters without a key get a spare keycode mapped.
  void type_text(const std::string& utf8);
  void sync();
  // What the close box of a window manager sends: WM_PROTOCOLS / WM_DELETE_WINDOW.
  void request_close(XWindowId w);

  // Read-back.
  XWindowId find_window(const std::string& title) const;  // 0 when none
  // The first window whose title starts with prefix (captions that carry a zoom, say).
  XWindowId find_window_with_prefix(const std::string& prefix) const;
  // The mapped window of that title, 0 when none came before the shared deadline.
  XWindowId wait_for_window(const std::string& title) const;
  // The same once it has the keyboard focus too: keys sent before would go elsewhere.
  XWindowId wait_for_focused_window(const std::string& title) const;
  std::string window_title(XWindowId w) const;
  // The window's property of 32-bit items (of any type), empty when it has none.
  std::vector<long> property_items(XWindowId w, const char* name) const;
  Rect client_rect(XWindowId w) const;  // client area in screen coordinates
  Rect outer_rect(XWindowId w) const;   // including the WM frame, when there is one
  Picture grab(XWindowId w) const;      // client area
  Picture grab_screen() const;
  bool is_mapped(XWindowId w) const;
  // The keyboard focus is on the window or one of its descendants.
  bool has_focus_within(XWindowId w) const;
  // Keys typed now reach the window: it has the focus, or the focus follows the pointer
  // and the pointer is over it.
  bool takes_keys(XWindowId w) const;

 private:
  unsigned int keycode_for(unsigned long keysym, bool& needs_shift);
  _XDisplay* d_;
  int spare_keycode_ = 0;
};

// Polls the predicate until it holds (true) or the shared deadline passes (false).
bool wait_until(const std::function<bool()>& predicate);

}  // namespace kvt
