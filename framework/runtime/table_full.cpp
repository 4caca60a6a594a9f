#include "framework/runtime/table_full.h"

#include <cstdio>
#include <cstdlib>

void RegistrationTableFull(const char* table, int capacity) {
  std::fprintf(stderr, "KOVRAL: the %s table is full (%d entries); one more was registered\n", table, capacity);
  std::abort();
}
