// The boxes' windows, one-item pop-up menus and rename prompt, over the platform's
// windows, menus and message box, the main window of the runtime and the current text
// window's printing and line input.
#include "framework/text/box_window.h"

#include "framework/runtime/main_window.h"
#include "framework/runtime/window_services.h"
#include "framework/text/text_window.h"
#include "platform/menu.h"
#include "platform/message_box.h"

// Without double_clicks the button box would not get the button_double message that starts a
// rename.
bool RegisterBoxClass(const char* name, platform::WindowProc procedure) {
  return platform::register_class(
      {.name = name, .procedure = procedure, .background = platform::colour_button_face, .double_clicks = true});
}

// The position is that of the outer corner but the size is that of the client area, so callers
// work out only what their controls need. Messages can reach the window procedure before this
// returns and the caller has stored the id.
platform::WindowId CreateBox(const char* class_name, const char* title, int x, int y, platform::Size client) {
  platform::CreateParams params;
  params.class_name = class_name;
  params.title = title;
  params.x = x;
  params.y = y;
  params.client_width = client.width;
  params.client_height = client.height;
  params.style = {.resizable = true, .minimize_box = false, .maximize_box = false};
  params.owner = kvr_main_window;
  return platform::create_window(params);
}

void ShowBox(platform::WindowId box) {
  // Invalidating first gives update_now the whole client area to paint.
  platform::invalidate(box);
  platform::update_now(box);
  platform::bring_to_foreground(box);
}

void DestroyBox(platform::WindowId box, const char* refusal, const char* caption) {
  platform::destroy_window(box);
  // Success is judged by whether the window still exists, not by a result of destroy_window.
  if (platform::is_window(box)) platform::message_box(kvr_main_window, refusal, caption, platform::MessageBoxIcon::error);
}

void ShowOneItemMenu(platform::WindowId window, int client_x, int client_y, int command, const char* text) {
  platform::MenuId menu = platform::create_menu();
  InsertMenuText(menu, 0, kvr_menu_enabled, command, text);
  // The menu is placed in screen coordinates: with the client area at (300, 200), a click at (10,
  // 20) opens it at (310, 220).
  const platform::Rect client = platform::client_rect_on_screen(window);
  platform::track_popup_menu(menu, client.left + client_x, client.top + client_y, window);
  platform::destroy_menu(menu);
}

void AskForName(int number, const char* current, char (&answer)[kvr_answer_bytes]) {
  // Emptied first, so that an input which stores nothing reads as an empty answer, which
  // KVR_RenameButtonBoxItem takes as keeping the old name.
  answer[0] = '\0';
  KVR_ShowTextWindow();
  KVR_Printf("%d '%s' ->", number, current);
  KVR_Input(answer);
}
