// The picker flag; each change has the main window take its drop setting again.
#include "framework/runtime/picker_state.h"

#include <atomic>

#include "framework/runtime/main_window.h"

namespace {
std::atomic<bool> picker_runs{false};
}

void SetPickerRuns(bool runs) {
  picker_runs.store(runs, std::memory_order_release);
  RefreshMainWindowDropTarget();
}

bool APickerRuns() { return picker_runs.load(std::memory_order_acquire); }
