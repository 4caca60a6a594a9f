// The records of the 256 text windows and the current text window, apart from the
// windows' calls and procedure, so that drawing, logging and line input reach a record
// without them.
#pragma once
#include <atomic>
#include <cstdint>
#include <cstdio>

#include "platform/window_id.h"

namespace platform {
struct Surface;
class Presenter;
}  // namespace platform

constexpr int KVR_TEXT_WINDOWS = 256;
constexpr int kvr_colour_stack_depth = 8;

// Log states of a text window.
constexpr int kvr_log_off = 0;
constexpr int kvr_log_on = 1;
constexpr int kvr_log_paused = 2;

struct TextWindowSlot {
  std::atomic<int32_t> open;   // 1 while the window exists; read by the interface thread
  int32_t width;               // client size, also the backing bitmap's
  int32_t height;
  // Where the next cell starts and the top of the current line; atomic, as programs that
  // type into a line input watch the cursor from their own thread.
  std::atomic<int32_t> cursor_x;
  std::atomic<int32_t> cursor_y;
  int32_t cell_width;          // the font's average character width
  int32_t line_height;         // the font's height
  uint32_t text_colour;        // 0x00RRGGBB
  uint32_t background_colour;  // 0x00RRGGBB, behind every character
  uint32_t text_stack[kvr_colour_stack_depth];        // entry 0 the most recently saved
  uint32_t background_stack[kvr_colour_stack_depth];
  platform::WindowId window;  // class kvr_twi
  // The backing bitmap; its drawing context is the console font with the two colours
  // above and black for cleared bands.
  platform::Surface* backing;
  platform::Presenter* window_dc;  // presents the backing bitmap in the window
  int32_t log_state;               // kvr_log_off, kvr_log_on, kvr_log_paused
  std::FILE* log_file;             // open while the log state is not off
};

extern TextWindowSlot kvr_text_windows[KVR_TEXT_WINDOWS];
// The window printing and line input act on; 0 at start-up.
extern std::atomic<int> kvr_current_text_window;
// What a paint presents: a copy of the backing bitmap taken under the draw lock, so the
// other thread's printing never waits for the server. Used by the windows' own thread
// only, which also owns window_dc.
extern platform::Surface* kvr_text_painted_copies[KVR_TEXT_WINDOWS];
