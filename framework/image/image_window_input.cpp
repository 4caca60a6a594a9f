// Menus, keys and the wheel of the image window on the platform's pop-up menus and
// messages; keys either post the window a command, zoom, switch the stretch mode or are
// handed to the main window, whose keys they are.
#include "framework/image/image_window_input.h"

#include "framework/image/image_commands.h"
#include "framework/image/image_exchange_commands.h"
#include "framework/image/image_extensions.h"
#include "framework/image/image_menus.h"
#include "framework/image/image_window.h"
#include "framework/image/pickers.h"
#include "framework/image/zoom_steps.h"
#include "framework/runtime/main_window.h"
#include "framework/runtime/worker_busy.h"
#include "platform/keys.h"
#include "platform/menu.h"
#include "platform/message.h"
#include "platform/window.h"

namespace {

// Turns clicks, keys and wheel turns on an image window into menus, posted commands and direct
// zoom or stretch changes. HandleImageWindowInput is the way in, and its result tells the window
// procedure whether to stop. The slot is looked up from the window for each action, and -1 means
// no image to act on. An active pick mutes the keys; a busy worker holds back menus, added key
// actions and clipping.
bool picking() { return pick_active.load(std::memory_order_acquire) != 0; }

void open_menu(platform::WindowId window, const platform::Message& message) {
  if (WorkerIsBusy()) return;
  const int slot = FindSlotByWindow(window);
  if (slot < 0) return;
  // Button 3 gives the edit menu, or the tools menu with Ctrl held; button 2 gives tools either
  // way.
  const bool tools = message.button == 2 || (message.modifiers & platform::mod_ctrl);
  platform::MenuId menu = tools ? BuildToolsMenu(static_cast<unsigned>(slot)) : BuildEditMenu(static_cast<unsigned>(slot));
  // The click is relative to the client area: with client.left 200 and message.x 30 the menu opens
  // at 230.
  const platform::Rect client = platform::client_rect_on_screen(window);
  platform::track_popup_menu(menu, client.left + message.x, client.top + message.y, window);
  platform::destroy_menu(menu);
}

// Posting sends the command through ImageWindowProc's command branch instead of running it inside
// the key handler.
void post_command(platform::WindowId window, int command) {
  platform::Message posted;
  posted.type = platform::MessageType::command;
  posted.command = command;
  platform::post_message(window, posted);
}

void zoom_by(platform::WindowId window, int (*step)(int)) {
  const int slot = FindSlotByWindow(window);
  // The step starts from the stored zoom, which is the fitted one and may differ from the zoom
  // last requested.
  if (slot >= 0) KVR_Zoom(static_cast<unsigned>(slot), step(kvr_images[slot].zoom));
}

void key(platform::WindowId window, const platform::Message& message) {
  if (picking()) return;
  const bool ctrl = message.modifiers & platform::mod_ctrl;
  const int slot = FindSlotByWindow(window);
  // Added actions come before the window's own keys, so they can take over Tab, Escape or a
  // letter. While the worker is busy the key goes on to the switch below.
  if (!ctrl && slot >= 0 && !WorkerIsBusy() && RunAddedKeyAction(static_cast<unsigned>(slot), message.key)) return;
  if (ctrl) {
    switch (message.key) {
      case 'X': post_command(window, kvr_command_cut); return;
      case 'C': post_command(window, kvr_command_copy); return;
      case 'V': post_command(window, kvr_command_paste_at_origin); return;
      case 'Q': post_command(window, kvr_command_destroy_image); return;
      case 'R':
        if (!WorkerIsBusy()) post_command(window, kvr_command_clipping);
        return;
      case platform::key_keypad_add: zoom_by(window, ZoomStepUp); return;
      case platform::key_keypad_subtract: zoom_by(window, ZoomStepDown); return;
      case platform::key_keypad_0:
        if (slot >= 0) KVR_Zoom(static_cast<unsigned>(slot), 100);
        return;
      // Other Ctrl keys go on to the second switch, so Ctrl+S is passed to the main window just as
      // S is.
      default: break;
    }
  }
  switch (message.key) {
    case platform::key_tab:
      if (slot >= 0) KVR_SetStretchMode(static_cast<unsigned>(slot), KVR_GetStretchMode(static_cast<unsigned>(slot)) == COLORONCOLOR ? HALFTONE : COLORONCOLOR);
      return;
    case platform::key_escape:
    case 'S':
    case 'X':
    case 'C':
      if (kvr_main_window) {
        platform::Message passed = message;
        passed.window = kvr_main_window;
        platform::post_message(kvr_main_window, passed);
      }
      return;
    default:
      return;
  }
}

}  // namespace

bool HandleImageWindowInput(platform::WindowId window, platform::Message& message) {
  using platform::MessageType;
  switch (message.type) {
    case MessageType::button_down:
      if (message.button == 2 || message.button == 3) open_menu(window, message);
      // Buttons 2 and 3 count as handled even when no menu opened; button 1 is left to the later
      // handlers.
      return message.button != 1;
    case MessageType::key_down:
      key(window, message);
      return true;
    case MessageType::wheel:
      // A negative param steps the zoom up, zero or above steps it down. Without Ctrl the turn is
      // swallowed.
      if (message.modifiers & platform::mod_ctrl) zoom_by(window, message.param < 0 ? ZoomStepUp : ZoomStepDown);
      return true;
    case MessageType::drop_files:
      return picking();  // a picture loaded under the rubber shape would be inverted by its removal
    default:
      return false;
  }
}
