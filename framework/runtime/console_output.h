// The text windows as the image side sees them: the text part sets these calls at
// start-up, so image tools can print measurements and ask for lines without knowing
// text windows.
#pragma once

struct ConsoleOutput {
  void (*show)() = nullptr;                // brings the current text window forward
  void (*print)(const char* text) = nullptr;  // appends to the current text window
  void (*input)(char* line) = nullptr;        // reads a typed line (256 bytes) there
  void (*open_first)() = nullptr;             // opens text window 0 (or brings it forward), current
};

void SetConsoleOutput(const ConsoleOutput& output);
// Nothing happens while no output is set.
void ShowConsole();
// line (256 bytes) is left alone when nothing reads it.
void ConsoleInput(char* line);
void OpenFirstConsole();
void ConsolePrintf(const char* format, ...) __attribute__((format(printf, 1, 2)));
