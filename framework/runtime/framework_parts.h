// The parts of the framework above the runtime (the image windows, the text windows) as
// start-up sees them, so that the runtime knows none of them.
#pragma once

#include "base/end_hooks.h"

struct FrameworkPart {
  void (*clear_tables)();            // before any window exists
  bool (*register_classes)();        // its window classes; false stops the start
  void (*close_at_exit)(EndKind);    // what it keeps open (files) at the end; may be nullptr
};
constexpr int kvr_framework_part_limit = 4;
// Before RunFramework, in the order of the snap table; a part added again is kept once,
// and one beyond the limit aborts the start with a line on stderr.
void AddFrameworkPart(const FrameworkPart& part);

// Start-up, in the order the parts were added.
void ClearFrameworkPartTables();
bool RegisterFrameworkPartClasses();  // false at the first part that fails
// At the end: by the worker once the user program has returned, and by the interface
// thread once the worker has ended or been given up; a second call finds nothing open.
void CloseFrameworkPartsAtExit(EndKind kind);
