// Text windows: opening and closing, the current window and the colour stack (the
// window procedure is text_window_class.cpp). Windows and presenting come from
// platform/, the main window, snapping and the line-input marker from the runtime.
#include "framework/text/text_window.h"

#include <algorithm>
#include <cstdio>
#include <utility>

#include "framework/runtime/main_window.h"
#include "framework/runtime/run_state.h"
#include "framework/runtime/snapping.h"
#include "framework/runtime/text_defaults.h"
#include "framework/text/line_input.h"
#include "framework/text/text_log.h"
#include "framework/text/text_drawing.h"
#include "platform/font.h"
#include "platform/metrics.h"
#include "platform/present.h"
#include "platform/surface.h"
#include "platform/window.h"

namespace {

// Opens, selects and closes the numbered text windows and keeps their colours. A slot counts as
// open once its flag is stored as 1, after its window, bitmap, cursor and colours are set; closing
// clears the flag first and then takes these apart. Calls without a window number act on the
// current window through current_open_slot, which gives null when that window is closed, so they
// then do nothing or open one. The draw lock guards the bitmap and the colour changes of an open
// window. A negative number turned unsigned is far above 255, so the one range test here refuses
// it too.
bool is_open(unsigned n) {
  return n < KVR_TEXT_WINDOWS && kvr_text_windows[n].open.load(std::memory_order_acquire) == 1;
}

TextWindowSlot* current_open_slot() {
  const int n = kvr_current_text_window.load(std::memory_order_acquire);
  return is_open(static_cast<unsigned>(n)) ? &kvr_text_windows[n] : nullptr;
}

// Keeps the low 24 bits of both colours, so an int such as -1 from a caller becomes 0xFFFFFF,
// white.
void set_colours(TextWindowSlot& slot, uint32_t background, uint32_t text) {
  slot.background_colour = background & 0xFFFFFF;
  slot.text_colour = text & 0xFFFFFF;
}

}  // namespace

// Overwrites the handles and pointers without releasing what they refer to, which is why it must
// run before a window exists. Sizes, cursor and colours are left as they are, since opening a
// window sets them.
void ClearTextWindows() {
  for (TextWindowSlot& slot : kvr_text_windows) {
    slot.open.store(0, std::memory_order_relaxed);
    slot.window = nullptr;
    slot.backing = nullptr;
    slot.window_dc = nullptr;
    slot.log_state = kvr_log_off;
    slot.log_file = nullptr;
  }
  kvr_current_text_window.store(0, std::memory_order_release);
  kvr_line_input.store(0, std::memory_order_release);
  ResetLineInput();
}

// Searches the open slots only, so a window that is still being created or already being closed
// gives -1 although its handle exists. The window procedure relies on this to leave such a slot
// alone.
int FindTextWindow(platform::WindowId window) {
  if (window == nullptr) return -1;
  for (int n = 0; n < KVR_TEXT_WINDOWS; ++n)
    if (is_open(static_cast<unsigned>(n)) && kvr_text_windows[n].window == window) return n;
  return -1;
}

int KVR_OpenTextWindow(int n, int x, int y, int width, int height) {
  if (n < 0 || n >= KVR_TEXT_WINDOWS) return 2;
  TextWindowSlot& slot = kvr_text_windows[n];
  if (is_open(static_cast<unsigned>(n))) {
    platform::bring_to_foreground(slot.window);
    kvr_current_text_window.store(n, std::memory_order_release);
    return 1;
  }
  if (width < 0) width = kvr_text_default_width;
  if (height < 0) height = kvr_text_default_height;
  slot.width = width;
  slot.height = height;
  // Window n becomes current before it exists, so the old number is kept: if creation fails, it is
  // put back and printing goes on where it was.
  const int previous_current = kvr_current_text_window.load(std::memory_order_acquire);
  kvr_current_text_window.store(n, std::memory_order_release);
  set_colours(slot, 0x000000, 0xFFFFFF);

  char title[32];
  std::snprintf(title, sizeof title, "TextWindow %d", n);
  platform::CreateParams params;
  params.class_name = kvr_text_window_class;
  params.title = title;
  params.x = x < 0 ? platform::default_position : x;
  params.y = y < 0 ? platform::default_position : y;
  params.client_width = width;
  params.client_height = height;
  params.style = {.resizable = true, .minimize_box = false, .maximize_box = false};
  params.owner = kvr_main_window;
  slot.window = platform::create_window(params);
  if (slot.window == nullptr) {
    kvr_current_text_window.store(previous_current, std::memory_order_release);  // nothing opened
    return 2;
  }

  slot.window_dc = new platform::Presenter(platform::Presenter::for_window(slot.window));
  slot.backing = platform::create_surface(width, height, 32);  // all black
  slot.cursor_x = 0;
  slot.cursor_y = 0;
  const platform::FontMetrics& font = platform::font_metrics(platform::console_font());
  slot.cell_width = font.average_width;
  slot.line_height = font.height;
  // Fills all eight entries with white on black, so a pop without a push gives these colours and
  // not leftovers from an earlier window in the same slot.
  std::fill(std::begin(slot.text_stack), std::end(slot.text_stack), slot.text_colour);
  std::fill(std::begin(slot.background_stack), std::end(slot.background_stack), slot.background_colour);

  // The release store publishes the fields set above: a thread that reads 1 in is_open also sees
  // the window, bitmap and cursor. Paints during creation found no open slot and drew nothing, so
  // the window is invalidated and updated below, after this store.
  slot.open.store(1, std::memory_order_release);
  KVR_UpdateSnapTable();
  slot.log_state = kvr_log_off;
  platform::invalidate(slot.window);
  platform::update_now(slot.window);
  platform::bring_to_foreground(slot.window);
  return 0;
}

int KVR_SelectTextWindow(unsigned n) {
  if (!is_open(n)) return 1;
  kvr_current_text_window.store(static_cast<int>(n), std::memory_order_release);
  return 0;
}

int KVR_DestroyTextWindow(unsigned n) {
  if (!is_open(n)) return 1;
  TextWindowSlot& slot = kvr_text_windows[n];
  // Cleared before anything is taken apart, so that the search below skips this window and
  // messages arriving during its destruction no longer find the slot.
  slot.open.store(0, std::memory_order_release);
  if (kvr_current_text_window.load(std::memory_order_acquire) == static_cast<int>(n)) {
    // The lowest open number takes over: with 2, 5 and 9 open and 5 current, closing 5 makes 2
    // current. If no other window is open, the current number stays on the closed one, and
    // printing does nothing until a window is opened or selected.
    for (unsigned m = 0; m < KVR_TEXT_WINDOWS; ++m) {
      if (is_open(m)) {
        kvr_current_text_window.store(static_cast<int>(m), std::memory_order_release);
        break;
      }
    }
  }
  // A line input in this window ends with an empty line.
  int running_here = static_cast<int>(n) + 1;
  kvr_line_input.compare_exchange_strong(running_here, 0, std::memory_order_acq_rel);
  platform::Presenter* window_dc = nullptr;
  {
    // Both pointers become null under the lock, so whoever takes it next finds no bitmap or
    // presenter instead of a freed one.
    std::lock_guard lock(kvr_text_draw_lock);
    platform::destroy_surface(slot.backing);
    slot.backing = nullptr;
    std::swap(window_dc, slot.window_dc);
  }
  delete window_dc;  // its presenter talks to the server: not under the draw lock
  platform::destroy_surface(kvr_text_painted_copies[n]);
  kvr_text_painted_copies[n] = nullptr;
  platform::destroy_window(slot.window);
  slot.window = nullptr;
  CloseLog(n);
  return 0;
}

void KVR_ShowTextWindow() {
  if (TextWindowSlot* slot = current_open_slot()) {
    platform::bring_to_foreground(slot->window);
    return;
  }
  const platform::Metrics& m = platform::metrics();
  // Half the default size is taken from the middle of the screen: a client area of 1920 by 1080
  // gives x 960 - 200 = 760 and y 540 - 150 = 390.
  KVR_OpenTextWindow(0, m.full_screen_client_width / 2 - kvr_text_default_width / 2,
                     m.full_screen_client_height / 2 - kvr_text_default_height / 2, kvr_text_default_width,
                     kvr_text_default_height);
}

// Shifts both stacks one entry deeper, then saves the present colours in entry 0 and sets the new
// ones. The stack holds eight pairs, so a ninth push without a pop drops the oldest. The copy runs
// backward because source and target overlap; a forward copy could overwrite entries before they
// were moved.
void KVR_PushTextColor(int background, int text) {
  TextWindowSlot* slot = current_open_slot();
  if (!slot) return;
  std::lock_guard lock(kvr_text_draw_lock);
  std::copy_backward(slot->text_stack, slot->text_stack + kvr_colour_stack_depth - 1,
                     slot->text_stack + kvr_colour_stack_depth);
  std::copy_backward(slot->background_stack, slot->background_stack + kvr_colour_stack_depth - 1,
                     slot->background_stack + kvr_colour_stack_depth);
  slot->text_stack[0] = slot->text_colour;
  slot->background_stack[0] = slot->background_colour;
  set_colours(*slot, static_cast<uint32_t>(background), static_cast<uint32_t>(text));
}

// Takes entry 0 as the present colours and moves the others up by one. Here the target lies before
// the source, so a forward copy is the right one.
void KVR_PopTextColor() {
  TextWindowSlot* slot = current_open_slot();
  if (!slot) return;
  std::lock_guard lock(kvr_text_draw_lock);
  set_colours(*slot, slot->background_stack[0], slot->text_stack[0]);
  // The deepest entry stays: popping past the pushes keeps the opening colours.
  std::copy(slot->text_stack + 1, slot->text_stack + kvr_colour_stack_depth, slot->text_stack);
  std::copy(slot->background_stack + 1, slot->background_stack + kvr_colour_stack_depth, slot->background_stack);
}
