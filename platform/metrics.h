// Sizes the framework lays windows out with, from the X server and the window manager
// where they tell, fixed values where not.
// Threads: any thread; measured once by the first caller.
#pragma once

namespace platform {

struct Metrics {
  int screen_width = 0;
  int screen_height = 0;
  int full_screen_client_width = 0;   // work area width
  int full_screen_client_height = 0;  // work area height minus caption_height
  int caption_height = 0;             // frame top extent above the client (0 without a WM)
  int frame_width = 0;                // side frame extent (0 without a WM)
  int frame_height = 0;               // bottom frame extent (0 without a WM)
  int min_window_width = 0;           // outer: 2 * frame_width + 104
  int min_window_height = 0;          // outer: caption_height + 2 * frame_width + 1
  int menu_bar_height = 0;
  int screen_bits_per_pixel = 0;      // ZPixmap bits per pixel of the default visual
};

// Read on first use and again after the screen's size or the work area changed (as seen
// by any thread that owns windows, when it handles its messages).
Metrics metrics();
// Counts those changes, so that what was laid out from the metrics can be redone.
unsigned metrics_generation();

}  // namespace platform
