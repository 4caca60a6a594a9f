// Small window services of the framework: the pause box, window texts in narrow
// (UTF-8) form and the menu-building calls every framework menu is made with.
#pragma once

#include "platform/menu.h"
#include "platform/window.h"

// Window texts hold at most this many UTF-16 units, the terminating zero included.
constexpr int kvr_window_text_units = 256;

// A modal box captioned "Pause" with the text and an OK button; returns on OK.
void KVR_Pause(const char* text);

void SetWindowTextAnsi(platform::WindowId window, const char* text);
// Stores at most size - 1 characters of the window's text, cut on a character boundary
// and zero-terminated, in at most size bytes; size is at most 256. Returns the bytes
// stored before the zero.
int GetWindowTextAnsi(platform::WindowId window, char* buffer, int size);

// Menu item states.
constexpr int kvr_menu_enabled = platform::menu_enabled;
constexpr int kvr_menu_greyed = platform::menu_greyed;
constexpr int kvr_menu_checked = platform::menu_checked;

// Insert before position (counted from 0).
void InsertMenuText(platform::MenuId menu, int position, int state, int id, const char* text);
void InsertMenuSeparator(platform::MenuId menu, int position);
void InsertSubMenu(platform::MenuId menu, platform::MenuId submenu, int position, const char* text);
