// The boxes' one-item pop-up menus (platform/menu.h) and their rename prompt (the
// current text window's printing and line input).
#include "framework/text/box_menus.h"

#include "framework/runtime/window_services.h"
#include "framework/text/text_window.h"
#include "platform/menu.h"

void ShowOneItemMenu(platform::WindowId window, int client_x, int client_y, int command, const char* text) {
  platform::MenuId menu = platform::create_menu();
  InsertMenuText(menu, 0, kvr_menu_enabled, command, text);
  const platform::Rect client = platform::client_rect_on_screen(window);
  platform::track_popup_menu(menu, client.left + client_x, client.top + client_y, window);
  platform::destroy_menu(menu);
}

void AskForName(int number, const char* current, char (&answer)[kvr_answer_bytes]) {
  answer[0] = '\0';
  KVR_ShowTextWindow();
  KVR_Printf("%d '%s' ->", number, current);
  KVR_Input(answer);
}
