// The text windows' printing as the image side sees it: the text part sets the two
// calls at start-up, so image tools can print measurements without knowing text windows.
#pragma once

struct ConsoleOutput {
  void (*show)() = nullptr;                // brings the current text window forward
  void (*print)(const char* text) = nullptr;  // appends to the current text window
};

void SetConsoleOutput(const ConsoleOutput& output);
// Nothing happens while no output is set.
void ShowConsole();
void ConsolePrintf(const char* format, ...) __attribute__((format(printf, 1, 2)));
