// The console output set by the text part; formatting happens here so that the text part
// only receives finished text.
#include "framework/runtime/console_output.h"

#include <cstdarg>
#include <cstdio>

namespace {
ConsoleOutput console;
}

void SetConsoleOutput(const ConsoleOutput& output) { console = output; }

void ShowConsole() {
  if (console.show) console.show();
}

void ConsoleInput(char* line) {
  if (console.input) console.input(line);
}

void OpenFirstConsole() {
  if (console.open_first) console.open_first();
}

void ConsolePrintf(const char* format, ...) {
  if (!console.print) return;
  char buffer[1024];
  va_list args;
  va_start(args, format);
  std::vsnprintf(buffer, sizeof buffer, format, args);
  va_end(args);
  console.print(buffer);
}
