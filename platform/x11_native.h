// Inside the platform only: the X objects behind windows and threads, for the modules
// that draw, present, track menus or serve the clipboard.
#pragma once
#include "window.h"

struct _XDisplay;

namespace platform::native {

// The calling thread's own connection (opened on first use).
_XDisplay* thread_display();
// The connection of the thread that owns the window.
_XDisplay* display_of(WindowId window);
// X window of the client area (below the menu bar, when there is one).
unsigned long client_xid(WindowId window);
// Outermost X window the program created for it (the one the window manager frames).
unsigned long top_xid(WindowId window);
// The platform window of an X window of the calling thread, nullptr when none.
WindowId window_from_xid(unsigned long xid);
// Wakes the owner thread's get_message after another thread used its connection.
void wake_owner(WindowId window);

}  // namespace platform::native
