// Text windows: 256 console-like windows that show a backing bitmap drawn with the
// fixed-pitch console font, the current text window that printing and line input act
// on, the line-input marker and the colour stack. The windows belong to the worker
// thread; printing and line input may run on either thread.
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
constexpr int kvr_text_default_width = 400;
constexpr int kvr_text_default_height = 300;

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

// Start-up: every window closed, current window 0, no line input, empty key queue and
// recall buffer (before any window exists).
void ClearTextWindows();
bool RegisterTextWindowClass();

// 0 opened (now current), 1 already open (brought to the front, made current), 2 no such
// number. Negative x or y takes the platform's default position, negative width 400,
// negative height 300.
int KVR_OpenTextWindow(int n, int x, int y, int width, int height);
// printf into the current text window; nothing when it is not open.
void KVR_Printf(const char* format, ...) __attribute__((format(printf, 1, 2)));
// Reads one typed line into `line` (256 bytes, UTF-8, zero-terminated); leaves `line`
// alone when the current text window is not open.
void KVR_Input(char* line);
// 0 done, 1 when n is above 255 or the window is not open.
int KVR_SelectTextWindow(unsigned n);
int KVR_DestroyTextWindow(unsigned n);
// Brings the current text window to the front, or opens window 0 at the screen's centre.
void KVR_ShowTextWindow();
// Colour stack of the current text window; nothing when it is not open.
void KVR_PushTextColor(int background, int text);
void KVR_PopTextColor();

// The open text window with this window handle, or -1.
int FindTextWindow(platform::WindowId window);
