// The framework's snap table and KVR_SnapWindow. The table is rebuilt by both threads
// (moves of the main window on the interface thread, the other windows on the worker),
// so it is kept behind a mutex.
#include "framework/runtime/snapping.h"

#include <mutex>

#include "framework/image/image_store.h"
#include "framework/runtime/main_window.h"
#include "framework/text/button_box.h"
#include "framework/text/input_box.h"
#include "framework/text/text_window.h"
#include "platform/keys.h"
#include "platform/metrics.h"
#include "platform/window.h"

namespace {

std::mutex snap_mutex;
SnapTable snap_table;

void add_window(SnapTable& table, platform::WindowId window) {
  if (window != nullptr) table.add(platform::outer_rect(window));
}

}  // namespace

void KVR_UpdateSnapTable() {
  const platform::Metrics& m = platform::metrics();
  SnapTable table;
  AddScreenBlocks(table, m.full_screen_client_width, m.full_screen_client_height + m.caption_height);
  // Then, in this order: image windows by slot, text windows by number, the input box,
  // the button box, and last the main window.
  for (const ImageSlot& slot : kvr_images) {
    if (slot.used.load(std::memory_order_acquire) == 1) add_window(table, slot.hwnd);
  }
  for (const TextWindowSlot& slot : kvr_text_windows) {
    if (slot.open.load(std::memory_order_acquire) == 1) add_window(table, slot.window);
  }
  add_window(table, kvr_input_box.window);
  add_window(table, kvr_button_box.window);
  add_window(table, kvr_main_window);
  std::lock_guard lock(snap_mutex);
  snap_table = table;
}

SnapTable CurrentSnapTable() {
  std::lock_guard lock(snap_mutex);
  return snap_table;
}

bool HandleSnapMessages(platform::WindowId window, platform::Message& message) {
  if (message.type == platform::MessageType::move) {
    KVR_UpdateSnapTable();
    return true;
  }
  if (message.type == platform::MessageType::moving) {
    if (message.proposed) KVR_SnapWindow(message.proposed, window);
    return true;
  }
  return false;
}

void KVR_SnapWindow(platform::Rect* proposed, platform::WindowId window) {
  if ((platform::current_modifiers() & platform::mod_ctrl) == 0) return;
  const platform::Rect current = platform::outer_rect(window);
  std::lock_guard lock(snap_mutex);
  SnapRectToTable(snap_table, current, *proposed);
}
