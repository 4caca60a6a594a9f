// The worker's busy state: set while the worker waits for the operator in a loop of its
// own (a line input, a modal dialog or message box, the property page, a picker). While
// it is set no image-window menu opens and no picker key acts, so no second wait can
// start inside the first one, whose loop could not return before it.
#pragma once

#include <atomic>

// Held by a wait of the worker that is neither a line input nor a modal dialog (those
// count by themselves).
class WorkerBusyScope {
 public:
  WorkerBusyScope();
  ~WorkerBusyScope();
  WorkerBusyScope(const WorkerBusyScope&) = delete;
  WorkerBusyScope& operator=(const WorkerBusyScope&) = delete;
};

// On the worker thread.
bool WorkerIsBusy();

// 1 while a picker waits for clicks; read by the main window, which then neither opens
// its menu nor takes dropped files.
extern std::atomic<int> pick_active;
