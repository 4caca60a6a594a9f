// KVR_Pause, the narrow window-text calls and the menu calls, over the platform's
// windows, message box and menus.
#include "framework/runtime/window_services.h"

#include <string>

#include "platform/message_box.h"
#include "platform/utf8.h"

namespace {

// Cut as a window text of kvr_window_text_units units with its zero would be.
std::string window_text(const char* text) {
  std::u16string units = platform::utf8_to_utf16(text);
  units.resize(platform::utf16_fit(units, kvr_window_text_units - 1));
  return platform::utf16_to_utf8(units);
}

}  // namespace

void KVR_Pause(const char* text) { platform::message_box(nullptr, window_text(text), "Pause"); }

void SetWindowTextAnsi(platform::WindowId window, const char* text) {
  platform::set_title(window, window_text(text));
}

int GetWindowTextAnsi(platform::WindowId window, char* buffer, int size) {
  if (size <= 0) return 0;
  std::u16string units = platform::title_utf16(window);
  units.resize(platform::utf16_fit(units, static_cast<size_t>(size - 1)));
  return static_cast<int>(platform::copy_utf8_cut(platform::utf16_to_utf8(units), buffer,
                                                  static_cast<size_t>(size)));
}

void InsertMenuText(platform::MenuId menu, int position, int state, int id, const char* text) {
  platform::insert_menu_item(menu, position, state, id, text);
}

void InsertMenuSeparator(platform::MenuId menu, int position) {
  platform::insert_menu_separator(menu, position);
}

void InsertSubMenu(platform::MenuId menu, platform::MenuId submenu, int position, const char* text) {
  platform::insert_submenu(menu, submenu, position, text);
}
