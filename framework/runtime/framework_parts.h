// The parts of the framework above the runtime (the image windows, the text windows) as
// start-up sees them, so that the runtime knows none of them.
#pragma once

struct FrameworkPart {
  void (*clear_tables)();      // before any window exists
  bool (*register_classes)();  // its window classes; false stops the start
};
// Before RunFramework, in the order of the snap table; a part added again is kept once.
void AddFrameworkPart(const FrameworkPart& part);

// Start-up, in the order the parts were added.
void ClearFrameworkPartTables();
bool RegisterFrameworkPartClasses();  // false at the first part that fails
