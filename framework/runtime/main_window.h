// The main window: menu bar Start, Stop, Exit, the status line, the keys, the entry
// animation and the resize lock, and the Start, Stop and Exit commands. It lives on the
// interface thread; its creation starts the worker thread.
#pragma once

#include <functional>
#include <string>
#include <vector>

#include "framework/runtime/main_window_command_ids.h"
#include "framework/runtime/main_window_handles.h"
#include "platform/window.h"

constexpr int kvr_main_client_width = 240;  // below the menu bar: 240 x 32
constexpr int kvr_main_client_height = 32;
constexpr int kvr_entry_drop = 55;          // created this far above its rest place

// Creates the menu bar and the main window of the class at its start place, which runs
// the entry animation and starts the worker thread. Returns nullptr when it failed.
platform::WindowId CreateMainWindow(const char* class_name, const char* caption);
bool RegisterMainWindowClass(const char* class_name);

// The outer top-left corner where a main window of this outer size starts its entry,
// from the metrics.
platform::Point MainWindowStartPlace(platform::Size outer);

// The commands that build a layout and the drops live above the runtime (they make image
// and text windows); start-up sets them. Each runs on the interface thread, one at a time:
// what arrives while one runs (its questions and requests pump) is refused.
struct MainWindowJobs {
  void (*command)(int command) = nullptr;  // Paste, the four windows, Window Info
  void (*drop)(const std::vector<std::string>& files) = nullptr;
};
void SetMainWindowJobs(const MainWindowJobs& jobs);

void StartCommand();
void StopCommand();
// Exit: EndProgram(0).
void ExitCommand();
// The one way the program ends on purpose, on the interface thread: Exit's steps (the
// worker's clean end or, after its wait, the forced end), the end hooks run on either
// path, and the process ends with `status` (SIGTERM, SIGINT and SIGHUP: 128 + its number).
void EndProgram(int status);
// The status the program ends with once EndProgram has destroyed the main window; 0 before.
int EndStatus();

// Runs the work on the interface thread, from its message loop or any pump there; from
// any thread, returns at once. A seam for tests of the interface thread's side.
void RunOnInterfaceThread(std::function<void()> work);
