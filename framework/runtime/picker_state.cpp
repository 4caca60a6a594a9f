// The picker query, set by the part of the framework that has the pickers.
#include "framework/runtime/picker_state.h"

#include <atomic>

namespace {
std::atomic<bool (*)()> picker_runs_query{nullptr};
}

void SetPickerRunsQuery(bool (*query)()) { picker_runs_query.store(query); }

bool APickerRuns() {
  auto query = picker_runs_query.load();
  return query && query();
}
