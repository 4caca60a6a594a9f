// The table of the framework's parts above the runtime, filled before start-up runs.
#include "framework/runtime/framework_parts.h"

#include <array>

#include "framework/runtime/table_full.h"

namespace {

// Only the first part_count entries are filled; the loops below never look past them.
std::array<FrameworkPart, kvr_framework_part_limit> parts;
int part_count = 0;

}  // namespace

void AddFrameworkPart(const FrameworkPart& part) {
  for (int i = 0; i < part_count; ++i) {
    // The clear_tables pointer alone identifies a part, so two parts sharing one would count as
    // the same.
    if (parts[i].clear_tables == part.clear_tables) return;
  }
  // Tested after the duplicate search, so re-adding a part to a full table still returns quietly.
  if (part_count == kvr_framework_part_limit) RegistrationTableFull("framework parts", kvr_framework_part_limit);
  parts[part_count++] = part;
}

void ClearFrameworkPartTables() {
  // Called without a null test, unlike close_at_exit.
  for (int i = 0; i < part_count; ++i) parts[i].clear_tables();
}

bool RegisterFrameworkPartClasses() {
  for (int i = 0; i < part_count; ++i) {
    if (!parts[i].register_classes()) return false;
  }
  return true;
}

void CloseFrameworkPartsAtExit(EndKind kind) {
  for (int i = 0; i < part_count; ++i) {
    if (parts[i].close_at_exit) parts[i].close_at_exit(kind);
  }
}
