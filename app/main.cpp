// Placeholder entry until the framework runtime provides the program's start-up.
#include <cstdio>
int main() {
  std::puts("KOVRAL: the program is being built; nothing to show yet.");
  return 0;
}
