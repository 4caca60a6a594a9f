// Menus: the data model shared by menu bars and pop-up menus. Items are text (UTF-8, a
// tab before a right-aligned accelerator, '&' before the mnemonic letter), separators
// or sub-menus.
// Threads: a menu is used by one thread at a time (no lock of its own); the window
// showing it as a menu bar reads it on that window's thread. track_popup_menu runs on
// the calling thread.
#pragma once
#include <string>
#include <string_view>

#include "window.h"

namespace platform {

enum MenuState : int {
  menu_enabled = 0,
  menu_greyed = 3,   // shown grey, cannot be chosen
  menu_checked = 8,  // check mark
};

MenuId create_menu();
void destroy_menu(MenuId menu);  // sub-menus too
// Inserts before position (counted from 0; past the end appends).
void insert_menu_item(MenuId menu, int position, int state, int command, std::string_view text);
void insert_menu_separator(MenuId menu, int position);
void insert_submenu(MenuId menu, MenuId submenu, int position, std::string_view text);
int menu_item_count(MenuId menu);

struct MenuItem {
  enum class Kind { text, separator, submenu } kind = Kind::text;
  std::string text;
  int command = 0;
  int state = menu_enabled;
  MenuId submenu = nullptr;
};
const MenuItem* menu_item(MenuId menu, int index);

// Shows a pop-up menu at a screen position and tracks it until an item is chosen or the
// menu is dismissed (click outside, Esc). The chosen item's command is posted to the
// owner window as a command message; returns that command, or 0 when none was chosen.
// Runs a nested loop that dispatches the calling thread's messages; stops at quit and
// re-posts it.
int track_popup_menu(MenuId menu, int screen_x, int screen_y, WindowId owner);

}  // namespace platform
