// The text window procedure and the class registration, apart from the text windows'
// calls: painting from the backing bitmap, resizing, snapping, the keys a running line
// input takes, and the menu and its commands.
#include "framework/text/text_window_class.h"

#include <cstring>
#include <mutex>

#include "framework/runtime/run_state.h"
#include "framework/runtime/snapping.h"
#include "framework/text/line_input.h"
#include "framework/text/text_drawing.h"
#include "framework/text/text_window.h"
#include "framework/text/text_window_menu.h"
#include "platform/keys.h"
#include "platform/message.h"
#include "platform/present.h"
#include "platform/surface.h"
#include "platform/window.h"

namespace {

// Handles the messages of a text window: snapping looks at a message first, then text_window_proc
// passes it on by type. Handlers turn the window handle into a slot number with FindTextWindow and
// leave the slots alone when it gives -1, as during opening and closing. Painting copies the
// backing bitmap under the draw lock and presents the copy after the lock is released. Keys and
// characters feed a running line input; without one, keys become window shortcuts and characters
// are dropped.
void paint(platform::WindowId window) {
  const int n = FindTextWindow(window);
  if (n < 0) return;  // not open yet: only validated
  TextWindowSlot& slot = kvr_text_windows[n];
  platform::Surface*& copy = kvr_text_painted_copies[n];
  {
    std::lock_guard lock(kvr_text_draw_lock);
    if (!slot.backing || !slot.window_dc) return;
    // The copy is kept between paints and replaced when its size differs from the backing
    // bitmap's, as after a resize. The name is a reference into the array, so a failed creation
    // leaves null there and the next paint tries again.
    if (!copy || copy->width != slot.backing->width || copy->height != slot.backing->height) {
      platform::destroy_surface(copy);
      copy = platform::create_surface(slot.backing->width, slot.backing->height, 32);
      if (!copy) return;
    }
    std::memcpy(copy->pixels, slot.backing->pixels, slot.backing->byte_size());
  }
  slot.window_dc->present(*copy);
}

// A new client size takes a new, black backing bitmap: the text is gone.
void resized(platform::WindowId window, int width, int height) {
  const int n = FindTextWindow(window);
  if (n < 0) return;
  TextWindowSlot& slot = kvr_text_windows[n];
  {
    // Bitmap, size and cursor change under one lock, so a thread that holds it sees values that
    // belong together.
    std::lock_guard lock(kvr_text_draw_lock);
    platform::destroy_surface(slot.backing);
    slot.backing = platform::create_surface(width, height, 32);
    slot.width = width;
    slot.height = height;
    slot.cursor_x = 0;
    slot.cursor_y = 0;
  }
  KVR_UpdateSnapTable();
  platform::invalidate(window);
}

// A running line input takes the keys of whichever text window receives them. Only Up and Ctrl+V
// act here, as requests to the line input; typed text comes separately as character messages.
void on_key(platform::WindowId window, const platform::Message& message) {
  if (kvr_line_input.load(std::memory_order_acquire) == 0) {
    if (const int n = FindTextWindow(window); n >= 0) TextWindowKey(n, message);
    return;
  }
  if (message.key == platform::key_up) RequestLineEdit(kvr_line_recall);
  if (message.key == 'V' && (message.modifiers & platform::mod_ctrl)) RequestLineEdit(kvr_line_paste);
}

// Characters with Ctrl held are dropped, so that Ctrl+V pastes without also typing a character.
void on_character(const platform::Message& message) {
  if (kvr_line_input.load(std::memory_order_acquire) == 0 || (message.modifiers & platform::mod_ctrl)) return;
  QueueTypedUnit(static_cast<char16_t>(message.key));
}

intptr_t text_window_proc(platform::WindowId window, platform::Message& message) {
  using platform::MessageType;
  if (HandleSnapMessages(window, message)) return 0;
  switch (message.type) {
    case MessageType::paint:
      paint(window);
      return 0;
    case MessageType::size:
      resized(window, message.x, message.y);
      return 0;
    case MessageType::close: {
      const int n = FindTextWindow(window);
      // An open window is closed through its slot, so that its bitmap, log and line input end with
      // it; a window without an open slot has only itself to destroy.
      if (n >= 0) KVR_DestroyTextWindow(static_cast<unsigned>(n));
      else platform::destroy_window(window);
      return 0;
    }
    case MessageType::key_down:
      on_key(window, message);
      return 0;
    case MessageType::button_down:
      if (const int n = FindTextWindow(window); n >= 0 && message.button == 3) ShowTextWindowMenu(n, message.x, message.y);
      return 0;
    case MessageType::command:
      if (const int n = FindTextWindow(window); n >= 0) RunTextWindowCommand(n, message.command);
      return 0;
    case MessageType::character:
      on_character(message);
      return 0;
    default:
      return platform::default_window_proc(window, message);
  }
}

}  // namespace

bool RegisterTextWindowClass() {
  return platform::register_class({.name = kvr_text_window_class, .procedure = text_window_proc, .background = 0x000000});
}
