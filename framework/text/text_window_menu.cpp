// Commands, menu and keys of a text window, over the logs, the colour stack and the
// platform's menus; keys for the main window are posted to it unchanged.
#include "framework/text/text_window_menu.h"

#include <atomic>
#include <cstdio>

#include "framework/runtime/main_window.h"
#include "framework/runtime/run_state.h"
#include "framework/runtime/startup.h"
#include "framework/runtime/startup_state.h"
#include "framework/runtime/window_services.h"
#include "framework/runtime/worker_busy.h"
#include "framework/text/text_log.h"
#include "framework/text/text_window.h"
#include "platform/keys.h"
#include "platform/menu.h"
#include "platform/message.h"

namespace {

// Carries out a text window's commands, whether they come from its menu, its Ctrl keys or a posted
// message. Menu choices and Ctrl keys come back to the window as command messages, and
// RunTextWindowCommand then acts on them; the space bar runs the interpreter directly. The report
// and the interpreter are reached through two function pointers that stay null until start-up sets
// them, so this code need not depend on the layers above it. Commands that print select their
// window first, because printing goes to the current one.
std::atomic<int (*)(unsigned)> window_info_report{nullptr};
std::atomic<int (*)()> command_interpreter{nullptr};

void select_and_run_interpreter(unsigned n) {
  KVR_SelectTextWindow(n);
  if (auto interpreter = command_interpreter.load()) interpreter();
}

// Posting lets the key handler return before the command runs, so Ctrl+Q does not destroy the
// window while its key is still being handled.
void post_command(platform::WindowId window, int command) {
  platform::Message m;
  m.type = platform::MessageType::command;
  m.command = command;
  platform::post_message(window, m);
}

// Push and pop must stay paired around the print, so that the window's own colours come back after
// the green caption on grey.
void about(unsigned n) {
  KVR_SelectTextWindow(n);
  KVR_PushTextColor(0x505050, 0x50FF50);
  KVR_Printf("%s\n", kvr_main_caption);
  KVR_PopTextColor();
}

int checked_if(bool on) { return on ? kvr_menu_checked : kvr_menu_enabled; }

}  // namespace

void SetWindowInfoReport(int (*report)(unsigned n)) { window_info_report.store(report); }

void SetCommandInterpreter(int (*interpreter)()) { command_interpreter.store(interpreter); }

// The number goes on as unsigned, so a negative one fails the range test in KVR_SelectTextWindow
// and KVR_DestroyTextWindow instead of indexing before the slots.
void RunTextWindowCommand(int n, int command) {
  const unsigned window = static_cast<unsigned>(n);
  switch (command) {
    case kvr_command_select_text_window:
      KVR_SelectTextWindow(window);
      break;
    case kvr_command_text_window_info:
      KVR_SelectTextWindow(window);
      if (auto report = window_info_report.load()) report(window);
      break;
    case kvr_command_start_log:
      KVR_StartLog(window);
      break;
    case kvr_command_stop_log:
      KVR_StopLog(window);
      break;
    case kvr_command_copy_log:
      KVR_CopyLog(window);
      break;
    case kvr_command_about:
      about(window);
      break;
    case kvr_command_destroy_text_window:
      KVR_DestroyTextWindow(window);
      break;
    case kvr_command_interpreter:
      select_and_run_interpreter(window);
      break;
    default:
      break;
  }
}

void ShowTextWindowMenu(int n, int client_x, int client_y) {
  // No menu opens while a line input runs in any text window or while a pick is active.
  if (kvr_line_input.load(std::memory_order_acquire) != 0 || pick_active.load(std::memory_order_acquire) != 0)
    return;
  const TextWindowSlot& slot = kvr_text_windows[n];
  // Read once, so that both log items below show the same state: Start Log is checked while
  // logging, Stop Log while paused, and neither when the log is off.
  const int log_state = LogState(static_cast<unsigned>(n));
  char copy_text[64];
  // Instance and window number are joined without a separator: instance 1 and window 12 give
  // KOVRAL112.LOG.
  std::snprintf(copy_text, sizeof copy_text, "&Copy KOVRAL%d%d.LOG\tCtrl+C", kvr_instance, n);
  platform::MenuId menu = platform::create_menu();
  // The second argument is the item's position, separators included, so an item put in the middle
  // moves the numbers of those after it.
  InsertMenuText(menu, 0, checked_if(kvr_current_text_window.load(std::memory_order_acquire) == n),
                 kvr_command_select_text_window, "&Select\tCtrl+S");
  InsertMenuText(menu, 1, kvr_menu_enabled, kvr_command_text_window_info, "&Window Info.\tCtrl+W");
  InsertMenuText(menu, 2, kvr_menu_enabled, kvr_command_interpreter, "Command");
  InsertMenuSeparator(menu, 3);
  InsertMenuText(menu, 4, checked_if(log_state == kvr_log_on), kvr_command_start_log, "Start Log");
  InsertMenuText(menu, 5, checked_if(log_state == kvr_log_paused), kvr_command_stop_log, "Stop Log");
  InsertMenuText(menu, 6, kvr_menu_enabled, kvr_command_copy_log, copy_text);
  InsertMenuSeparator(menu, 7);
  InsertMenuText(menu, 8, kvr_menu_enabled, kvr_command_about, "&About KOVRAL\tCtrl+A");
  InsertMenuSeparator(menu, 9);
  InsertMenuText(menu, 10, kvr_menu_enabled, kvr_command_destroy_text_window, "&Destroy\tCtrl+Q");
  // The menu is placed in screen coordinates: a client area starting at x 100 and a click at 20
  // inside it give 120.
  const platform::Rect client = platform::client_rect_on_screen(slot.window);
  platform::track_popup_menu(menu, client.left + client_x, client.top + client_y, slot.window);
  platform::destroy_menu(menu);
}

void TextWindowKey(int n, const platform::Message& key) {
  const TextWindowSlot& slot = kvr_text_windows[n];
  // With Ctrl held, the table alone decides and other keys are dropped. The return after it keeps
  // Ctrl+C, which copies the log, apart from a plain C, which goes on to the main window.
  if (key.modifiers & platform::mod_ctrl) {
    struct Shortcut {
      int key;
      int command;
    };
    constexpr Shortcut shortcuts[] = {{'A', kvr_command_about},
                                      {'C', kvr_command_copy_log},
                                      {'Q', kvr_command_destroy_text_window},
                                      {'S', kvr_command_select_text_window},
                                      {'W', kvr_command_text_window_info}};
    for (const Shortcut& s : shortcuts) {
      if (key.key == s.key) post_command(slot.window, s.command);
    }
    return;
  }
  switch (key.key) {
    case platform::key_escape:
    case 'C':
    case 'S':
    case 'X':
      platform::post_message(kvr_main_window, key);
      break;
    case platform::key_space:
      select_and_run_interpreter(static_cast<unsigned>(n));
      break;
    default:
      break;
  }
}
