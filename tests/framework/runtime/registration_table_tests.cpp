// The registration tables of the runtime (framework parts, request handlers, snap
// sources): an entry beyond a table's room ends the start loudly, an entry named again
// takes no room. Each case runs in a child process, so the tables here stay as they are.
#include <gtest/gtest.h>

#include <array>
#include <cstdlib>
#include <string>
#include <utility>

#include "framework/runtime/framework_parts.h"
#include "framework/runtime/mailbox.h"
#include "framework/runtime/snapping.h"

namespace {

// Entries that differ from each other: the tables tell parts and walks apart by their
// functions.
template <int N>
void clear_tables() {}
template <int N>
bool register_classes() { return true; }
template <int N>
void add_windows(SnapTable&) {}
int no_request(const RequestParams&) { return 0; }

constexpr int first_code = 9000;  // far from the framework's own request codes

struct Entry {
  int number;
  SnapSource walk;
  FrameworkPart part;
};
template <int... N>
std::array<Entry, sizeof...(N)> make_entries(std::integer_sequence<int, N...>) {
  return {Entry{N, add_windows<N>, FrameworkPart{clear_tables<N>, register_classes<N>, nullptr}}...};
}
const std::array<Entry, 32> entries = make_entries(std::make_integer_sequence<int, 32>{});

struct TableCase {
  const char* name;
  int capacity;
  void (*add)(const Entry& entry);
};

const TableCase tables[] = {
    {"framework parts", kvr_framework_part_limit, [](const Entry& e) { AddFrameworkPart(e.part); }},
    {"request handler", kvr_request_handler_limit,
     [](const Entry& e) { SetRequestHandler(first_code + e.number, no_request); }},
    {"snap source", kvr_snap_source_limit, [](const Entry& e) { AddSnapSource(e.walk); }},
};

class RegistrationTable : public testing::TestWithParam<TableCase> {};

TEST_P(RegistrationTable, OneEntryBeyondItsRoomAbortsWithALine) {
  const TableCase& table = GetParam();
  ASSERT_LT(table.capacity, static_cast<int>(entries.size()));
  const std::string line = std::string("the ") + table.name + " table is full \\(" +
                           std::to_string(table.capacity) + " entries\\)";
  EXPECT_DEATH(
      {
        for (int i = 0; i <= table.capacity; ++i) table.add(entries[i]);
      },
      line);
}

TEST_P(RegistrationTable, AnEntryNamedAgainTakesNoRoom) {
  const TableCase& table = GetParam();
  EXPECT_EXIT(
      {
        for (int i = 0; i <= table.capacity; ++i) table.add(entries[0]);
        std::exit(0);
      },
      testing::ExitedWithCode(0), "");
}

INSTANTIATE_TEST_SUITE_P(Tables, RegistrationTable, testing::ValuesIn(tables), [](const auto& p) {
  std::string name = p.param.name;
  for (char& c : name)
    if (c == ' ') c = '_';
  return name;
});

}  // namespace
