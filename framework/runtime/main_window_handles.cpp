// The main window's handles, kept apart from its procedure so that code which only
// looks at the main window (owners, the status line, the snap table) does not pull in
// start-up and the worker thread.
#include "framework/runtime/main_window_handles.h"

platform::WindowId kvr_main_window = nullptr;
platform::WindowId kvr_status_line = nullptr;
platform::MenuId kvr_menu_bar = nullptr;
// Read when the main window is created; shown in the status line by more than start-up.
int kvr_screen_bits = 0;
