// The framework's snap table and KVR_SnapWindow. The table is rebuilt by both threads
// (moves of the main window on the interface thread, the other windows on the worker),
// so it is kept behind a mutex.
#include "framework/runtime/snapping.h"

#include <array>
#include <atomic>
#include <mutex>

#include "framework/runtime/main_window_handles.h"
#include "framework/runtime/table_full.h"
#include "platform/keys.h"
#include "platform/metrics.h"
#include "platform/window.h"

namespace {

std::mutex snap_mutex;
SnapTable snap_table;
// The screen metrics' generation the table's screen blocks were made from.
std::atomic<unsigned> snap_generation{0};

// The screen or the work area changed since the table was made: make it again.
void refresh_after_screen_change() {
  if (snap_generation.load(std::memory_order_acquire) != platform::metrics_generation()) KVR_UpdateSnapTable();
}

// The subsystems' window walks, in the order they were added.
std::array<std::atomic<SnapSource>, kvr_snap_source_limit> snap_sources;

}  // namespace

void AddSnapSource(SnapSource source) {
  for (std::atomic<SnapSource>& slot : snap_sources) {
    SnapSource empty = nullptr;
    if (slot.compare_exchange_strong(empty, source, std::memory_order_acq_rel) || empty == source) return;
  }
  RegistrationTableFull("snap source", kvr_snap_source_limit);
}

// The owner's snapshot, not the server: it is renewed before every move and size message
// and before the program's own moves and resizes return, and it costs no round trip.
void AddSnapWindow(SnapTable& table, platform::WindowId window) {
  if (window != nullptr) table.add(platform::cached_outer_rect(window));
}

void KVR_UpdateSnapTable() {
  const unsigned generation = platform::metrics_generation();
  const platform::Metrics m = platform::metrics();
  SnapTable table;
  AddScreenBlocks(table, m.full_screen_client_width, m.full_screen_client_height + m.caption_height);
  // Then the subsystems' windows in the order their walks were added, and last the main
  // window.
  for (const std::atomic<SnapSource>& slot : snap_sources) {
    if (const SnapSource source = slot.load(std::memory_order_acquire)) source(table);
  }
  AddSnapWindow(table, kvr_main_window);
  std::lock_guard lock(snap_mutex);
  snap_table = table;
  snap_generation.store(generation, std::memory_order_release);
}

SnapTable CurrentSnapTable() {
  refresh_after_screen_change();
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
  refresh_after_screen_change();
  const platform::Rect current = platform::outer_rect(window);
  std::lock_guard lock(snap_mutex);
  SnapRectToTable(snap_table, current, *proposed);
}
