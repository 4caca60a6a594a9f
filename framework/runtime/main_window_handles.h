// The main window's handles and the display depth it reads at its creation, for code
// that only looks at the main window (owners, the status line, the snap table).
#pragma once

#include "platform/menu.h"
#include "platform/window_id.h"

extern platform::WindowId kvr_main_window;
extern platform::WindowId kvr_status_line;
extern platform::MenuId kvr_menu_bar;
// Bits per pixel of the display.
extern int kvr_screen_bits;
