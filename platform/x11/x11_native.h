// Inside the platform only: the X objects behind windows and threads, for the modules
// that draw, present, track menus or serve the clipboard. Relies on the thread
// connections and window records of the core (display_connection.cpp, window.cpp).
#pragma once
#include <cstdint>

#include "platform/window.h"

struct _XDisplay;

namespace platform::native {

// The calling thread's own connection (opened on first use; nullptr without a display).
_XDisplay* thread_display();
// A new connection of its own for a helper that keeps it (clipboard thread, name claim).
// Makes sure the process-wide X set-up (XInitThreads, locale, error handler) ran first.
// Losing the server on it does not end the process (the window-owning threads' own
// connections do that); calls on it then fail. Close it with close_connection.
_XDisplay* open_connection();
void close_connection(_XDisplay* display);
// The connection of the thread that owns the window.
_XDisplay* display_of(WindowId window);
// X window of the client area (below the menu bar, when there is one).
unsigned long client_xid(WindowId window);
// Outermost X window the program created for it (the one the window manager frames).
unsigned long top_xid(WindowId window);

// Interned atom, cached for the process (atoms are the same on every connection).
unsigned long atom(_XDisplay* display, const char* name);
// Server pixel value of a 0x00RRGGBB colour on the default visual.
unsigned long pixel_for(_XDisplay* display, uint32_t rgb);
// An 8-bit colour channel placed in a visual's channel mask, narrowed to its bits or
// widened by repeating its top bits, so that 255 fills the mask.
uint32_t channel_in_mask(uint32_t value8, uint32_t mask);
// Bits per pixel of the server's ZPixmap images of a depth, 0 when it has no such depth.
int bits_per_pixel_of_depth(_XDisplay* display, int depth);
// True when a window manager announces itself on the root window.
bool window_manager_present(_XDisplay* display);

// Catches the X errors of the calling thread's requests on one connection while it
// lives. error_code() syncs and returns the first error seen (0 = none); the end syncs
// again only when requests went out since. Errors that no trap catches are reported on
// stderr and otherwise ignored.
class ErrorTrap {
 public:
  explicit ErrorTrap(_XDisplay* display);
  ~ErrorTrap();
  ErrorTrap(const ErrorTrap&) = delete;
  ErrorTrap& operator=(const ErrorTrap&) = delete;
  int error_code();
  _XDisplay* display() const { return display_; }
  ErrorTrap* outer() const { return outer_; }
  void record(int code) {
    if (!code_) code_ = code;
  }

 private:
  void sync();

  _XDisplay* display_;
  int code_ = 0;
  unsigned long synced_before_ = 0;  // number of the next request at the last sync
  ErrorTrap* outer_;                 // the trap of this thread this one was set inside
};

}  // namespace platform::native
