// The end of a start-up whose registration table has no room left: the tables are sized
// for the framework's own parts, so a registration beyond them is a fault of the build.
#pragma once

// Says on stderr which table is full and how many entries it holds, then aborts.
[[noreturn]] void RegistrationTableFull(const char* table, int capacity);
