// The main window's right-button menu over the platform's pop-up menus.
#include "framework/runtime/main_window_menu.h"

#include <mutex>
#include <string>

#include "framework/runtime/main_window.h"
#include "framework/runtime/run_state.h"
#include "framework/runtime/window_services.h"
#include "framework/runtime/worker_busy.h"
#include "platform/menu.h"

namespace {

// The program's items take commands of their own, above the framework's.
constexpr int kFirstProgramCommand = 1200;

struct ProgramItem {
  std::string text;
  void (*action)() = nullptr;
};
// Guards the table and its count, since items may be added from another thread while the interface
// thread builds the menu or looks up an action.
std::mutex program_items_lock;
ProgramItem program_items[kvr_program_menu_items];
int program_item_count = 0;

// Samples the state once per menu, so the items keep this look while the menu is open;
// StartCommand tests kvr_running again when it runs.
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
  std::lock_guard lock(program_items_lock);
  for (int i = 0; i < program_item_count; ++i) {
    if (i == 0) InsertMenuSeparator(menu, platform::menu_item_count(menu));
    // The command number carries the table index: item 0 gets 1200, and the last of a full table
    // of 16 gets 1215. Entries are never removed or reordered, so the number still names the same
    // item when the choice comes back.
    InsertMenuText(menu, platform::menu_item_count(menu), kvr_menu_enabled, kFirstProgramCommand + i,
                   program_items[i].text.c_str());
  }
  return menu;
}

// Turns the command back into a table index. A framework command such as 1026 gives -174 and falls
// outside the range, so nothing runs here for it.
void run_program_item(int command) {
  void (*action)() = nullptr;
  {
    // Only the pointer is fetched under the lock. The action runs after its release, so it may
    // itself call KVR_AppendMainMenuItem without deadlocking on this non-recursive mutex.
    std::lock_guard lock(program_items_lock);
    const int i = command - kFirstProgramCommand;
    if (i >= 0 && i < program_item_count) action = program_items[i].action;
  }
  if (action) action();
}

}  // namespace

void ShowMainWindowMenu(int client_x, int client_y) {
  if (pick_active.load(std::memory_order_acquire) != 0) return;
  platform::MenuId menu = build_menu();
  // The click comes in client coordinates; adding the client area's screen corner gives the
  // pop-up's place, so x 12 in a client area starting at 300 becomes 312.
  const platform::Rect client = platform::client_rect_on_screen(kvr_main_window);
  const int chosen = platform::track_popup_menu(menu, client.left + client_x, client.top + client_y, kvr_main_window);
  platform::destroy_menu(menu);
  // The framework's own commands are the main window's; the program's run here.
  run_program_item(chosen);
}

bool KVR_AppendMainMenuItem(const char* text, void (*action)()) {
  if (!text || !*text || !action) return false;
  std::lock_guard lock(program_items_lock);
  if (program_item_count == kvr_program_menu_items) return false;
  // The text is copied into the entry's std::string, so the caller's buffer need not outlive the
  // call.
  program_items[program_item_count++] = {text, action};
  return true;
}
