// The busy state from its three sources: the waits that hold a scope, the line input's
// run-state word and the platform's count of modal dialogs on this thread.
#include "framework/runtime/worker_busy.h"

#include "framework/runtime/run_state.h"
#include "platform/message.h"

std::atomic<int> pick_active{0};

namespace {
int busy_waits = 0;  // the worker thread's only
}

WorkerBusyScope::WorkerBusyScope() { ++busy_waits; }
WorkerBusyScope::~WorkerBusyScope() { --busy_waits; }

bool WorkerIsBusy() {
  return busy_waits > 0 || kvr_line_input.load(std::memory_order_acquire) != 0 || platform::modal_dialog_depth() > 0;
}
