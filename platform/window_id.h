// The window handle, for headers that only name windows.
// Threads: a handle may be passed between threads freely.
#pragma once

namespace platform {

// A window handle: a number with a generation, never a pointer to the window's record,
// so a handle kept past its window's end is simply not a window any more (no later
// window takes it over). nullptr = no window. The type is never defined.
struct WindowHandle;
using WindowId = WindowHandle*;

}  // namespace platform
