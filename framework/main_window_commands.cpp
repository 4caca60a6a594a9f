// The commands' steps: questions read by the clamped atoi rule, each answer followed by
// the check for Exit; the windows made through the mailbox by the worker thread.
#include "framework/main_window_commands.h"

#include <cstdio>

#include "framework/image/image_clipboard.h"
#include "framework/image/image_requests.h"
#include "framework/image/image_store.h"
#include "framework/runtime/mailbox.h"
#include "framework/runtime/main_window.h"
#include "framework/runtime/run_state.h"
#include "framework/runtime/typed_number.h"
#include "framework/text/text_requests.h"
#include "framework/text/text_window.h"
#include "framework/text/text_window_menu.h"
#include "platform/message.h"
#include "platform/surface.h"
#include "platform/utf8.h"

namespace {

constexpr size_t max_title_bytes = 255;

// Tested after each wait, because Exit can begin while a question or a request is pending.
bool exit_began() { return kvr_exit.load(std::memory_order_acquire) != 0; }

// Prints the prompt and reads the answer; false when Exit came meanwhile.
bool ask_number(const char* prompt, int* answer) {
  // The prompt goes through "%s" so that a percent sign in it is never read as a format.
  KVR_Printf("%s", prompt);
  char line[256] = "";
  KVR_Input(line);
  *answer = AtoiClamped(line);
  // The answer is stored even when Exit came, so callers must test the result before using it.
  return !exit_began();
}

// Fails both when the request was abandoned and when Exit began although the request was served.
bool open_text_window_0() { return RequestOpenTextWindow(0) != kvr_request_abandoned && !exit_began(); }

void image_window() {
  if (!open_text_window_0()) return;
  KVR_Printf("Creating ImageWindow...\n");
  int width = 0, height = 0, bits = 0;
  // The || chain asks in order and stops at the first question during which Exit came; the later
  // ones are not asked.
  if (!ask_number(" Width=", &width) || !ask_number("Height=", &height) || !ask_number("Bit[32 or 8]=", &bits)) return;
  if (bits != 32 && bits != 8) return;
  // Takes the lowest free slot and tries only that one: a failed creation is not repeated in the
  // next slot. With no free slot nothing happens.
  for (int slot = 0; slot < KVR_IMAGE_SLOTS; ++slot) {
    if (!SlotInUse(static_cast<unsigned>(slot))) {
      RequestCreateImage(slot, SlotTitle(slot, nullptr).c_str(), width, height, bits);
      return;
    }
  }
}

// Opens the lowest-numbered window that is not open: with 0 and 2 open, it is 1.
void text_window() {
  for (int n = 0; n < KVR_TEXT_WINDOWS; ++n) {
    if (kvr_text_windows[n].open.load(std::memory_order_acquire) != 1) {
      RequestOpenTextWindow(n);
      return;
    }
  }
}

void input_box() {
  if (!open_text_window_0()) return;
  KVR_Printf("Creating InpuxBox...\n");
  int items = 0;
  if (!ask_number("How many items? >", &items)) return;
  RequestOpenInputBox(items);
}

void button_box() {
  if (!open_text_window_0()) return;
  KVR_Printf("Creating ButtonBox...\n");
  int nx = 0, ny = 0;
  if (!ask_number("Number[X]=>", &nx) || !ask_number("Number[Y]=>", &ny)) return;
  RequestOpenButtonBox(nx, ny);
}

// Needs an open text window: when the current one is closed, window 0 is requested first.
void window_info() {
  const int current = kvr_current_text_window.load(std::memory_order_acquire);
  if (kvr_text_windows[current].open.load(std::memory_order_acquire) != 1) {
    if (RequestOpenTextWindow(0) == kvr_request_abandoned) return;
  }
  // The current window's number is loaded again, because the request above may have changed it.
  const TextWindowSlot& slot = kvr_text_windows[kvr_current_text_window.load(std::memory_order_acquire)];
  if (slot.open.load(std::memory_order_acquire) != 1) return;
  platform::Message m;
  m.type = platform::MessageType::command;
  m.command = kvr_command_text_window_info;
  // Posted to the window as a command message, so its own procedure does the work.
  platform::post_message(slot.window, m);
}

void paste() {
  // Paste does nothing while kvr_running is 1.
  if (kvr_running.load(std::memory_order_acquire) == 1) return;
  uint32_t palette[256];
  int count = 0;
  platform::Surface* bitmap = GetClipboardBitmap(palette, &count);
  if (!bitmap) return;
  for (int slot = 0; slot < KVR_IMAGE_SLOTS; ++slot) {
    // Slots are not tested for being free here; the result of the creation decides. Any code other
    // than 0 or abandoned moves on to the next slot.
    const int r = RequestCreateImage(slot, SlotTitle(slot, nullptr).c_str(), bitmap->width, bitmap->height, 32);
    if (r == kvr_request_abandoned) break;
    if (r == 0) {
      RequestBlitBitmap(bitmap);
      RequestUpdateImage(slot);
      KVR_SelectBack();
      return;
    }
  }
  // Reached only when no slot took the bitmap or a creation was abandoned; after a successful
  // creation the function has already returned, having passed the bitmap to RequestBlitBitmap.
  platform::destroy_surface(bitmap);
}

}  // namespace

std::string SlotTitle(int slot, const char* name) {
  char number[16];
  std::snprintf(number, sizeof number, "%03d", slot);
  std::string title = number;
  if (name) title = title + " " + name;
  // The limit counts bytes, not characters: a three-byte character starting after 254 bytes is
  // dropped whole, leaving 254.
  title.resize(platform::utf8_fit(title, max_title_bytes));
  return title;
}

void RunMainWindowCommand(int command) {
  switch (command) {
    case kvr_command_paste:
      paste();
      break;
    case kvr_command_image_window:
      image_window();
      break;
    case kvr_command_text_window:
      text_window();
      break;
    case kvr_command_input_box:
      input_box();
      break;
    case kvr_command_button_box:
      button_box();
      break;
    case kvr_command_window_info:
      window_info();
      break;
    default:
      break;
  }
}
