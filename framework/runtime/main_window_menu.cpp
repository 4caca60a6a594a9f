// The main window's right-button menu over the platform's pop-up menus.
#include "framework/runtime/main_window_menu.h"

#include "framework/runtime/main_window_command_ids.h"
#include "framework/runtime/main_window_handles.h"
#include "framework/runtime/run_state.h"
#include "framework/runtime/window_services.h"
#include "framework/runtime/worker_busy.h"
#include "platform/menu.h"

namespace {

int greyable_state() {
  const bool busy = kvr_running.load(std::memory_order_acquire) == 1 ||
                    kvr_line_input.load(std::memory_order_acquire) != 0;
  return busy ? kvr_menu_greyed : kvr_menu_enabled;
}

platform::MenuId build_menu() {
  const int greyable = greyable_state();
  platform::MenuId menu = platform::create_menu();
  InsertMenuText(menu, 0, greyable, kvr_command_paste, "Paste\tCtrl+V");
  InsertMenuSeparator(menu, 1);
  InsertMenuText(menu, 2, greyable, kvr_command_start, "Start");
  InsertMenuText(menu, 3, kvr_menu_enabled, kvr_command_stop, "Stop");
  InsertMenuText(menu, 4, kvr_menu_enabled, kvr_command_exit, "E&xit");
  InsertMenuSeparator(menu, 5);
  InsertMenuText(menu, 6, greyable, kvr_command_image_window, "Image Window");
  InsertMenuText(menu, 7, greyable, kvr_command_text_window, "Text Window");
  InsertMenuText(menu, 8, greyable, kvr_command_input_box, "Input Box");
  InsertMenuText(menu, 9, greyable, kvr_command_button_box, "Button Box");
  InsertMenuSeparator(menu, 10);
  InsertMenuText(menu, 11, greyable, kvr_command_window_info, "&Window Info.\tCtrl+W");
  return menu;
}

}  // namespace

void ShowMainWindowMenu(int client_x, int client_y) {
  if (pick_active.load(std::memory_order_acquire) != 0) return;
  platform::MenuId menu = build_menu();
  const platform::Rect client = platform::client_rect_on_screen(kvr_main_window);
  platform::track_popup_menu(menu, client.left + client_x, client.top + client_y, kvr_main_window);
  platform::destroy_menu(menu);
}
